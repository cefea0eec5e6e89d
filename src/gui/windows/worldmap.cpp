/*
 * Builds a frameless world map window whose picture fills it, then places clickable markers on it.
 * update gives each waypoint the local player knows a marker at its world position, plus one for
 * the player's town portal when its region has a position. Markers are made on demand and reused
 * by index across updates, and the ones left over are hidden. Clicking a marker sends its window
 * ID to Document::onWaypointTravel.
 */
#include "worldmap.h"

#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "logger.h"
#include "markup.h"
#include "player.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>

namespace
{
const char* const WORLD_PICTURE = "worldMap.png";
const char* const WAYPOINT_IMAGE = "MapMarks/WaypointMark";
const char* const PORTAL_IMAGE = "MapMarks/PortalMark";
// Marker sides as fractions of the map window.
const float WAYPOINT_SIZE = 0.02f;
const float PORTAL_SIZE = 0.03f;
/// A portal in a region whose waypoint is known sits beside the waypoint's marker.
const float PORTAL_OFFSET = 0.015f;

std::string translated(const std::string& text)
{
    // Uses the "velmora" text domain; an empty text stays empty.
    return text.empty() ? text : Gettext::translate(text, "velmora");
}
} // namespace

Worldmap::Worldmap(Document* document) : Window(document)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_window = manager.createWindow("TaharezLook/FrameWindow", "WorldmapWindow");
    m_window->setPosition(CEGUI::UVector2(relativeDim(0.15f), relativeDim(0.05f)));
    m_window->setSize(CEGUI::USize(relativeDim(0.7f), relativeDim(0.8f)));
    m_window->setProperty("FrameEnabled", "false");
    m_window->setProperty("TitlebarEnabled", "false");
    m_window->setProperty("CloseButtonEnabled", "false");
    // The root itself is invisible; the picture and the markers set their own alpha because they
    // do not inherit it.
    m_window->setAlpha(0.0f);

    CEGUI::Window* picture = manager.createWindow("TaharezLook/StaticImage", "WorldmapImage");
    m_window->addChild(picture);
    picture->setSize(CEGUI::USize(relativeDim(1), relativeDim(1)));
    picture->setProperty("FrameEnabled", "false");
    picture->setProperty("BackgroundEnabled", "true");
    // The picture takes no mouse input.
    picture->setMousePassThroughEnabled(true);
    picture->setInheritsAlpha(false);
    picture->setAlpha(1.0f);
    // An image the GUI does not know leaves the picture empty instead of making CEGUI raise.
    picture->setProperty("Image", knownImage(WORLD_PICTURE));
    // Registers the root and the picture; markers are registered as getMarker makes them.
    widgetregistry::add(m_window);
}

void Worldmap::update()
{
    World* world = World::getWorld();
    const Player* player = m_document->getLocalPlayer();
    // Without a world or a local player the markers keep their last state.
    if (world == nullptr || player == nullptr)
        return;
    const auto& entries = world->getWaypointInfos();
    // i counts the markers used in this update and is the index of the next one.
    int i = 0;
    for (const auto& [id, entry] : entries)
    {
        // Unknown waypoints get no marker and use up no index.
        if (!player->checkWaypoint(id))
            continue;
        CEGUI::Window* marker = getMarker(i, false);
        // The marker's ID is the waypoint ID, which a click passes on to
        // Document::onWaypointTravel.
        marker->setID(static_cast<CEGUI::uint>(id));
        marker->setPosition(CEGUI::UVector2(relativeDim(entry.m_worldX), relativeDim(entry.m_worldY)));
        setVisible(marker, true);
        // Region names come from the host: shown literally.
        setTooltipText(marker, escapeMarkup(translated(entry.m_name)));
        ++i;
    }

    const std::string& portal = player->getPortalPosition().m_region;
    if (!portal.empty())
    {
        const short id = world->getRegionId(portal);
        auto entry = entries.find(id);
        if (entry == entries.end())
        {
            // Each region without a position is logged only once, because m_unplaced remembers it.
            if (m_unplaced.insert(portal).second)
                LOG_ERROR("region %s has no world position", portal.c_str());
        }
        else
        {
            CEGUI::Window* marker = getMarker(i, true);
            // The portal marker's ID is TOWN_PORTAL, sent on a click like a waypoint ID.
            marker->setID(static_cast<CEGUI::uint>(TOWN_PORTAL));
            // When the region's waypoint is known, the portal shifts right: a waypoint at x 0.4
            // puts the portal at 0.415.
            const float x = entry->second.m_worldX + (player->checkWaypoint(id) ? PORTAL_OFFSET : 0.0f);
            marker->setPosition(CEGUI::UVector2(relativeDim(x), relativeDim(entry->second.m_worldY)));
            setVisible(marker, true);
            setTooltipText(marker, escapeMarkup(translated("Town Portal") + "\n" + translated(entry->second.m_name)));
            ++i;
        }
    }
    // Example: with 5 markers made and 3 used, markers 3 and 4 are hidden.
    for (int k = i; k < m_markers; ++k)
        setVisible(widgetregistry::get("WaypointImage" + std::to_string(k)), false);
}

CEGUI::Window* Worldmap::getMarker(int i, bool portal)
{
    const std::string name = "WaypointImage" + std::to_string(i);
    CEGUI::Window* marker = nullptr;
    // i grows by one per call from 0, so it is never above m_markers and new names follow on
    // without gaps.
    if (i < m_markers)
        marker = widgetregistry::get(name);
    else
    {
        marker = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/StaticImage", name);
        m_window->addChild(marker);
        marker->setProperty("FrameEnabled", "false");
        // Only the mark shows: the look draws a background whatever colour it is given.
        marker->setProperty("BackgroundEnabled", "false");
        // The root is see-through; its markers are not.
        marker->setInheritsAlpha(false);
        marker->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                               CEGUI::Event::Subscriber(&Worldmap::onWaypointClicked, this));
        noMultiClick(marker);
        widgetregistry::add(marker);
        // m_markers counts the markers made so far; they are never destroyed here.
        ++m_markers;
    }
    const float side = portal ? PORTAL_SIZE : WAYPOINT_SIZE;
    const CEGUI::USize size(relativeDim(side), relativeDim(side));
    // A reused index can switch between waypoint and portal size, so the size is compared and set
    // only when it differs.
    if (marker->getSize() != size)
        marker->setSize(size);
    setProperty(marker, "Image", knownImage(portal ? PORTAL_IMAGE : WAYPOINT_IMAGE));
    return marker;
}

bool Worldmap::onWaypointClicked(const CEGUI::EventArgs& args)
{
    const CEGUI::Window* marker = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // The ID is either a waypoint ID or TOWN_PORTAL.
    m_document->onWaypointTravel(static_cast<int>(marker->getID()));
    return true;
}
