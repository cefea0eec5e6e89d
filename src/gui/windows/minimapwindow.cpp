/*
 * Builds the minimap overlay in code: a transparent frame, a name label and a full-size picture,
 * all letting mouse events pass through. update places one marker per player of the local player's
 * region. Marker widgets are created on demand by index, and those past the current player count
 * are hidden. update also sets the region's translated, escaped name.
 */
#include "minimapwindow.h"

#include "document.h"
#include "gettext.h"
#include "guitext.h"
#include "logger.h"
#include "markup.h"
#include "player.h"
#include "region.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>

namespace
{
const char* const MINIMAP_IMAGE = "minimap/minimap_img";
const char* const MARKER_IMAGE = "MapMarks/PlayerMark";

// Position and size are relative, as parts 0..1 of the parent's width and height.
CEGUI::Window* create(const char* type, const std::string& name, CEGUI::Window* parent, float x, float y, float w,
                      float h)
{
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow(type, name);
    if (parent != nullptr)
        parent->addChild(widget);
    widget->setPosition(CEGUI::UVector2(relativeDim(x), relativeDim(y)));
    widget->setSize(CEGUI::USize(relativeDim(w), relativeDim(h)));
    return widget;
}

/// A region's name in the player's language; gettext would give its catalogue's header for "".
std::string regionName(const std::string& name)
{
    return name.empty() ? name : Gettext::translate(name, "velmora");
}

/// The image when the GUI knows it.
void setImage(CEGUI::Window* widget, const char* image)
{
    // An image the GUI does not define is skipped and the widget stays without one, so
    // construction does not depend on the image set being loaded.
    if (CEGUI::ImageManager::getSingleton().isDefined(image))
        widget->setProperty("Image", image);
}
} // namespace

MinimapWindow::MinimapWindow(Document* document) : Window(document)
{
    m_window = create("TaharezLook/FrameWindow", "MinimapWindow", nullptr, 0.15f, 0.05f, 0.7f, 0.8f);
    m_window->setProperty("FrameEnabled", "false");
    m_window->setProperty("TitlebarEnabled", "false");
    m_window->setProperty("CloseButtonEnabled", "false");
    // The frame itself is invisible; the label and picture turn off alpha inheritance so they keep
    // their own alpha.
    m_window->setAlpha(0.0f);
    m_window->setMousePassThroughEnabled(true);

    m_regionName = create("TaharezLook/StaticText", "RegionNameLabel", m_window, 0.25f, 0.01f, 0.5f, 0.06f);
    m_regionName->setProperty("FrameEnabled", "false");
    m_regionName->setProperty("BackgroundEnabled", "false");
    m_regionName->setProperty("HorzFormatting", "CentreAligned");
    m_regionName->setAlwaysOnTop(true);
    m_regionName->setMousePassThroughEnabled(true);
    m_regionName->setID(0);
    m_regionName->setText("test");
    m_regionName->setInheritsAlpha(false);
    m_regionName->setAlpha(0.6f);

    CEGUI::Window* picture = create("TaharezLook/StaticImage", "MinimapImage", m_window, 0, 0, 1, 1);
    picture->setProperty("FrameEnabled", "false");
    picture->setProperty("BackgroundEnabled", "true");
    picture->setMousePassThroughEnabled(true);
    setImage(picture, MINIMAP_IMAGE);
    picture->setProperty("BackgroundColours", "tl:44444444 tr:44444444 bl:44444444 br:44444444");
    picture->setInheritsAlpha(false);
    picture->setAlpha(1.0f);
    widgetregistry::add(m_window);
}

void MinimapWindow::update()
{
    Player* player = m_document->getLocalPlayer();
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr)
        return;
    int i = 0;
    // i counts the markers used; marker indices follow the order of the region's player map.
    for (const auto& [id, member] : region->getPlayers())
    {
        CEGUI::Window* marker = getMarker(i);
        setAlpha(marker, member == player ? 1.0f : 0.5f);
        const Vector& position = member->getPosition();
        const auto [x, y] = getMarkerPosition(region->getDimX(), region->getDimY(), position.m_x, position.m_y);
        const CEGUI::UVector2 at(relativeDim(x), relativeDim(y));
        // The position is written only when it changed, so an unmoved marker gets no relayout.
        if (marker->getPosition() != at)
            marker->setPosition(at);
        setVisible(marker, true);
        ++i;
    }
    // Markers left over from a larger player count are hidden rather than destroyed, so they can
    // be reused later.
    for (int k = i; k < m_markers; ++k)
        setVisible(getMarker(k), false);
    // Region names come from the host: shown literally.
    setText(m_regionName, escapeMarkup(regionName(region->getName())));
}

CEGUI::Window* MinimapWindow::getMarker(int i)
{
    // Markers are named by index. Indices below m_markers already exist in the registry; update
    // asks for indices in order, so any other i equals m_markers and a new marker is created.
    const std::string name = "PlayerMinimapImage" + std::to_string(i);
    if (i < m_markers)
        return widgetregistry::get(name);
    CEGUI::Window* marker = create("TaharezLook/StaticImage", name, m_window, 0, 0, MARKER_SIZE, MARKER_SIZE);
    LOG_DEBUG("creating Window!");
    marker->setProperty("FrameEnabled", "false");
    // Only the mark shows: the look draws a background whatever colour it is given.
    marker->setProperty("BackgroundEnabled", "false");
    marker->setMousePassThroughEnabled(true);
    setImage(marker, MARKER_IMAGE);
    marker->setInheritsAlpha(false);
    marker->setAlwaysOnTop(true);
    widgetregistry::add(marker);
    ++m_markers;
    return marker;
}

std::pair<float, float> MinimapWindow::getMarkerPosition(short dimx, short dimy, float x, float y)
{
    const float half = MARKER_SIZE * 0.5f;
    // A region without a positive size puts the marker centred on the picture's top left corner.
    if (dimx <= 0 || dimy <= 0)
        return {-half, -half};
    // Example: dimx 100, dimy 50, x 40, y 10 gives x = 40/100·0.25 − 0.015 = 0.085 and y = (2·50 +
    // 10)/100·0.25 − 0.015 = 0.26.
    if (dimx > dimy)
        return {x / dimx * 0.25f - half, (2.0f * static_cast<float>(dimx - dimy) + y) / dimx * 0.25f - half};
    return {(2.0f * static_cast<float>(dimy - dimx) + x) / dimy * 0.25f - half, y / dimy * 0.25f - half};
}
