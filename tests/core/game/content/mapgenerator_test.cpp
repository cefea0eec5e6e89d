/*
 * Tests map generation in layers. Fractal noise normalises a grid and can add a ramp rising
 * towards the edges. fillBaseMap grows an area over that noise, and createRegionFromSeed builds a
 * whole region from RegionData with a seed. describe turns a generated region and its MapReport
 * into text, so two generations can be compared as strings for determinism. Further tests cover
 * seed mixing, how the game's random sequence continues afterwards, refused data with its single
 * error log line, template regions and failed placement. The last test runs the standalone mapgen
 * tool through a pipe.
 */
#include "mapgenerator.h"

#include "logcapture.h"
#include "maptestutil.h"
#include "random.h"
#include "region.h"
#include "spawnpoint.h"
#include "waypoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using maptest::MapFixture;

namespace
{
// Copies rows into a Matrix2d whose X dimension counts rows; it reads rows[0], so it needs at
// least one row, and every row must be as long as the first.
Matrix2d<float> gridOf(const std::vector<std::vector<float>>& rows)
{
    Matrix2d<float> grid(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (int r = 0; r < grid.getXDim(); ++r)
        for (int c = 0; c < grid.getYDim(); ++c)
            grid(r, c) = rows[r][c];
    return grid;
}

TEST(MapNoiseTest, WithoutOctavesTheGridIsOnlyNormalised)
{
    struct Case
    {
        std::vector<std::vector<float>> in;
        std::vector<std::vector<float>> out;
    };
    const Case cases[] = {
        {{{2.0f, 4.0f, 6.0f}}, {{0.0f, 0.5f, 1.0f}}},
        {{{-1.0f, 1.0f}, {0.0f, 3.0f}}, {{0.0f, 0.5f}, {0.25f, 1.0f}}},
        // Equal minimum and maximum: only the minimum is taken off.
        {{{3.0f, 3.0f}, {3.0f, 3.0f}}, {{0.0f, 0.0f}, {0.0f, 0.0f}}},
        // The maximum starts at 0: a grid of negative values divides by (0 - min).
        {{{-4.0f, -2.0f}}, {{0.0f, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        Matrix2d<float> grid = gridOf(c.in);
        // Start size 0 means no octaves, and false means no edge ramp, so only (v - min) / (max -
        // min) remains: {2, 4, 6} becomes {0, 0.5, 1}.
        MapGenerator::createFractalNoise(grid, 0, 0.5f, false);
        for (int r = 0; r < grid.getXDim(); ++r)
            for (int k = 0; k < grid.getYDim(); ++k)
                EXPECT_FLOAT_EQ(grid(r, k), c.out[r][k]) << r << "," << k;
    }
}

TEST(MapNoiseTest, TheEdgeRampRisesToOneOverAtMostFiveCells)
{
    struct Case
    {
        int rows;
        int columns;
        /// Expected value by distance from the edge, for a zero grid.
        std::vector<float> byDistance;
    };
    // The cases imply a ramp width t = min(5, min(rows, columns) / 3) and a value of (t - d) / t
    // at distance d < t. For 12x12, t is 4, so d = 1 gives 0.75; for 3x30, t is 1, so only the
    // border is 1.
    const Case cases[] = {
        {30, 30, {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f}},
        {12, 12, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}},
        // t = 7 / 3, not truncated to 2.
        {7, 9, {1.0f, (7.0f / 3.0f - 1.0f) / (7.0f / 3.0f), (7.0f / 3.0f - 2.0f) / (7.0f / 3.0f), 0.0f}},
        {3, 30, {1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Matrix2d<float> grid(c.rows, c.columns);
        MapGenerator::createFractalNoise(grid, 0, 0.5f, true);
        for (int r = 0; r < c.rows; ++r)
        {
            for (int k = 0; k < c.columns; ++k)
            {
                int d = std::min(std::min(r, c.rows - 1 - r), std::min(k, c.columns - 1 - k));
                float expected = d < static_cast<int>(c.byDistance.size()) ? c.byDistance[d] : 0.0f;
                EXPECT_NEAR(grid(r, k), expected, 1e-6f) << c.rows << "x" << c.columns << " at " << r << "," << k;
            }
        }
    }

    // Inside the ramp the noise still shows, weighted by the distance.
    Matrix2d<float> grid(12, 12);
    grid.fill(0.0f);
    grid(1, 5) = 1.0f;
    grid(11, 11) = 0.0f;
    MapGenerator::createFractalNoise(grid, 0, 0.5f, true);
    // The cell at distance 1 gets a ramp of 0.75 plus its normalised noise 1 weighted by d / t =
    // 0.25.
    EXPECT_FLOAT_EQ(grid(1, 5), 0.75f + 0.25f);
}

TEST(MapNoiseTest, OctavesFillEveryShapeBetweenZeroAndOneAndRepeatWithTheSeed)
{
    struct Case
    {
        int rows;
        int columns;
        int startSize;
    };
    // The shapes include a single row, a 2x2 grid and start sizes larger than the grid, and each
    // must still span exactly 0 to 1.
    const Case cases[] = {{1, 8, 4}, {2, 2, 1}, {5, 9, 3}, {9, 5, 100}, {64, 64, 16}, {32, 48, 8}};
    for (const Case& c : cases)
    {
        Matrix2d<float> first(c.rows, c.columns);
        Matrix2d<float> second(c.rows, c.columns);
        // Reseeding with 99 before each call must give bit-identical grids, which ASSERT_EQ checks
        // without tolerance.
        Random::srand(99);
        MapGenerator::createFractalNoise(first, c.startSize, 0.4f, false);
        Random::srand(99);
        MapGenerator::createFractalNoise(second, c.startSize, 0.4f, false);
        float low = 2.0f;
        float high = -1.0f;
        for (int r = 0; r < c.rows; ++r)
        {
            for (int k = 0; k < c.columns; ++k)
            {
                low = std::min(low, first(r, k));
                high = std::max(high, first(r, k));
                ASSERT_EQ(first(r, k), second(r, k));
            }
        }
        EXPECT_EQ(low, 0.0f) << c.rows << "x" << c.columns;
        EXPECT_EQ(high, 1.0f) << c.rows << "x" << c.columns;
    }
}

TEST(MapBaseMapTest, GrowthTakesCellsByNoiseAndStopsAtTheTarget)
{
    // One column of eight cells; lowest noise first: 4, 5, 1, 2, 0, 6, 7, 3.
    Matrix2d<float> noise(1, 8);
    const float values[8] = {0.3f, 0.1f, 0.2f, 0.9f, 0.05f, 0.055f, 0.5f, 0.8f};
    for (int j = 0; j < 8; ++j)
        noise(0, j) = values[j];
    struct Case
    {
        float areaPercent;
        const char* expected;
    };
    const Case cases[] = {
        // Cells 4 and 5 make two: the fill from 5 stops at the noise of 5 plus 0.01; three rings follow.
        {0.25f, "####..##"},
        // Cell 0 joins 1 and 2 to three; 4 and 5 lie beyond the wall at 3.
        {0.375f, "...####"},
        // The last cell joins everything.
        {1.0f, "........"},
        // Growth stops at the first cell; the fill still reaches 5, within the 0.01 added to the threshold.
        {0.0f, "####..##"},
    };
    for (const Case& c : cases)
    {
        BaseMap base(1, 8);
        base.fill(basemap::OUTSIDE);
        MapGenerator::fillBaseMap(base, noise, c.areaPercent);
        std::string text = basemap::toText(base);
        std::string column;
        // Keeps the characters at even offsets of the text, taken here as one per cell.
        for (size_t at = 0; at < text.size(); at += 2)
            column += text[at];
        std::string expected = c.expected;
        // Pads the shorter expected strings with spaces to eight characters.
        expected.resize(8, ' ');
        EXPECT_EQ(column, expected) << c.areaPercent;
    }
}

/// Everything a generation decides, as text.
std::string describe(const Region& region, const MapReport& report)
{
    std::ostringstream out;
    out << basemap::toText(report.m_baseMap);
    for (const MapReport::Group& group : report.m_groups)
        out << group.m_name << " " << group.m_position.m_x << " " << group.m_position.m_y << " " << group.m_angle << " "
            << group.m_groupName << "\n";
    for (const auto& location : region.getLocations())
        out << location.first << " " << location.second.m_x << " " << location.second.m_y << "\n";
    auto show = [&out](const WorldObject* object)
    {
        out << object->getSubtype() << " " << object->getShape()->m_center.m_x << " "
            << object->getShape()->m_center.m_y << " " << object->getShape()->m_angle << "\n";
    };
    for (const auto& entry : region.getObjects())
        show(entry.second);
    for (const auto& entry : region.getStaticObjects())
        show(entry.second.get());
    // getHeight is called through a non-const reference.
    Region& writable = const_cast<Region&>(region);
    for (int x = 0; x < region.getDimX(); ++x)
        for (int y = 0; y < region.getDimY(); ++y)
            out << writable.getHeight()(x, y) << " ";
    return out.str();
}

class MapGeneratorTest : public MapFixture
{
protected:
    std::string generate(const RegionData& data, int seed)
    {
        MapReport report;
        // A failed generation is reported by EXPECT_NE and described as an empty string, so
        // comparisons with it fail visibly.
        std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(data, seed, &report));
        EXPECT_NE(region, nullptr);
        return region ? describe(*region, report) : "";
    }

    std::unique_ptr<RegionData> richData(short id)
    {
        // Builds 32-cell data with two exit directions, a waypoint, a named camp group, stone
        // groups, a goblin spawn group and a west exit, so a description contains every kind of
        // output.
        std::unique_ptr<RegionData> data = regionData(id, 32);
        data->m_exitDirections[0] = true;
        data->m_exitDirections[3] = true;
        data->m_waypoint = true;
        data->addNamedObjectGroup("camp", "camp1", 0.0f, 1);
        data->addObjectGroup("stone", 0, 6, 0.7f, false);
        data->m_spawnGroups.push_back(std::make_pair(std::string("goblins"), 5));
        RegionExit exit;
        exit.m_exitname = "exit_west";
        exit.m_destinationRegion = "elsewhere";
        data->m_exits.push_back(exit);
        return data;
    }
};

TEST_F(MapGeneratorTest, TheSameSeedGivesTheSameRegionAndAnotherSeedAnother)
{
    std::unique_ptr<RegionData> data = richData(3);
    std::string first = generate(*data, 1234);
    EXPECT_EQ(generate(*data, 1234), first);
    EXPECT_NE(generate(*data, 1235), first);
    EXPECT_NE(first.find("camp "), std::string::npos);
    EXPECT_NE(first.find("spawnpoint "), std::string::npos);
    EXPECT_NE(first.find("waypoint "), std::string::npos);
}

TEST_F(MapGeneratorTest, TheSeedMixesRegionIdAndWorldSeedInUnsigned32Bits)
{
    struct Case
    {
        short idA;
        int seedA;
        short idB;
        int seedB;
    };
    // The cases assume the mixed seed is worldSeed + id * 84859 in unsigned 32 bits: id 2 with
    // seed 5 equals id 1 with seed 5 + 84859. Id 30000 wraps, and id -1 equals id 0 with seed 7 -
    // 84859.
    const Case cases[] = {
        {2, 5, 1, 5 + 84859},
        {30000, 0, 0, static_cast<int>(30000u * 84859u)},
        {-1, 7, 0, 7 - 84859},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<RegionData> a = richData(c.idA);
        std::unique_ptr<RegionData> b = richData(c.idB);
        std::string first = generate(*a, c.seedA);
        EXPECT_EQ(generate(*b, c.seedB), first) << c.idA;
    }
}

TEST_F(MapGeneratorTest, AfterGenerationTheGameSequenceGoesOnFromAValueDrawnBefore)
{
    std::unique_ptr<RegionData> data = richData(4);
    Random::srand(77);
    int drawn = Random::rand();
    // The generator is expected to draw one value from the game sequence before it starts and to
    // reseed with that value scaled by 2147483648 / 32768 when it ends. A draw of 16384, for
    // example, becomes seed 1073741824.
    unsigned saved = static_cast<unsigned>(static_cast<int>(drawn / 32768.0f * 2147483648.0));
    Random::srand(saved);
    int expected = Random::rand();

    Random::srand(77);
    std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(*data, 1));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(Random::rand(), expected);
}

TEST_F(MapGeneratorTest, TheWorldSeedIsUsedWithoutOne)
{
    std::unique_ptr<RegionData> data = richData(5);
    MapReport withWorld;
    MapReport withSeed;
    std::unique_ptr<Region> a(MapGenerator::createRegion(*data, &withWorld));
    // createRegion without a seed must match createRegionFromSeed called with the World's own
    // seed.
    std::unique_ptr<Region> b(MapGenerator::createRegionFromSeed(*data, World::getWorld()->getSeed(), &withSeed));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(describe(*a, withWorld), describe(*b, withSeed));
}

TEST_F(MapGeneratorTest, UnusableDataIsRefusedNamingTheRegion)
{
    struct Case
    {
        short dimx;
        short dimy;
        float areaPercent;
        const char* regionTemplate;
        bool accepted;
    };
    // Dimensions below 2 or not positive, and area shares above 1 or NaN, are refused. A template
    // region skips the area check but not the dimension check.
    const Case cases[] = {
        {1, 16, 0.5f, "", false},
        {16, 0, 0.5f, "", false},
        {-4, 16, 0.5f, "", false},
        {16, 16, 1.01f, "", false},
        {16, 16, std::numeric_limits<float>::quiet_NaN(), "", false},
        {2, 2, 1.0f, "", true},
        // A region from a template does not grow an area.
        {16, 16, 3.0f, "camp", true},
        {1, 16, 0.5f, "camp", false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<RegionData> data = regionData(6, 16);
        data->m_name = "badlands";
        data->m_dimx = c.dimx;
        data->m_dimy = c.dimy;
        data->m_areaPercent = c.areaPercent;
        data->m_regionTemplate = c.regionTemplate;
        LogCapture log;
        std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(*data, 1));
        EXPECT_EQ(region != nullptr, c.accepted) << c.dimx << "x" << c.dimy << " " << c.areaPercent;
        if (!c.accepted)
        {
            // Each refusal logs exactly one error line, which begins with "[E] " and names the
            // region.
            ASSERT_EQ(log.lines().size(), 1u) << log.text();
            EXPECT_EQ(log.lines()[0].substr(0, 4), "[E] ");
            EXPECT_NE(log.lines()[0].find("badlands"), std::string::npos) << log.text();
        }
    }
}

TEST_F(MapGeneratorTest, ATemplateRegionPlacesOneGroupAtTheCentreWithExitsAndWaypoint)
{
    std::unique_ptr<RegionData> data = richData(7);
    data->m_regionTemplate = "camp";
    data->m_dimx = 20;
    data->m_dimy = 12;
    RegionExit exit;
    exit.m_exitname = "fire";
    data->m_exits.clear();
    data->m_exits.push_back(exit);
    data->m_reviveLocation = "fire";
    data->m_ground = "grass";

    MapReport report;
    std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(*data, 9, &report));
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(report.m_groups.size(), 1u);
    EXPECT_EQ(report.m_groups[0].m_name, "camp");
    // The group lies at twice each dimension (20 gives 40, 12 gives 24). The exit "fire" lies 2
    // units to one side of it and the waypoint 2 units to the other.
    EXPECT_EQ(report.m_groups[0].m_position, Vector(40.0f, 24.0f));
    EXPECT_EQ(report.m_attempts, 1);
    // No base map was grown, so nothing could be reserved, walled or spawned on.
    EXPECT_EQ(basemap::toText(report.m_baseMap).find_first_not_of(" \n"), std::string::npos);

    ASSERT_EQ(region->getExits().size(), 1u);
    EXPECT_EQ(region->getExits().front().m_shape.m_center, Vector(42.0f, 24.0f));
    EXPECT_EQ(region->getWaypointLocation(), Vector(38.0f, 24.0f));
    int waypoints = 0;
    int rocks = 0;
    auto count = [&](const WorldObject* object)
    {
        EXPECT_NE(object->getSubtype(), "spawnpoint");
        waypoints += object->getSubtype() == "waypoint" ? 1 : 0;
        rocks += object->getSubtype() == "rock" ? 1 : 0;
    };
    for (const auto& entry : region->getObjects())
        count(entry.second);
    for (const auto& entry : region->getStaticObjects())
        count(entry.second.get());
    EXPECT_EQ(waypoints, 1);
    EXPECT_EQ(rocks, 1);
    EXPECT_EQ(region->getReviveLocation(), "fire");
    EXPECT_EQ(region->getGround(), "grass");
}

TEST_F(MapGeneratorTest, AnUnknownTemplateEndsAtOnce)
{
    std::unique_ptr<RegionData> data = richData(8);
    data->m_regionTemplate = "$camp";
    LogCapture log;
    EXPECT_EQ(MapGenerator::createRegionFromSeed(*data, 1), nullptr);
    // The "$camp" template fails at once with one log line and no retry, unlike a failed
    // placement.
    EXPECT_EQ(log.count("unknown object group $camp"), 1u) << log.text();
    EXPECT_FALSE(log.contains("not successful"));
}

TEST_F(MapGeneratorTest, AGroupThatFindsNoPlaceFailsTenAttempts)
{
    ObjectGroup* huge = new ObjectGroup;
    // The 100 by 100 shape finds no place in the 32-cell region, so each of the ten attempts logs
    // both messages and the generation returns null.
    huge->m_shape = maptest::rect(100.0f, 100.0f);
    ObjectFactory::registerObjectGroup("huge", huge);
    std::unique_ptr<RegionData> data = richData(9);
    data->addNamedObjectGroup("huge", "fortress", 0.0f, 0);

    LogCapture log;
    MapReport report;
    EXPECT_EQ(MapGenerator::createRegionFromSeed(*data, 1, &report), nullptr);
    EXPECT_EQ(log.count("could not place template huge"), 10u);
    EXPECT_EQ(log.count("not successful"), 10u);
    EXPECT_EQ(report.m_attempts, 10);
}

TEST_F(MapGeneratorTest, EnvironmentsKeepTheFirstOfEachHeight)
{
    std::unique_ptr<RegionData> data = regionData(10, 16);
    data->m_environments.clear();
    data->m_environments.push_back(std::make_pair(0.5f, std::string("meadow")));
    data->m_environments.push_back(std::make_pair(1.5f, std::string("rocks")));
    data->m_environments.push_back(std::make_pair(0.5f, std::string("desert")));
    std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(*data, 1));
    ASSERT_NE(region, nullptr);
    // The later 0.5 entry "desert" is dropped, and the first entry for that height is kept.
    std::map<float, std::string> expected = {{0.5f, "meadow"}, {1.5f, "rocks"}};
    EXPECT_EQ(region->getEnvironments(), expected);
}
/// The standard output of the map tool run with the arguments, and its exit code.
std::string runTool(const std::string& arguments, int& exitCode)
{
    // Standard error is discarded, so only standard output is compared.
    std::string command = std::string(VELMORA_TOOL_DIR) + "/mapgen " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe == nullptr)
    {
        exitCode = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    // Reads in 4096-byte chunks until fread returns 0, at end of output or on error.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    // A process that did not exit normally, like a failed popen, is reported as -1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST(MapToolTest, TwoRunsPrintTheSameRegionAndAnotherSeedAnother)
{
    int code = -1;
    std::string first = runTool("--seed 7 --dim 48 40", code);
    EXPECT_EQ(code, 0);
    for (const char* part : {"base map", "groups:", "camp at", "$border", "locations:", "entry_west",
                             "exits:", "exit_west at", "waypoint:", "spawn points:", "goblins at"})
        EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
    EXPECT_EQ(runTool("--seed 7 --dim 48 40", code), first);
    EXPECT_NE(runTool("--seed 8 --dim 48 40", code), first);

    // Invalid dimensions print nothing and exit with 1, while a missing value for --seed exits
    // with 2.
    EXPECT_EQ(runTool("--dim 1 40", code), "");
    EXPECT_EQ(code, 1);
    runTool("--seed", code);
    EXPECT_EQ(code, 2);
}
} // namespace
