/*
 * Tests how the map generator places things. It covers border wall groups chosen from side and
 * corner values, reserving cells under shapes, entries and exits cut through walls, and the order
 * of named, waypoint and random groups. It also covers exits, spawn points and whole regions
 * generated from a seed. Base maps are built from text rows: each row is a y index and each
 * character an x index, and the expectations use '#' for border, '.' for free, '+' for reserved
 * and ' ' for outside cells. Each makeRegion call gives the region two units per base cell, and
 * reported positions sit at cell centres 8 * i + 4. makeRegion replaces the region, so tests fetch
 * the pointer again after calling it.
 */
#include "mapgenerator.h"

#include "logcapture.h"
#include "maptestutil.h"
#include "random.h"
#include "region.h"
#include "regioncheck.h"
#include "spawnpoint.h"
#include "waypoint.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <string>
#include <vector>

using maptest::circle;
using maptest::fromText;
using maptest::MapFixture;
using maptest::rect;

namespace
{
// A quarter turn in radians; the expected border angles are whole multiples of it.
const float QUARTER = static_cast<float>(3.14159 * 0.5);

// Each row gives side and corner values between 0 and 15, the expected group name and a number of
// quarter turns. For example, {8, 0} expects "$border(side)" at one quarter turn, and {4, 0}
// expects the same name at three.
TEST(MapBorderTest, TheShapeOfTheWallPicksGroupSuffixAndAngle)
{
    struct Case
    {
        int sides;
        int corners;
        const char* name;
        int turns;
    };
    const Case cases[] = {
        {15, 0, "$border(single_block)", 0},
        {0, 0, "$border(filled)", 0},
        // A filled cell with small corners is named after the corners alone, at the corner angle.
        {0, 2, "$border(one_smallcorner)", 1},
        {0, 12, "$border(two_smallcorner)", 2},
        {0, 15, "$border(four_smallcorner)", 0},
        {1, 0, "$border(side)", 0},
        {8, 0, "$border(side)", 1},
        {4, 0, "$border(side)", 3},
        // One small corner beside a side wall: right when the angles agree, else left.
        {1, 1, "$border(side)(right_smallcorner)", 0},
        {1, 2, "$border(side)(left_smallcorner)", 0},
        {2, 4, "$border(side)(right_smallcorner)", 2},
        {1, 5, "$border(side)(diag_smallcorner)", 0},
        {5, 0, "$border(corner)", 0},
        {10, 1, "$border(corner)(one_smallcorner)", 2},
        {3, 0, "$border(twoside)", 0},
        {12, 3, "$border(twoside)(two_smallcorner)", 1},
        {7, 0, "$border(twocorner)", 0},
        {14, 7, "$border(twocorner)(three_smallcorner)", 3},
    };
    for (const Case& c : cases)
    {
        std::string name;
        // Starts at -1 so that a call leaving the angle unset cannot match any expected angle,
        // since all of them are 0 or more.
        float angle = -1.0f;
        // Both results come back through the name and angle reference arguments.
        MapGenerator::getBorderGroup(c.sides, c.corners, name, angle);
        // Streaming sides/corners names the failing row, since the loop has no other case label.
        EXPECT_EQ(name, c.name) << c.sides << "/" << c.corners;
        EXPECT_FLOAT_EQ(angle, c.turns * QUARTER) << c.sides << "/" << c.corners;
    }
}

// The shape's box becomes cells by scaling by 0.125 (8 world units per cell), truncating the low
// end and taking the ceiling of the high end, then clipping to the map. In the third row, a
// radius-5 circle at (2, 20) spans y 15 to 25, which gives rows 1 to 3, but only rows 1 and 2
// exist. In the fourth row, the quarter turn swaps the extents: x 11 to 13 gives column 1 and y 6
// to 18 gives rows 0 to 2.
TEST(MapReserveTest, FreeCellsUnderTheShapesBoxBecomeReserved)
{
    struct Case
    {
        Shape shape;
        float x;
        float y;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Cells 1 and 2 along x: trunc(6 * 0.125) = 0 up to ceil(18 * 0.125) = 3.
        {rect(6.0f, 1.0f), 12.0f, 12.0f, {"#....", "+++..", "....."}},
        // Border cells stay.
        {circle(5.0f), 10.0f, 10.0f, {"#+...", "++...", "....."}},
        // A box over the edge of the map reserves what lies inside.
        {circle(5.0f), 2.0f, 20.0f, {"#....", "+....", "+...."}},
        // Turned a quarter, the long side runs along y.
        {rect(6.0f, 1.0f, static_cast<float>(3.14159 * 0.5)), 12.0f, 12.0f, {"#+...", ".+...", ".+..."}},
    };
    for (const Case& c : cases)
    {
        // A fresh map each pass keeps one case's reservations out of the next.
        BaseMap base = fromText({"#....", ".....", "....."});
        // The cases are const, so the shape is copied before its centre is set.
        Shape shape = c.shape;
        shape.m_center = Vector(c.x, c.y);
        MapGenerator::reserveShapeArea(base, shape);
        // Both sides go through toText so a mismatch prints as map rows.
        EXPECT_EQ(basemap::toText(base), basemap::toText(fromText(c.expected)));
    }
}

// Fixture that owns the region data and the region built from it; tests change the data before
// building the region.
class MapPlacementTest : public MapFixture
{
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        m_data = regionData(1, 16);
    }

    // Keeps the data's dimensions equal to the region's, then replaces the owned region, so a
    // pointer returned by an earlier call no longer points to a live region. "meadow" is stored
    // under the key 2.0f, and the group template test resolves through that name.
    Region* makeRegion(short dimx, short dimy)
    {
        m_data->m_dimx = dimx;
        m_data->m_dimy = dimy;
        m_region.reset(new Region(dimx, dimy, 1, "testregion", m_data.get()));
        m_region->getEnvironments()[2.0f] = "meadow";
        return m_region.get();
    }

    /// Places the data's groups on a 16 x 16 region whose base map is free everywhere.
    MapReport placeOnOpenMap(BaseMap& base)
    {
        // Eight by eight cells for the 16 x 16 region, two units per cell. All cells are free, so
        // only the placement rules limit where groups go.
        base = BaseMap(8, 8);
        base.fill(basemap::FREE);
        MapReport report;
        // EXPECT_TRUE records a failure without leaving the helper, so the report is returned
        // either way.
        EXPECT_TRUE(MapGenerator::insertGroupTemplates(base, *makeRegion(16, 16), *m_data, &report));
        return report;
    }

    std::vector<const WorldObject*> objectsOf(const std::string& subtype) const
    {
        return objectsOf(*m_region, subtype);
    }

    // Collects the moving objects first and the static objects second; the static map holds owning
    // pointers, hence get().
    static std::vector<const WorldObject*> objectsOf(const Region& region, const std::string& subtype)
    {
        std::vector<const WorldObject*> found;
        for (const auto& entry : region.getObjects())
            if (entry.second->getSubtype() == subtype)
                found.push_back(entry.second);
        for (const auto& entry : region.getStaticObjects())
            if (entry.second->getSubtype() == subtype)
                found.push_back(entry.second.get());
        return found;
    }

    std::unique_ptr<RegionData> m_data;
    std::unique_ptr<Region> m_region;
};

// createBorder gives each wall cell one report entry at its cell centre. The loop turns each
// position back into a cell index and each angle into a count of quarter turns, adding 0.5 before
// truncating: an angle of 3 * QUARTER gives 3.5 and so 3. Cells in column 4 and row 4 beside the
// outside column have no entry in the expected map.
TEST_F(MapPlacementTest, EveryClosedBorderCellGetsItsWallGroup)
{
    // The right column is outside: the border cells beside it face the open outside and stay empty.
    BaseMap base = fromText({"##### ", "#...# ", "#.#.# ", "#...# ", "##### "});
    Region* region = makeRegion(12, 10);
    MapReport report;
    MapGenerator::createBorder(base, *region, *m_data, &report);

    // Keyed "i,j" so the check ignores report order; a second group on the same cell would
    // overwrite the first.
    std::map<std::string, std::string> byCell;
    for (const MapReport::Group& group : report.m_groups)
    {
        // Dividing by 8 is exact for positions at 8 * i + 4, which the next line checks.
        int i = static_cast<int>(group.m_position.m_x) / 8;
        int j = static_cast<int>(group.m_position.m_y) / 8;
        EXPECT_EQ(group.m_position, Vector(8.0f * i + 4.0f, 8.0f * j + 4.0f));
        byCell[std::to_string(i) + "," + std::to_string(j)] =
            group.m_name + " " + std::to_string(static_cast<int>(group.m_angle / QUARTER + 0.5f));
    }
    const std::map<std::string, std::string> expected = {
        {"0,0", "$border(one_smallcorner) 1"},
        {"1,0", "$border(side) 0"},
        {"2,0", "$border(side) 0"},
        {"3,0", "$border(side) 0"},
        {"0,1", "$border(side) 3"},
        {"0,2", "$border(side) 3"},
        {"0,3", "$border(side) 3"},
        {"0,4", "$border(one_smallcorner) 0"},
        {"1,4", "$border(side) 2"},
        {"2,4", "$border(side) 2"},
        {"3,4", "$border(side) 2"},
        // Inside on all four sides.
        {"2,2", "$border(single_block) 0"},
    };
    EXPECT_EQ(byCell, expected);
}

// Exit index 0 yields the west entry and exit, and index 3 the south ones. Each entry lies at the
// centre of the inside cell (2, 2), which is (20, 20). Each exit lies one cell further on, on the
// wall: (12, 20) going west and (20, 28) going south. The expected map reserves a straight
// corridor from that cell through the wall to the outside cell beyond.
TEST_F(MapPlacementTest, AnOpenSideGetsEntryAndExitAndACorridorThroughTheWall)
{
    BaseMap base = fromText({"     ", " ### ", " #.# ", " ### ", "     "});
    Region* region = makeRegion(10, 10);
    m_data->m_exitDirections[0] = true;
    m_data->m_exitDirections[3] = true;
    MapGenerator::createBorder(base, *region, *m_data);
    EXPECT_EQ(basemap::toText(base), basemap::toText(fromText({"     ", " ### ", "+++# ", " #+# ", "  +  "})));
    EXPECT_EQ(region->getLocation("entry_west"), Vector(20.0f, 20.0f));
    EXPECT_EQ(region->getLocation("exit_west"), Vector(12.0f, 20.0f));
    EXPECT_EQ(region->getLocation("entry_south"), Vector(20.0f, 20.0f));
    EXPECT_EQ(region->getLocation("exit_south"), Vector(20.0f, 28.0f));
    EXPECT_FALSE(region->hasLocation("entry_east"));
    EXPECT_FALSE(region->hasLocation("exit_north"));

    // An extreme cell at the map's edge: the exit lies outside and no cell changes.
    BaseMap edge = fromText({".#", "##"});
    // Index 0 is still set from the first part and index 3 is cleared, so only a west exit is
    // made. The inside cell (0, 0) puts that exit at x = 8 * -1 + 4 = -4.
    region = makeRegion(4, 4);
    m_data->m_exitDirections[3] = false;
    MapGenerator::createBorder(edge, *region, *m_data);
    EXPECT_EQ(region->getLocation("exit_west"), Vector(-4.0f, 4.0f));
    EXPECT_EQ(basemap::toText(edge), "+#\n##\n");
}

// 900 runs with seeds run * 7919 + 1; each of the three westmost cells should be picked about 300
// times, within 75.
TEST_F(MapPlacementTest, ExtremeCellsOfEqualProjectionAreChosenAlike)
{
    // Three westmost cells at i = 1.
    BaseMap base = fromText({"#####", "#...#", "#..##", "#...#", "#####"});
    std::map<float, int> chosen;
    const int runs = 900;
    for (int run = 0; run < runs; ++run)
    {
        // createBorder changes the map it is given, so each run works on a copy.
        BaseMap copy = base;
        Region* region = makeRegion(10, 10);
        m_data->m_exitDirections[0] = true;
        Random::srand(static_cast<unsigned>(run) * 7919u + 1u);
        MapGenerator::createBorder(copy, *region, *m_data);
        // The entry's y tells which of the three cells at i = 1 was picked: 12, 20 or 28.
        ++chosen[region->getLocation("entry_west").m_y];
    }
    // Exactly three distinct values means every one of those cells was chosen and no other was.
    ASSERT_EQ(chosen.size(), 3u);
    for (const auto& entry : chosen)
    {
        EXPECT_GT(entry.second, runs / 3 - 75) << entry.first;
        EXPECT_LT(entry.second, runs / 3 + 75) << entry.first;
    }
}

// The expected order puts named groups first, higher priority before lower; of the two at priority
// 5, the later-added "c" comes before "b". The waypoint template follows. The random groups come
// last, with the one added with 2 as its second argument before the one added with 0. An unknown
// named or random group is logged once and skipped.
TEST_F(MapPlacementTest, NamedGroupsByPriorityThenTheWaypointThenRandomGroups)
{
    ObjectGroup small;
    small.m_shape = circle(2.0f);
    for (const char* name : {"a", "b", "c", "d", "e"})
        ObjectFactory::registerObjectGroup(name, new ObjectGroup(small));
    m_data->addNamedObjectGroup("a", "first", 0.0f, 1);
    m_data->addNamedObjectGroup("b", "second", 0.0f, 5);
    m_data->addNamedObjectGroup("nowhere", "lost", 0.0f, 3);
    m_data->addNamedObjectGroup("c", "third", 0.0f, 5);
    m_data->m_waypoint = true;
    m_data->addObjectGroup("d", 0, 1, 1.0f, false);
    m_data->addObjectGroup("e", 2, 1, 1.0f, false);
    // Probability 0: never placed; an unknown random group is skipped.
    m_data->addObjectGroup("a", 9, 5, 0.0f, false);
    m_data->addObjectGroup("missing", 1, 1, 1.0f, false);

    // Placeholder that placeOnOpenMap replaces with the free 8 x 8 map.
    BaseMap base(0, 0);
    // Opened before placement so the unknown-group lines are caught.
    LogCapture log;
    MapReport report = placeOnOpenMap(base);
    Region* region = m_region.get();
    std::vector<std::string> order;
    for (const MapReport::Group& group : report.m_groups)
        order.push_back(group.m_name + ":" + group.m_groupName);
    EXPECT_EQ(order, (std::vector<std::string>{"c:third", "b:second", "a:first", "waypoint_templ:", "e:", "d:"}));
    EXPECT_EQ(log.count("unknown object group nowhere"), 1u);
    EXPECT_EQ(log.count("unknown object group missing"), 1u);
    // The waypoint leaves a "WaypointLoc" location, and the named group "third" leaves one named
    // after it with ":center".
    EXPECT_TRUE(region->hasLocation("WaypointLoc"));
    EXPECT_TRUE(region->hasLocation("third:center"));
}

// Runs once as an ordinary random group and once as a decoration. Both fill the map alike, but
// only the ordinary one leaves '+' cells.
TEST_F(MapPlacementTest, RandomGroupsStopWhenFullAndDecorationsReserveNothing)
{
    struct Case
    {
        bool decoration;
        bool reserves;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}})
    {
        // New data each pass, so the first pass's stone group is not placed again.
        m_data = regionData(1, 16);
        // The third argument, 300, is more than the 225 places available, so placement has to stop
        // once no room is left.
        m_data->addObjectGroup("stone", 0, 300, 1.0f, c.decoration);
        BaseMap base(0, 0);
        MapReport report = placeOnOpenMap(base);
        // 15 x 15 usable cells of the grid, one each.
        EXPECT_EQ(report.m_groups.size(), 225u);
        // Each placed "stone" group yields one "rock" object here.
        EXPECT_EQ(objectsOf("rock").size(), 225u);
        // Any '+' in the printed map means the group reserved cells.
        bool reserved = basemap::toText(base).find('+') != std::string::npos;
        EXPECT_EQ(reserved, c.reserves);
        // A circle turns by any angle.
        for (const MapReport::Group& group : report.m_groups)
        {
            EXPECT_GE(group.m_angle, 0.0f);
            EXPECT_LT(group.m_angle, 6.28318f);
        }
    }
}

// The report names the template, not the group it resolves to, and the resulting rock stands at
// the reported position.
TEST_F(MapPlacementTest, AGroupTemplateIsPlacedByItsOwnFootprintAndResolvedInTheRegion)
{
    // The template's footprint covers 3 x 3 grid cells; the group it stands for is the small "stone".
    ObjectGroupTemplate* ruin = new ObjectGroupTemplate;
    ruin->addObject("meadow", "stone");
    ruin->m_shape = rect(6.0f, 6.0f);
    ObjectFactory::registerObjectGroupTemplate("$ruin", ruin);
    // Placed as a named group with priority 0 through the template key.
    m_data->addNamedObjectGroup("$ruin", "ruin", 0.0f, 0);
    BaseMap base(0, 0);
    MapReport report = placeOnOpenMap(base);
    ASSERT_EQ(report.m_groups.size(), 1u);
    EXPECT_EQ(report.m_groups[0].m_name, "$ruin");
    ASSERT_EQ(objectsOf("rock").size(), 1u);
    EXPECT_EQ(objectsOf("rock")[0]->getShape()->m_center, report.m_groups[0].m_position);
    // A 12-unit block: its centre lies 6 units from the block's corner on the 4-unit grid.
    EXPECT_EQ(static_cast<int>(report.m_groups[0].m_position.m_x) % 4, 2);
    // The 12-unit box covers two or three 8-unit cells per axis, depending on where it lands. A
    // box from 2 to 14 covers cells 0 and 1, and one from 6 to 18 covers 0 to 2, hence 4 to 9
    // reserved cells.
    int reserved = 0;
    for (char c : basemap::toText(base))
        reserved += c == '+' ? 1 : 0;
    EXPECT_GE(reserved, 4);
    EXPECT_LE(reserved, 9);
}

// createExits reserves cells around the door location and the waypoint, and leaves the border cell
// (1, 0) as it was. It copies the exit into the region with its shape centred on its named
// location and creates a waypoint object at "WaypointLoc".
TEST_F(MapPlacementTest, ExitsAndTheWaypointReserveTheCellsAroundThem)
{
    BaseMap base(6, 6);
    base.fill(basemap::FREE);
    base(1, 0) = basemap::BORDER;
    Region* region = makeRegion(12, 12);
    region->addLocation("door", Vector(20.0f, 12.0f));
    region->addLocation("WaypointLoc", Vector(44.0f, 44.0f));
    RegionExit exit;
    exit.m_exitname = "door";
    exit.m_shape = circle(2.0f);
    exit.m_destinationRegion = "town";
    m_data->m_exits.push_back(exit);
    m_data->m_waypoint = true;

    // Takes the map by pointer, unlike the other MapGenerator calls here.
    MapGenerator::createExits(&base, *region, *m_data);
    // Door cell (2, 1): cells 0 to 3 along x, 0 to 2 along y. Waypoint cell (5, 5): 3 to 5 both ways.
    EXPECT_EQ(basemap::toText(base),
              basemap::toText(fromText({"+#++..", "++++..", "++++..", "...+++", "...+++", "...+++"})));
    ASSERT_EQ(region->getExits().size(), 1u);
    EXPECT_EQ(region->getExits().front().m_shape.m_center, Vector(20.0f, 12.0f));
    EXPECT_EQ(region->getExits().front().m_destinationRegion, "town");
    ASSERT_EQ(objectsOf("waypoint").size(), 1u);
    EXPECT_EQ(objectsOf("waypoint")[0]->getShape()->m_center, Vector(44.0f, 44.0f));
    EXPECT_EQ(region->getWaypointLocation(), Vector(44.0f, 44.0f));
}

// Only the '.' cells are free: (1, 0), (1, 1) and (3, 1), with centres (12, 4), (12, 12) and (28,
// 12). Groups are served in list order with their counts: "orcs" takes two cells, "none" asks for
// none, "wolves" gets the one left and "bats" gets nothing.
TEST_F(MapPlacementTest, SpawnPointsTakeFreeCellsUntilNoneIsLeft)
{
    BaseMap base = fromText({"#.+#", "+.+.", "####"});
    Region* region = makeRegion(8, 6);
    m_data->m_spawnGroups = {{"orcs", 2}, {"none", 0}, {"wolves", 2}, {"bats", 1}};
    MapGenerator::createSpawnpoints(base, *region, *m_data);

    std::vector<const WorldObject*> spawns = objectsOf("spawnpoint");
    ASSERT_EQ(spawns.size(), 3u);
    std::map<std::string, int> byGroup;
    std::vector<Vector> cells;
    for (const WorldObject* object : spawns)
    {
        ++byGroup[static_cast<const Spawnpoint*>(object)->getMonsterGroup()];
        cells.push_back(object->getShape()->m_center);
    }
    EXPECT_EQ(byGroup, (std::map<std::string, int>{{"orcs", 2}, {"wolves", 1}}));
    // Sorted by x and then y so the check does not depend on the order objects are stored in.
    std::sort(cells.begin(), cells.end(),
              [](const Vector& a, const Vector& b) { return a.m_x < b.m_x || (a.m_x == b.m_x && a.m_y < b.m_y); });
    EXPECT_EQ(cells, (std::vector<Vector>{Vector(12.0f, 4.0f), Vector(12.0f, 12.0f), Vector(28.0f, 12.0f)}));
}

// Checks several things about each generated region. No inside cell may have an outside neighbour
// along any direction step, though off-map neighbours are allowed. At least the area fraction of
// cells must be inside. Stone groups must sit on reserved cells and other groups on border cells.
// There may be at most six spawn points, each on a free cell. The cases span granularity 1 to 16,
// sizes 16 to 64 and an area of 0, where the count check holds trivially.
TEST_F(MapPlacementTest, AGeneratedRegionIsWalledInAndUsesOnlyItsInside)
{
    struct Case
    {
        short dim;
        float area;
        float complexity;
        int granularity;
        int seed;
    };
    const Case cases[] = {
        {16, 0.5f, 0.5f, 8, 1}, {32, 0.3f, 0.7f, 16, 2}, {40, 0.8f, 0.3f, 4, 3},
        {24, 0.5f, 0.5f, 1, 4}, {64, 0.4f, 0.5f, 16, 5}, {20, 0.0f, 0.5f, 8, 6},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<RegionData> data = regionData(11, c.dim);
        data->m_areaPercent = c.area;
        data->m_complexity = c.complexity;
        data->m_granularity = c.granularity;
        data->addObjectGroup("stone", 0, 8, 1.0f, false);
        data->m_spawnGroups.push_back(std::make_pair(std::string("goblins"), 6));
        MapReport report;
        // The call returns a raw pointer and fills the report, including the base map it used; the
        // unique_ptr owns the region from here on.
        std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(*data, c.seed, &report));
        ASSERT_NE(region, nullptr) << c.dim;
        const BaseMap& base = report.m_baseMap;
        int inside = 0;
        for (int i = 0; i < base.getXDim(); ++i)
        {
            for (int j = 0; j < base.getYDim(); ++j)
            {
                if (!basemap::isInside(base(i, j)))
                    continue;
                ++inside;
                for (const auto& step : MapGenerator::DIRECTION_STEPS)
                {
                    int ni = i + step[0];
                    int nj = j + step[1];
                    EXPECT_TRUE(!base.contains(ni, nj) || base(ni, nj) != basemap::OUTSIDE)
                        << c.dim << ": inside cell " << i << "," << j << " touches the outside\n"
                        << basemap::toText(base);
                }
            }
        }
        EXPECT_GE(inside, base.getXDim() * base.getYDim() * c.area) << c.dim;
        for (const MapReport::Group& group : report.m_groups)
        {
            // Dividing a world position by 8 gives its base cell.
            int i = static_cast<int>(group.m_position.m_x / 8.0f);
            int j = static_cast<int>(group.m_position.m_y / 8.0f);
            if (group.m_name == "stone")
                EXPECT_EQ(base(i, j), basemap::RESERVED) << c.dim << " " << i << "," << j;
            else
                EXPECT_EQ(base(i, j), basemap::BORDER) << group.m_name;
        }
        std::vector<const WorldObject*> spawns = objectsOf(*region, "spawnpoint");
        EXPECT_LE(spawns.size(), 6u);
        for (const WorldObject* spawn : spawns)
        {
            int i = static_cast<int>(spawn->getShape()->m_center.m_x / 8.0f);
            int j = static_cast<int>(spawn->getShape()->m_center.m_y / 8.0f);
            EXPECT_EQ(base(i, j), basemap::FREE) << c.dim;
        }
        EXPECT_TRUE(regioncheck::isConsistent(*region));
    }
}
} // namespace
