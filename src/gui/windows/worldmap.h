#ifndef VELMORA_WORLDMAP_H
#define VELMORA_WORLDMAP_H

#include "window.h"

#include <set>
#include <string>

/// The picture of the whole world with a marker on every waypoint the local player
/// knows and one for its open town portal. A marker names its region in its tooltip;
/// a click on it asks to travel there, which the Document sends only while the
/// player stands at a waypoint. The view updates the map whenever it applies a
/// change of the shown windows while the map is open.
class Worldmap : public Window
{
public:
    /// Window ID of the town portal's marker; the others carry their region's id.
    static constexpr int TOWN_PORTAL = -999;

    /// Builds the root "WorldmapWindow" with the world's picture.
    explicit Worldmap(Document* document);

    /// Places the markers; nothing without a local player.
    void update() override;
    /// The tooltips are translated in every update.
    void updateTranslation() override {}

    /// A click on a marker: travel to its region, or through the town portal.
    bool onWaypointClicked(const CEGUI::EventArgs& args);

private:
    /// Marker i in the look of a waypoint or of the town portal, made when new.
    CEGUI::Window* getMarker(int i, bool portal);

    int m_markers = 0;
    /// Portal regions without a place on the map, logged once each.
    std::set<std::string> m_unplaced;
};

#endif
