/*
 * Carries one object type through its tab. Handlers only change the record or the document and set
 * flags, which the next update turns into a refreshed XML text or refreshed widgets. Copying fills
 * the record from the registry, submitting XML loads it under the reserved subtype, and creating
 * registers the type with a look chosen at that moment, then places an object whose region and id
 * are kept so that deleteAllObjects can find it again.
 */
#include "objecttypeeditor.h"

#include "logger.h"
#include "player.h"
#include "region.h"
#include "renderinfoeditor.h"
#include "renderinforegistry.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <tinyxml.h>

#include <algorithm>

ObjectTypeEditor::ObjectTypeEditor(const Widgets& widgets, const char* element, const char* subtype)
    : m_widgets(widgets), m_subtype(subtype), m_document(std::make_unique<TiXmlDocument>()), m_element(element)
{
}

ObjectTypeEditor::~ObjectTypeEditor() = default;

void ObjectTypeEditor::initShared()
{
    m_updating = false;
    // A button the layout lacks is skipped, and its action is then out of reach.
    const std::pair<const char*, bool (ObjectTypeEditor::*)(const CEGUI::EventArgs&)> buttons[] = {
        {m_widgets.submit, &ObjectTypeEditor::onSubmitXMLClicked},
        {m_widgets.create, &ObjectTypeEditor::createObject},
        {m_widgets.deleteAll, &ObjectTypeEditor::deleteAllObjects},
        {m_widgets.playerPosition, &ObjectTypeEditor::onGetPlayerPositionClicked},
        {m_widgets.copyButton, &ObjectTypeEditor::onCopyDataClicked},
    };
    for (const auto& [name, handler] : buttons)
        if (CEGUI::Window* button = widgetregistry::find(name))
            button->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(handler, this));

    // The starting XML names the render info tab's live look, so a fresh tab's type shows whatever
    // that tab previews.
    m_document->Clear();
    TiXmlElement element(m_element);
    element.SetAttribute("subtype", m_subtype);
    TiXmlElement renderInfo("RenderInfo");
    renderInfo.SetAttribute("name", RenderInfoEditor::RENDER_INFO);
    element.InsertEndChild(renderInfo);
    m_document->InsertEndChild(element);
    m_reloadLists = true;
}

void ObjectTypeEditor::update()
{
    if (m_reloadLists)
    {
        fillList(m_widgets.copyBox, registeredTypes());
        m_reloadLists = false;
    }
    if (m_widgetsChanged)
    {
        if (TiXmlElement* element = m_document->RootElement())
            writeRecord(element);
        setWindowText(m_widgets.xml, printXml(*m_document));
    }
    // After a copy both flags are set, so one pass rewrites the XML from the record and refreshes
    // the widgets.
    if (m_xmlSubmitted)
    {
        m_updating = true;
        showRecord();
        m_updating = false;
    }
    m_widgetsChanged = false;
    m_xmlSubmitted = false;
}

bool ObjectTypeEditor::onCopyDataClicked(const CEGUI::EventArgs& /*args*/)
{
    const std::string subtype = getComboboxSelection(m_widgets.copyBox, "");
    if (subtype.empty() || !copyFrom(subtype))
        return true;
    // Kept as the last fallback look for createObject; it is cleared again on submit, because the
    // XML then names its own look.
    m_copiedLook = RenderInfoRegistry::getGraphicType(subtype);
    m_widgetsChanged = true;
    m_xmlSubmitted = true;
    return true;
}

bool ObjectTypeEditor::onSubmitXMLClicked(const CEGUI::EventArgs& /*args*/)
{
    TiXmlElement* element = submitXml(m_widgets.xml, *m_document);
    if (element == nullptr)
        return true;
    // The XML says all now, its look among it.
    m_copiedLook.clear();
    load(element);
    const std::vector<std::string> types = registeredTypes();
    // binary_search relies on the names being in ascending order. When the loaded subtype is
    // found, the record is refilled from it, so the widgets show the type as the loader read it.
    if (std::binary_search(types.begin(), types.end(), m_subtype))
        copyFrom(m_subtype);
    m_xmlSubmitted = true;
    const char* subtype = element->Attribute("subtype");
    // Reports the subtype the XML names, which can differ from the reserved one after a hand edit.
    reportLoaded(subtype != nullptr ? subtype : m_subtype);
    return true;
}

bool ObjectTypeEditor::createObject(const CEGUI::EventArgs& /*args*/)
{
    if (refusedOverNetwork())
        return true;
    RenderInfoEditor* renderInfo = renderInfoTab();
    TiXmlElement* element = m_document->RootElement();
    TiXmlElement* look = element != nullptr ? element->FirstChildElement("RenderInfo") : nullptr;
    if (renderInfo == nullptr || look == nullptr)
    {
        showStatus("The XML names no RenderInfo: nothing was created");
        return true;
    }
    // The type gets a frozen copy of the look, while the document keeps naming the live one.
    // Without a mesh in the render info tab the type keeps a look of its own: the one the
    // XML names, or the copied type's; with none of them it would stand there unseen.
    const char* name = look->Attribute("name");
    // Copied before the attribute is overwritten, because name points into the attribute's own
    // text.
    const std::string remembered = name != nullptr ? name : "";
    std::string shown;
    // For example, with a mesh in the tab the type gets a new snapshot name; with none, an XML
    // naming another look keeps it; an XML naming the live look, or none at all, falls back to the
    // copied type's look.
    if (!renderInfo->getRenderInfo().getObjects().empty())
        shown = renderInfo->snapshotRenderInfo();
    else if (!remembered.empty() && remembered != RenderInfoEditor::RENDER_INFO)
        shown = remembered;
    else
        shown = m_copiedLook;
    if (shown.empty() || RenderInfoRegistry::getRenderInfo(shown) == nullptr)
    {
        showStatus("No look: choose a mesh in the render info tab or copy a type. Nothing was created");
        return true;
    }
    // The document names the chosen look only while load runs; afterwards it gets back its earlier
    // name or none, so the XML text stays as the user wrote it.
    look->SetAttribute("name", shown);
    load(element);
    if (name != nullptr)
        look->SetAttribute("name", remembered);
    else
        look->RemoveAttribute("name");

    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    // Without a game the type is only registered; during a region change the player has no region.
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr)
    {
        reportLoaded(m_subtype);
        return true;
    }
    float x = static_cast<float>(getSpinnerValue(m_widgets.positionX, 0));
    float y = static_cast<float>(getSpinnerValue(m_widgets.positionY, 0));
    const float angle = static_cast<float>(getSpinnerValue(m_widgets.angle, 0));
    // 0,0 counts as no position given and means the player's feet, so an object is never placed at
    // exactly the origin from here.
    if (x == 0 && y == 0)
    {
        x = player->getPosition().m_x;
        y = player->getPosition().m_y;
    }
    const int id = region->createObject(m_subtype, x, y, angle, 0, GameObject::STATE_ACTIVE);
    if (id == 0)
    {
        showStatus("No " + m_subtype + " could be created there");
        return true;
    }
    m_created.emplace_back(region->getId(), id);
    showStatus("Created " + m_subtype + " " + std::to_string(id));
    return true;
}

bool ObjectTypeEditor::deleteAllObjects(const CEGUI::EventArgs& /*args*/)
{
    World* world = World::getWorld();
    if (world == nullptr)
        return true;
    // Objects whose region is not loaded now, or which are already gone, are skipped; the list is
    // emptied anyway, so they are never looked for again.
    for (const auto& [regionId, objectId] : m_created)
    {
        Region* region = world->getRegion(static_cast<short>(regionId));
        if (region == nullptr)
            continue;
        WorldObject* object = region->getObject(objectId);
        if (object == nullptr || !region->isOwned(object))
            LOG_DEBUG("no object with id %i", objectId);
        // Ended as the game ends an object: the host's region takes it out in its next step,
        // tells the clients and deletes it; a client's copy has no such step.
        else if (world->isServer())
            object->setDestroyed(true);
        else
            region->eraseObject(object);
    }
    m_created.clear();
    return true;
}

bool ObjectTypeEditor::onGetPlayerPositionClicked(const CEGUI::EventArgs& /*args*/)
{
    World* world = World::getWorld();
    Player* player = world != nullptr ? world->getLocalPlayer() : nullptr;
    if (player == nullptr)
        return true;
    setSpinnerValue(m_widgets.positionX, player->getPosition().m_x);
    setSpinnerValue(m_widgets.positionY, player->getPosition().m_y);
    return true;
}
