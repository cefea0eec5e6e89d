/*
 * Tests the Worldmap window's markers for the player's known waypoints and for its town portal.
 * The fixture registers three regions with waypoint positions and names in the World, then builds
 * the window. Each test changes the player's waypoints or portal, calls update, and reads the
 * visible WaypointImage widgets back as Marker values. Markers come out in widget order, so their
 * order in the expectations matters.
 */
#include "worldmap.h"

#include "gamescreenfixture.h"
#include "logcapture.h"
#include "regiondata.h"

#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>

namespace
{
/// The world's map entries: regions 3, 5 and 7 ("hills", "marsh", "lake") known to the World.
class WorldmapTest : public gamescreentest::GameScreenFixture
{
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        // Each place is registered twice: once as waypoint info with its map position, and once as
        // region data carrying the same name.
        const WaypointInfo places[] = {{"hills", 3, 0.1f, 0.2f}, {"marsh", 5, 0.5f, 0.6f}, {"lake", 7, 0.7f, 0.4f}};
        for (const WaypointInfo& place : places)
        {
            World::getWorld()->setWaypointInfo(place);
            auto* data = new RegionData();
            data->m_name = place.m_name;
            World::getWorld()->registerRegionData(data, place.m_id);
        }
        m_window = std::make_unique<Worldmap>(&m_document);
        m_sheet->addChild(m_window->getCEGUIWindow());
    }

    void TearDown() override
    {
        m_window.reset();
        GameScreenFixture::TearDown();
    }

    /// Each marker shown: its window ID, place, side and picture.
    struct Marker
    {
        int id;
        float x;
        float y;
        float side;
        std::string image;

        // Position and side are compared within 1e-5, since the window computes them as floats.
        bool operator==(const Marker& other) const
        {
            return id == other.id && std::abs(x - other.x) < 1e-5f && std::abs(y - other.y) < 1e-5f &&
                   std::abs(side - other.side) < 1e-5f && image == other.image;
        }
        // Nine digits make a failing expectation show values that differ only past the default
        // precision.
        friend std::ostream& operator<<(std::ostream& out, const Marker& m)
        {
            return out << std::setprecision(9) << m.id << " at " << m.x << ", " << m.y << " side " << m.side << " "
                       << m.image;
        }
    };

    static std::vector<Marker> shownMarkers()
    {
        std::vector<Marker> markers;
        // The scan runs over WaypointImage0, 1 and onwards until the first missing name; hidden
        // markers are skipped but do not end the scan.
        for (int i = 0; CEGUI::Window* marker = widgetregistry::find("WaypointImage" + std::to_string(i)); ++i)
        {
            if (!marker->isVisible())
                continue;
            markers.push_back({static_cast<int>(marker->getID()), marker->getPosition().d_x.d_scale,
                               marker->getPosition().d_y.d_scale, marker->getSize().d_width.d_scale,
                               marker->getProperty("Image").c_str()});
        }
        return markers;
    }

    std::unique_ptr<Worldmap> m_window;
};

const char* const WAYPOINT = "MapMarks/WaypointMark";
const char* const PORTAL = "MapMarks/PortalMark";
} // namespace

TEST_F(WorldmapTest, KnownWaypointsAndTheTownPortalBesideItsRegionsWaypoint)
{
    m_window->update();
    EXPECT_TRUE(shownMarkers().empty()) << "no waypoint known, no portal: the bare picture";

    m_player->addWaypoint(3, false);
    m_player->addWaypoint(7, false);
    m_player->setPortalPosition(RegionLocation{"lake", "portal"});
    m_window->update();
    // The portal sits beside the lake's waypoint, 0.015 to its right (0.7 + 0.015 = 0.715), and is
    // drawn larger, 0.03 against 0.02.
    EXPECT_EQ(shownMarkers(), (std::vector<Marker>{{3, 0.1f, 0.2f, 0.02f, WAYPOINT},
                                                   {7, 0.7f, 0.4f, 0.02f, WAYPOINT},
                                                   {Worldmap::TOWN_PORTAL, 0.715f, 0.4f, 0.03f, PORTAL}}));
    EXPECT_EQ(widget("WaypointImage0")->getTooltipText(), "hills");
    // The portal's tooltip puts its region's name under a title line.
    EXPECT_EQ(widget("WaypointImage2")->getTooltipText(), "Town Portal\nlake");
    EXPECT_EQ(widget("WaypointImage2")->getEffectiveAlpha(), 1.0f) << "the see-through root leaves it opaque";

    // A portal where no waypoint is known sits on the region's own place.
    m_player->setPortalPosition(RegionLocation{"marsh", "portal"});
    m_window->update();
    EXPECT_EQ(shownMarkers().back(), (Marker{Worldmap::TOWN_PORTAL, 0.5f, 0.6f, 0.03f, PORTAL}));

    // A third waypoint takes the portal's marker, which moves on to a new one; closed, it goes.
    m_player->addWaypoint(5, false);
    m_window->update();
    // Beside the marsh waypoint, the portal shifts to 0.5 + 0.015 = 0.515, just as it did at the
    // lake.
    EXPECT_EQ(shownMarkers(), (std::vector<Marker>{{3, 0.1f, 0.2f, 0.02f, WAYPOINT},
                                                   {5, 0.5f, 0.6f, 0.02f, WAYPOINT},
                                                   {7, 0.7f, 0.4f, 0.02f, WAYPOINT},
                                                   {Worldmap::TOWN_PORTAL, 0.515f, 0.6f, 0.03f, PORTAL}}));
    m_player->setPortalPosition(RegionLocation());
    m_window->update();
    EXPECT_EQ(shownMarkers().size(), 3u);
}

TEST_F(WorldmapTest, APortalRegionWithoutAPlaceIsLoggedOnceAndTheWaypointsStay)
{
    m_player->addWaypoint(3, false);
    m_player->setPortalPosition(RegionLocation{"nowhere", "portal"});
    LogCapture log;
    // Two updates with the same unplaced region must log the problem only once.
    m_window->update();
    m_window->update();
    EXPECT_EQ(shownMarkers(), (std::vector<Marker>{{3, 0.1f, 0.2f, 0.02f, WAYPOINT}}));
    EXPECT_EQ(log.count("region nowhere has no world position"), 1u);

    // Without a local player nothing changes.
    World::getWorld()->setLocalPlayer(nullptr);
    m_window->update();
    EXPECT_EQ(shownMarkers().size(), 1u);
}

TEST_F(WorldmapTest, AClickOnAMarkerAsksToTravelToItsRegion)
{
    m_player->addWaypoint(7, false);
    m_window->update();
    m_player->setUsingWaypoint(true);
    // Marker 0 is waypoint 7, the only one; pressing it sends the travel request, which clears the
    // player's using-waypoint flag.
    press("WaypointImage0");
    EXPECT_FALSE(m_player->isUsingWaypoint()) << "the travel command arrived";
}
