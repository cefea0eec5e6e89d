#ifndef VELMORA_FIXEDOBJECTEDITOR_H
#define VELMORA_FIXEDOBJECTEDITOR_H

#include "fixedobject.h"
#include "objecttypeeditor.h"

/// The content editor's tab for fixed objects: shape (circle or rectangle, measured
/// from the preview with "Autodetect"), size and collision layer of one fixed-object
/// type, which enters the game as "EditorFixedObject".
class FixedObjectEditor : public ObjectTypeEditor
{
public:
    static constexpr const char* SUBTYPE = "EditorFixedObject";

    FixedObjectEditor();

    void init(CEGUI::Window* frame) override;
    const FixedObjectData& getRecord() const { return m_record; }

    /// A spinner, a shape button or the layer changed: the record follows the widgets.
    bool onPropertyChanged(const CEGUI::EventArgs& args);
    /// Measures the preview for the circle's radius or the rectangle's size.
    bool onAutodetectClicked(const CEGUI::EventArgs& args);

    /// The layer of a name in the layer list; 3 (normal) for any other text.
    static short layerOfName(const std::string& name);
    /// The name in the layer list of a layer; "Normal" for any other value.
    static const char* nameOfLayer(short layer);

protected:
    std::vector<std::string> registeredTypes() const override;
    bool copyFrom(const std::string& subtype) override;
    void load(TiXmlElement* element) override;
    void writeRecord(TiXmlElement* element) override;
    void showRecord() override;

private:
    FixedObjectData m_record;
};

#endif
