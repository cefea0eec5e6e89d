/*
 * Tests the obstacle grid the world builds for pathfinding, the lookup of fraction ids by name,
 * and the world's party and player-count records. The fixture fills a 20 x 20 block record with 7
 * before a build, so any cell that reads 0 afterwards proves the build wrote it. Each grid test
 * places test objects, calls buildBlockGrid and checks single cells, a histogram of cell values,
 * or per-layer results. The fraction and party tests create worlds directly and check ids, names,
 * log lines and party pointers.
 */
#include "world.h"

#include "fraction.h"
#include "pathfind.h"
#include "worldtestutil.h"

using namespace worldtest;

namespace
{
/// A potential-field record of 20 x 20 cells of 0.5 units around (32, 32) of region 1.
class ObstacleGridTest : public WorldFixture
{
protected:
    // The cell size is m_baseSize / m_quality, here 1 / 2 = 0.5, so the 20 cells span 27 to 37
    // around the centre 32.
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_info.create(20);
        m_info.m_center = Vector(32.0f, 32.0f);
        m_info.m_goal = m_info.m_center;
        m_info.m_layer = GameObject::LAYER_NORMAL;
        m_info.m_region = 1;
        m_info.m_baseSize = 1.0f;
        m_info.m_quality = 2;
        // The walker's own id: an object with this id leaves no mark, as
        // NoMarksForTheWalkerOrWithoutRegion checks.
        m_info.m_id = 500;
        // 7 is a value no build in these tests writes, so a cell the build skipped would stay
        // visible.
        m_info.m_block->fill(7);
    }

    // One cell of the block record, column x and row y.
    char block(int x, int y) { return (*m_info.m_block)(x, y); }

    /// The block values present, each with how many cells hold it.
    std::map<int, int> histogram()
    {
        std::map<int, int> counts;
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                ++counts[block(x, y)];
        return counts;
    }

    // The record handed to buildBlockGrid, which writes its m_block.
    PathfindInfo m_info;
};
} // namespace

// A rock of radius 1 at the centre marks 9 only in cells whose probe circle of radius 0.5 touches
// its outline. Cell (10, 12) has its centre at (32.25, 33.25), 1.27 from the rock's centre, within
// 1 + 0.5, so it is marked. Cell (10, 13) at (32.25, 33.75) is 1.77 away and stays 0. Cell (10,
// 10) lies inside the rock and also stays 0.
TEST_F(ObstacleGridTest, FixedObjectMarksItsOutlineOnly)
{
    TestObject* rock = add(new TestObject(1, "FIXED_OBJECT", 1.0f), 32.0f, 32.0f);
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    Shape probe = circle(0.0f, 0.0f, 0.5f);
    int marked = 0;
    for (int x = 0; x < 20; ++x)
    {
        for (int y = 0; y < 20; ++y)
        {
            if (block(x, y) == 0)
                continue;
            EXPECT_EQ(9, block(x, y));
            // Cell x has its centre at 27 + 0.5 * x + 0.25: the grid starts at 32 - 10 * 0.5 and
            // each centre is half a cell in.
            probe.m_center = Vector(27.25f + 0.5f * x, 27.25f + 0.5f * y);
            EXPECT_TRUE(probe.intersects(*rock->getShape())) << x << " " << y;
            ++marked;
        }
    }
    // The topmost cell above the centre column, a closed ring, and an untouched inside.
    EXPECT_EQ(9, block(10, 12));
    EXPECT_EQ(0, block(10, 13));
    EXPECT_EQ(9, block(10, 7));
    EXPECT_EQ(9, block(7, 10));
    EXPECT_EQ(9, block(12, 10));
    EXPECT_EQ(0, block(10, 10));
    // The ring around a circle of radius 1 on 0.5-unit cells covers at least 16 cells.
    EXPECT_GE(marked, 16);
}

TEST_F(ObstacleGridTest, CreaturesByTheirMovement)
{
    struct Case
    {
        const char* name;
        Vector speed;
        int value;
    };
    // A monster of radius 0.5 at distance 2.5 to the right, walker size 2: gap 1.
    const Case cases[] = {
        {"standing", Vector(0.0f, 0.0f), 6},
        {"moving away: 0.01 * 250 + 1 = 3.5 is beyond the walker", Vector(0.01f, 0.0f), 0},
        {"moving closer: 1 - 10 = -9", Vector(-0.01f, 0.0f), 4},
        {"moving across: nothing projects, the gap 1 is within reach", Vector(0.0f, 0.01f), 4},
    };
    // With m_quality 4 the cells stay 0.5 units wide, while the walker's size becomes 2.
    m_info.m_baseSize = 2.0f;
    m_info.m_quality = 4;
    TestObject* monster = add(new TestObject(2, "MONSTER", 0.5f), 34.5f, 32.0f);
    for (const Case& c : cases)
    {
        monster->setSpeed(c.speed);
        // The grid is rebuilt for each speed without refilling, so the build must clear the
        // previous case's marks itself.
        ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
        std::map<int, int> counts = histogram();
        // A value of 0 means the monster leaves no mark, so only 0 is present; otherwise its
        // marked cells hold the value and all others hold 0.
        EXPECT_EQ(c.value == 0 ? 1u : 2u, counts.size()) << c.name;
        if (c.value != 0)
        {
            EXPECT_GT(counts[c.value], 0) << c.name;
        }
    }
}

TEST_F(ObstacleGridTest, SharedCellsKeepTheHigherValue)
{
    // Apart on their own layers, together on both.
    add(new TestObject(1, "FIXED_OBJECT", 1.0f, GameObject::LAYER_AIR), 31.5f, 32.0f);
    // LAYER_NORMAL sees both objects, while each of the other two layers sees only one of them.
    add(new TestObject(2, "MONSTER", 1.0f, GameObject::LAYER_BASE), 32.5f, 32.0f);
    std::vector<char> fixed;
    std::vector<char> monster;
    for (short layer : {GameObject::LAYER_AIR, GameObject::LAYER_BASE})
    {
        m_info.m_layer = layer;
        ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
        // The first build records the fixed object's cells, the second the monster's.
        std::vector<char>& cells = layer == GameObject::LAYER_AIR ? fixed : monster;
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                cells.push_back(block(x, y));
    }
    m_info.m_layer = GameObject::LAYER_NORMAL;
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    int shared = 0;
    for (int x = 0; x < 20; ++x)
    {
        for (int y = 0; y < 20; ++y)
        {
            // x * 20 + y matches the push order above, with x outer and y inner.
            char f = fixed[x * 20 + y];
            char m = monster[x * 20 + y];
            EXPECT_EQ(std::max(f, m), block(x, y)) << x << " " << y;
            // Counts cells where the fixed object's 9 meets the standing monster's 6, so that
            // taking the maximum is actually exercised.
            if (f == 9 && m == 6)
                ++shared;
        }
    }
    EXPECT_GT(shared, 0);
}

TEST_F(ObstacleGridTest, NoMarksForTheWalkerOrWithoutRegion)
{
    add(new TestObject(500, "MONSTER", 1.0f), 32.0f, 32.0f);
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    // All 400 cells are 0: the object carries the walker's id and is skipped.
    EXPECT_EQ((std::map<int, int>{{0, 400}}), histogram());

    m_info.m_id = 1;
    m_info.m_region = 5;
    // Refilled with 7 so that an all-zero result proves the second build wrote every cell.
    m_info.m_block->fill(7);
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    EXPECT_EQ((std::map<int, int>{{0, 400}}), histogram());
}

TEST_F(ObstacleGridTest, ObjectTheStartProbeMissesLeavesNoMark)
{
    // Cells of 0.2 units from 30 to 34: the object reaches into the corner of
    // the area but not into the probe of the corner cell it is clamped to.
    m_info.m_baseSize = 0.2f;
    m_info.m_quality = 1;
    // The object's centre lies 0.424 from the area's corner (34, 34), inside its radius of 0.43,
    // but 0.566 from the centre (33.9, 33.9) of the corner cell.
    add(new TestObject(1, "FIXED_OBJECT", 0.43f), 34.3f, 34.3f);
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    EXPECT_EQ((std::map<int, int>{{0, 400}}), histogram());
}

// Fractions created by name take ids 10001, 10002, 10003 in creation order; built-in names and
// party names resolve to fixed ids.
TEST(WorldTest, FractionIds)
{
    World world(true, true, 1);
    world.createFraction("goblins");
    world.createFraction("orcs");
    world.createFraction("bandits");
    EXPECT_EQ(10003, world.getFractionId("bandits"));
    struct Case
    {
        const char* name;
        short id;
    };
    // Unknown names give -1; "default" matches regardless of case; "player_N" accepts only a whole
    // number N of at most 9997, so 9998, signs, spaces, trailing text and overflowing digits are
    // all refused.
    const Case cases[] = {
        {"player", 0},
        {"player_3", 3},
        {"default", -2},
        {"DEFAULT", -2},
        {"neutral_to_all", 9998},
        {"HOSTILE_TO_ALL", 9999},
        {"goblins", 10001},
        {"orcs", 10002},
        {"dragons", -1},
        // party fractions of script text: whole party ids only
        {"player_9997", 9997},
        {"player_", -1},
        {"player_12x", -1},
        {"player_-3", -1},
        {"player_ 3", -1},
        {"player_9998", -1},
        {"player_99999999999999999999", -1},
        {"player_70000", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, world.getFractionId(c.name)) << c.name;

    // A name created again replaces the older fraction without taking another's id.
    LogCapture log;
    // The repeated name is logged, and it still resolves to a fraction of that name while orcs and
    // bandits keep ids 10002 and 10003.
    world.createFraction("goblins");
    EXPECT_TRUE(log.contains("duplicate fraction with name goblins"));
    short id = world.getFractionId("goblins");
    EXPECT_EQ("goblins", world.getFraction(id)->getName());
    EXPECT_EQ("orcs", world.getFraction(10002)->getName());
    EXPECT_EQ("bandits", world.getFraction(10003)->getName());
}

TEST(WorldTest, PartiesAndPlayerCounts)
{
    LogCapture log;
    // Each createWorld replaces the current world; a count of 9 is capped at 8 and logged, and a
    // count of 0 becomes 1.
    World::createWorld(true, 0, true, 9);
    EXPECT_EQ(8, World::getWorld()->getMaxPlayers());
    EXPECT_TRUE(log.contains("Maximum Number of players is 8"));
    World::createWorld(true, 0, true, 0);
    EXPECT_EQ(1, World::getWorld()->getMaxPlayers());
    World::createWorld(false, 0, true, 3);
    World* world = World::getWorld();
    EXPECT_EQ(8, world->getMaxPlayers());
    // Party ids -1 and 9998 have no party.
    EXPECT_EQ(nullptr, world->getParty(-1));
    EXPECT_EQ(nullptr, world->getParty(9998));
    EXPECT_EQ(7, world->getParty(7)->getId());
    EXPECT_EQ(0, world->getParty(12)->getId());
    // After deleteWorld, getWorld returns null until a world is created again.
    World::deleteWorld();
    EXPECT_EQ(nullptr, World::getWorld());
}

TEST(WorldTest, APartyStaysWhereItIsWhenMorePartiesAreAdded)
{
    World::createWorld(true, 0, true, 2);
    World* world = World::getWorld();
    Party* first = world->getParty(1);
    Party* far = world->getParty(500);
    // Parties 500 and 9997 are asked for after party 1 was taken, and members are added after
    // that; the pointers taken first must still be the ones returned later.
    Party* farther = world->getParty(9997);
    first->addMember(4);
    far->addMember(5);
    EXPECT_EQ(first, world->getParty(1));
    EXPECT_EQ(far, world->getParty(500));
    EXPECT_EQ(farther, world->getParty(9997));
    EXPECT_EQ(1, first->getId());
    EXPECT_EQ(std::set<int>{4}, world->getParty(1)->getMembers());
    EXPECT_EQ(std::set<int>{5}, world->getParty(500)->getMembers());
    World::deleteWorld();
}
