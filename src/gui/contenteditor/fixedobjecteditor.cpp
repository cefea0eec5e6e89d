/*
 * Edits one fixed-object type: a record holding a shape (a circle radius or rectangle
 * half-extents) and a collision layer, kept in step with size spinners, two shape buttons and a
 * layer combobox. Widget events go to onPropertyChanged, which rebuilds the shape and layer from
 * the widgets and sets m_widgetsChanged. showRecord copies the record back into the widgets. The
 * autodetect buttons measure the render info tab's preview and write the size into the spinners.
 * Copying, loading and XML output are handed to the object factory, the object loader and the
 * record.
 */
#include "fixedobjecteditor.h"

#include "editorwidgets.h"
#include "graphicobject.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "renderinfoeditor.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <OgreSceneNode.h>
#include <tinyxml.h>

#include <cmath>

namespace
{
namespace W = EditorWidget;

// Widgets handed to the shared ObjectTypeEditor base; the shape, size and layer widgets are wired
// separately in init.
const ObjectTypeEditor::Widgets OBJECT_WIDGETS = {W::FO_COPY_BOX,        W::FO_COPY_BUTTON, W::FO_XML,   W::FO_SUBMIT,
                                                  W::FO_CREATE,          W::FO_POS_X,       W::FO_POS_Y, W::FO_ANGLE,
                                                  W::FO_PLAYER_POSITION, W::FO_DELETE_ALL};

// One row of the name/layer table; the same table fills the layer list and serves both lookups, so
// any entry of the list maps back to its layer.
struct LayerName
{
    const char* name;
    short layer;
};
// In the order of the layer list.
const LayerName LAYERS[] = {{"Normal", GameObject::LAYER_NORMAL},
                            {"Base", GameObject::LAYER_BASE},
                            {"Air", GameObject::LAYER_AIR},
                            {"NoCollision", GameObject::LAYER_NOCOLLISION}};
} // namespace

FixedObjectEditor::FixedObjectEditor() : ObjectTypeEditor(OBJECT_WIDGETS, "Object", SUBTYPE) {}

short FixedObjectEditor::layerOfName(const std::string& name)
{
    // Exact, case-sensitive match by linear search; empty or unlisted text falls back to the
    // normal layer instead of failing.
    for (const LayerName& entry : LAYERS)
        if (name == entry.name)
            return entry.layer;
    return GameObject::LAYER_NORMAL;
}

const char* FixedObjectEditor::nameOfLayer(short layer)
{
    // A layer value missing from the table is shown as the first entry, so a later property change
    // writes the normal layer into the record.
    for (const LayerName& entry : LAYERS)
        if (layer == entry.layer)
            return entry.name;
    return LAYERS[0].name;
}

void FixedObjectEditor::init(CEGUI::Window* /*frame*/)
{
    initShared();
    // A widget that is not registered is skipped; any size spinner updates the whole record,
    // whichever shape is chosen.
    for (const char* spinner : {W::FO_RADIUS, W::FO_WIDTH, W::FO_DEPTH})
        if (CEGUI::Window* widget = widgetregistry::find(spinner))
            widget->subscribeEvent(CEGUI::Spinner::EventValueChanged,
                                   CEGUI::Event::Subscriber(&FixedObjectEditor::onPropertyChanged, this));
    for (const char* shape : {W::FO_CIRCLE, W::FO_RECTANGLE})
        if (CEGUI::Window* widget = widgetregistry::find(shape))
            widget->subscribeEvent(CEGUI::ToggleButton::EventSelectStateChanged,
                                   CEGUI::Event::Subscriber(&FixedObjectEditor::onPropertyChanged, this));
    // Unless the layout chose the circle already, choosing it makes the record a circle.
    setCheckboxState(W::FO_CIRCLE, true);

    // The list is filled from LAYERS, so every entry it offers is one that layerOfName recognises.
    std::vector<std::string> layers;
    for (const LayerName& entry : LAYERS)
        layers.emplace_back(entry.name);
    fillList(W::FO_LAYER, layers);
    if (CEGUI::Window* widget = widgetregistry::find(W::FO_LAYER))
        widget->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                               CEGUI::Event::Subscriber(&FixedObjectEditor::onPropertyChanged, this));
    // Both autodetect buttons share one handler, which tells them apart by the clicked window's
    // name.
    for (const char* button : {W::FO_DETECT_CIRCLE, W::FO_DETECT_RECT})
        if (CEGUI::Window* widget = widgetregistry::find(button))
            widget->subscribeEvent(CEGUI::PushButton::EventClicked,
                                   CEGUI::Event::Subscriber(&FixedObjectEditor::onAutodetectClicked, this));
}

std::vector<std::string> FixedObjectEditor::registeredTypes() const
{
    return ObjectFactory::getRegisteredNames("fixed objects");
}

// An unknown subtype leaves m_record unchanged and returns false.
bool FixedObjectEditor::copyFrom(const std::string& subtype)
{
    const FixedObjectData* data = ObjectFactory::getFixedObjectData(subtype);
    if (data == nullptr)
        return false;
    m_record = *data;
    return true;
}

void FixedObjectEditor::load(TiXmlElement* element)
{
    // The element goes straight to the object loader; m_record is not read back from it here.
    ObjectLoader::loadObject(element, true, XML_SOURCE);
}

void FixedObjectEditor::writeRecord(TiXmlElement* element)
{
    m_record.writeToXML(element);
}

void FixedObjectEditor::showRecord()
{
    // Only the widgets of the current shape receive values; the other shape's spinners keep
    // whatever they showed before.
    const Shape& shape = m_record.m_shape;
    if (shape.m_type == Shape::CIRCLE)
    {
        setSpinnerValue(W::FO_RADIUS, shape.m_radius);
        setCheckboxState(W::FO_CIRCLE, true);
    }
    else
    {
        // Rectangles store half-extents but the spinners show full sizes: an extent of 1.5 shows
        // as 3.
        setSpinnerValue(W::FO_WIDTH, 2 * shape.m_extent.m_x);
        setSpinnerValue(W::FO_DEPTH, 2 * shape.m_extent.m_y);
        setCheckboxState(W::FO_RECTANGLE, true);
    }
    setComboboxText(W::FO_LAYER, nameOfLayer(m_record.m_layer));
}

bool FixedObjectEditor::onPropertyChanged(const CEGUI::EventArgs& /*args*/)
{
    // While m_updating is set, widget changes are ignored, so the record is not rebuilt from
    // half-set widgets.
    if (m_updating)
        return true;
    Shape& shape = m_record.m_shape;
    // The circle button alone decides the shape; anything else is a rectangle.
    if (getCheckboxState(W::FO_CIRCLE))
    {
        shape.m_type = Shape::CIRCLE;
        shape.m_radius = static_cast<float>(getSpinnerValue(W::FO_RADIUS, 0));
    }
    else
    {
        shape.m_type = Shape::RECT;
        // Width and depth are halved into extents: a width of 3 gives m_extent.m_x 1.5.
        shape.m_extent.m_x = static_cast<float>(getSpinnerValue(W::FO_WIDTH, 0) / 2);
        shape.m_extent.m_y = static_cast<float>(getSpinnerValue(W::FO_DEPTH, 0) / 2);
    }
    // Layer text that is not in the table becomes the normal layer.
    m_record.m_layer = layerOfName(getWindowText(W::FO_LAYER, ""));
    m_widgetsChanged = true;
    return true;
}

bool FixedObjectEditor::onAutodetectClicked(const CEGUI::EventArgs& args)
{
    // Without a render info tab or a preview, the handler only reports a status message.
    RenderInfoEditor* renderInfo = renderInfoTab();
    GraphicObject* preview = renderInfo != nullptr ? renderInfo->getPreviewObject() : nullptr;
    if (preview == nullptr)
    {
        showStatus("Nothing to measure: the render info tab shows no preview yet");
        return true;
    }
    Ogre::SceneNode* top = preview->getTopNode();
    // The node's bounds are refreshed before they are measured; minimum and maximum start
    // inverted, at 1000 and -1000.
    top->_updateBounds();
    Ogre::Vector3 minimum(1000, 1000, 1000);
    Ogre::Vector3 maximum(-1000, -1000, -1000);
    getBoundingBox(top, minimum, maximum, 1);
    // The two horizontal axes of the preview scene.
    const float dx = maximum.x - minimum.x;
    const float dz = maximum.z - minimum.z;
    // The click arguments are taken as WindowEventArgs; a button other than FO_DETECT_CIRCLE
    // counts as the rectangle request.
    const CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    if (button != nullptr && button->getName() == W::FO_DETECT_CIRCLE)
        setSpinnerValue(W::FO_RADIUS, 0.5 * std::sqrt(dx * dx + dz * dz));
    else
    {
        // The spinners take full width and depth; onPropertyChanged halves them into extents.
        setSpinnerValue(W::FO_WIDTH, dx);
        setSpinnerValue(W::FO_DEPTH, dz);
    }
    m_widgetsChanged = true;
    return true;
}
