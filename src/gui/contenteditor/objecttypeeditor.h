#ifndef VELMORA_OBJECTTYPEEDITOR_H
#define VELMORA_OBJECTTYPEEDITOR_H

#include "contenteditortab.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

/// What the fixed object and monster tabs share: one object type edited as the XML of
/// its element, copied from a registered type, loaded into the running game under a
/// reserved subtype, and created in the local player's region with the look the render
/// info tab shows at that moment. The tab remembers what it created and deletes it all
/// on request.
class ObjectTypeEditor : public ContentEditorTab
{
public:
    /// The widgets of one such tab.
    struct Widgets
    {
        const char* copyBox;
        const char* copyButton;
        const char* xml;
        const char* submit;
        const char* create;
        const char* positionX;
        const char* positionY;
        const char* angle;
        const char* playerPosition;
        const char* deleteAll;
    };

    ~ObjectTypeEditor() override;

    void update() override;

    /// Region id and object id of every object created and not deleted yet, in creation order.
    const std::vector<std::pair<int, int>>& getCreatedObjects() const { return m_created; }
    const TiXmlDocument& getDocument() const { return *m_document; }

    bool onCopyDataClicked(const CEGUI::EventArgs& args);
    bool onSubmitXMLClicked(const CEGUI::EventArgs& args);
    /// Registers the element's type with a snapshot of the render info tab's look (without a
    /// mesh there: the look the XML names, else that of the type copied since the last submitted
    /// XML) and creates an object of it at the position (the player's when both are 0). Without
    /// any look, or in a game over the network, it creates nothing and says so.
    bool createObject(const CEGUI::EventArgs& args);
    /// Ends every object the tab created that its region still holds; the region deletes them
    /// in its next step.
    bool deleteAllObjects(const CEGUI::EventArgs& args);
    bool onGetPlayerPositionClicked(const CEGUI::EventArgs& args);

protected:
    /// element: the element name of the type ("Object", "Monster"); subtype: the reserved
    /// subtype under which the tab's type enters the game.
    ObjectTypeEditor(const Widgets& widgets, const char* element, const char* subtype);

    /// Subscribes the shared buttons, builds the XML document and asks for the copy list.
    void initShared();

    /// The subtypes of the registry, in its order.
    virtual std::vector<std::string> registeredTypes() const = 0;
    /// Copies the registered type into the record; false (logged by the registry) without one.
    virtual bool copyFrom(const std::string& subtype) = 0;
    /// Registers the element's type, replacing one of the same subtype without a warning; the
    /// loader's warnings name XML_SOURCE as their file.
    virtual void load(TiXmlElement* element) = 0;
    static constexpr const char* XML_SOURCE = "XML of the content editor";
    virtual void writeRecord(TiXmlElement* element) = 0;
    /// Shows the record in the widgets; the updating guard is set.
    virtual void showRecord() = 0;

    const Widgets m_widgets;
    const std::string m_subtype;

private:
    std::unique_ptr<TiXmlDocument> m_document;
    std::string m_element;
    std::vector<std::pair<int, int>> m_created;
    /// The render info of the type copied last; empty before a copy and after a submitted XML.
    std::string m_copiedLook;
};

#endif
