#ifndef VELMORA_ITEMEDITOR_H
#define VELMORA_ITEMEDITOR_H

#include "contenteditortab.h"
#include "item.h"

#include <OgreVector.h>

#include <map>
#include <memory>
#include <string>

class Item;
class RenderInfoEditor;

/// The content editor's tab for item types: general properties, equip effect, weapon
/// part and use-up effect in widgets or as the XML of an "Item" element, copied from a
/// registered type, submitted into the item registry, and items of the type created at
/// the player's feet or in his inventory.
///
/// Each design created gets an item type of its own, "EditorItem<n>" (the XML's subtype
/// and a counter), with a frozen copy of the render info tab's look and, while the XML
/// names the default picture (ItemWindow::DEFAULT_IMAGE), an icon rendered from above into a texture of its own.
/// Creating the same design again makes no new type. An icon goes, texture and image
/// with it, once its type is replaced by one with another picture or removed.
class ItemEditor : public ContentEditorTab
{
public:
    static constexpr const char* SUBTYPE = "EditorItem";
    static constexpr const char* ICON_CAMERA = "item_camera";
    static constexpr int ICON_SIZE = 256;

    /// The OGRE texture, the GUI texture and the image of the n-th icon.
    struct IconNames
    {
        std::string texture;
        std::string guiTexture;
        std::string image;
    };
    static IconNames iconNames(int n);
    /// The icon camera straight above the box's middle, at √2 times its larger horizontal extent.
    static void frameIcon(const Ogre::Vector3& minimum, const Ogre::Vector3& maximum, Ogre::Vector3& eye,
                          Ogre::Vector3& target);
    /// The type code of a word of the type list; 8 (weapon) for any other text.
    static int typeOfWord(const std::string& word);
    /// The word of a type code, or null for a code the list does not hold.
    static const char* wordOfType(int type);
    /// The size code of a word of the size list; 0 (big) for any other text.
    static int sizeOfWord(const std::string& word);

    ItemEditor();
    ~ItemEditor() override;

    void init(CEGUI::Window* frame) override;
    void update() override;

    /// A new item of the edited type (the caller owns it), or null: in a game over the network,
    /// before the render info tab shows a preview, or when the XML lacks what a type needs.
    Item* createItem();

    const ItemBasicData& getRecord() const { return m_record; }
    const TiXmlDocument& getDocument() const { return *m_document; }
    /// The counter of the next design's names.
    int getCounter() const { return m_counter; }
    /// The icons that live, by their number.
    size_t getIconCount() const { return m_icons.size(); }

    bool onGeneralChanged(const CEGUI::EventArgs& args);
    bool onWeaponChanged(const CEGUI::EventArgs& args);
    bool onConsumeChanged(const CEGUI::EventArgs& args);
    bool onEquipChanged(const CEGUI::EventArgs& args);
    bool onCopyDataClicked(const CEGUI::EventArgs& args);
    bool onSubmitXMLClicked(const CEGUI::EventArgs& args);
    bool onCreateDropClicked(const CEGUI::EventArgs& args);
    bool onCreateInventoryClicked(const CEGUI::EventArgs& args);

private:
    struct Icon
    {
        /// The item type that shows it.
        std::string subtype;
        IconNames names;
    };

    void subscribe();
    /// A change of the widgets of one section into the record; nothing while the tab writes its widgets.
    template <typename Change> bool changeRecord(Change change);
    void updateCopyDataList();
    void updateXML();
    void updateWidgets();
    /// Registers the design as a new item type; its subtype, or empty when it failed.
    std::string registerDesign(RenderInfoEditor& renderInfo);
    /// Renders the preview object from above into a new icon texture; false when OGRE refused.
    bool renderIcon(int n, const RenderInfoEditor& renderInfo);
    /// Lets go of the icons whose type is gone or shows another picture now.
    void releaseUnusedIcons();
    static void releaseIcon(const IconNames& names);

    ItemBasicData m_record;
    std::unique_ptr<TiXmlDocument> m_document;
    int m_counter = 1;
    std::map<int, Icon> m_icons;
    /// The last design created and the type made of it.
    std::string m_lastDesign;
    std::string m_lastSubtype;
    std::string m_lastImage;
};

#endif
