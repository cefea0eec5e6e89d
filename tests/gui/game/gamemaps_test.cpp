#include "gamefixture.h"

#include "document.h"
#include "gettext.h"
#include "minimapwindow.h"
#include "player.h"
#include "region.h"
#include "widgetregistry.h"
#include "world.h"
#include "worldtestutil.h"

#include <CEGUI/CEGUI.h>
#include <OgreColourValue.h>
#include <algorithm>

#include <string>
#include <vector>

namespace
{
/// The minimap and the world map in the running game, opened with the key and at the waypoint.
class GameMapsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        xdotool("mousemove 5 5");
        m_start = player()->getPosition();
    }

    void TearDown() override
    {
        // A hero left elsewhere ends the game; the next test starts it again in the town.
        if (!isInGame() || region()->getName() != "town" || HasFailure())
        {
            EXPECT_TRUE(endGame());
        }
        else
        {
            region()->moveObject(player(), m_start.m_x, m_start.m_y);
            show(SHOW_CONTROL_PANEL);
        }
        GameTest::TearDown();
    }

    static Player* hero() { return static_cast<Player*>(player()); }
    static bool shown(const std::string& widget) { return widgetregistry::get(widget)->isEffectiveVisible(); }

    /// The shown marker of the world map that leads to the region; null when none.
    static CEGUI::Window* markerOf(short regionId)
    {
        for (int i = 0; CEGUI::Window* marker = widgetregistry::find("WaypointImage" + std::to_string(i)); ++i)
        {
            if (marker->isEffectiveVisible() && static_cast<int>(marker->getID()) == regionId)
                return marker;
        }
        return nullptr;
    }

    /// The waypoint of the local player's region; null when it has none.
    static WorldObject* waypoint()
    {
        const std::vector<WorldObject*> waypoints = worldtest::objectsOfSubtype(*region(), "waypoint");
        return waypoints.empty() ? nullptr : waypoints.front();
    }

    /// Clicks the marker of the region and waits until the hero stands there and its scene is built.
    static bool travelTo(const std::string& name)
    {
        const short id = world()->getRegionId(name);
        CEGUI::Window* marker = markerOf(id);
        if (marker == nullptr)
        {
            ADD_FAILURE() << "no marker for " << name;
            return false;
        }
        auto [x, y] = centreOf(marker);
        clickAt(x, y);
        return framesUntil([&] { return isInGame() && region()->getName() == name; }, 30000);
    }

    Vector m_start;
};
} // namespace

TEST_F(GameMapsTest, TheMinimapKeyShowsTheRegionWithTheHerosMarker)
{
    xdotool("key m");
    ASSERT_TRUE(framesUntil([] { return shown("MinimapWindow"); }, 2000));
    EXPECT_TRUE(document()->getGuiState().shownWindows & SHOW_MINIMAP);
    frames(3);
    ASSERT_TRUE(shown("PlayerMinimapImage0"));
    EXPECT_EQ(widgetregistry::get("PlayerMinimapImage0")->getAlpha(), 1.0f);
    EXPECT_EQ(widgetregistry::get("MinimapImage")->getProperty("Image"), "minimap/minimap_img");
    // The region's name as the data's catalogue gives it.
    EXPECT_EQ(widgetregistry::get("RegionNameLabel")->getText(), Gettext::translate("town", "velmora"));
    const Vector& at = player()->getPosition();
    const auto [left, top] = MinimapWindow::getMarkerPosition(region()->getDimX(), region()->getDimY(), at.m_x, at.m_y);
    const CEGUI::UVector2 position = widgetregistry::get("PlayerMinimapImage0")->getPosition();
    EXPECT_FLOAT_EQ(position.d_x.d_scale, left);
    EXPECT_FLOAT_EQ(position.d_y.d_scale, top);
    const Ogre::Image picture = screenshot("minimap");

    // The region's picture fills the window: the ground (the town's meadow, its square and the road
    // east), not the black of an empty texture.
    const CEGUI::Rectf map = widgetregistry::get("MinimapImage")->getUnclippedOuterRect().get();
    int ground = 0;
    for (int i = 1; i < 10; ++i)
    {
        const Ogre::ColourValue c =
            picture.getColourAt(static_cast<size_t>(map.left() + map.getWidth() * 0.1f * static_cast<float>(i)),
                                static_cast<size_t>(map.top() + map.getHeight() * 0.5f), 0);
        ground += std::max({c.r, c.g, c.b}) > 0.2f ? 1 : 0;
    }
    EXPECT_GE(ground, 7) << "the town's ground shows";

    // Clicks go through to the game field: the hero walks.
    const Vector goal(at.m_x + 3, at.m_y + 3);
    auto [gx, gy] = pixelOf(goal);
    clickAt(gx, gy);
    EXPECT_EQ(hero()->getCommand().m_type, "walk");

    xdotool("mousemove 5 5");
    xdotool("key m");
    EXPECT_TRUE(framesUntil([] { return !shown("MinimapWindow"); }, 2000));
}

TEST_F(GameMapsTest, TheWaypointOpensTheWorldMapWhoseMarkerTravelsToTheForestAndBack)
{
    const short forest = world()->getRegionId("forest");
    ASSERT_GT(forest, 0);
    // As if the hero had been there already.
    hero()->addWaypoint(forest, false);
    WorldObject* stone = waypoint();
    ASSERT_NE(stone, nullptr) << "the town has no waypoint";
    ASSERT_TRUE(region()->moveObject(player(), stone->getPosition().m_x + 4, stone->getPosition().m_y));
    framesFor(800);

    auto [x, y] = pixelOf(stone->getPosition());
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y - 10));
    ASSERT_TRUE(framesUntil([&] { return document()->getGuiState().hoveredObject == stone->getId(); }, 3000))
        << "the mouse is not over the waypoint";
    xdotool("click 1");
    ASSERT_TRUE(framesUntil([] { return shown("WorldmapWindow"); }, 10000)) << "the waypoint shows no map";
    EXPECT_TRUE(hero()->isUsingWaypoint());
    ASSERT_NE(markerOf(world()->getRegionId("town")), nullptr);
    ASSERT_NE(markerOf(forest), nullptr);
    EXPECT_EQ(markerOf(forest)->getTooltipText(), Gettext::translate("forest", "velmora"));
    EXPECT_EQ(widgetregistry::get("WorldmapImage")->getProperty("Image"), "worldMap.png");
    xdotool("mousemove 5 5");
    frames(3);
    screenshot("worldmap");

    ASSERT_TRUE(travelTo("forest")) << "the hero stays in " << region()->getName();
    EXPECT_FALSE(shown("WorldmapWindow"));
    EXPECT_FALSE(hero()->isUsingWaypoint());
    framesFor(500);
    screenshot("worldmap_forest");

    // From the forest's waypoint back to the town.
    hero()->setUsingWaypoint(true);
    ASSERT_TRUE(framesUntil([] { return shown("WorldmapWindow"); }, 5000));
    ASSERT_TRUE(travelTo("town"));
}
