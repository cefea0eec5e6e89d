/*
 * Tests World: how buildBlockGrid fills the block grid of a PathfindInfo with obstacle marks, how
 * fraction names map to ids and how relations between fractions and parties read back, how parties
 * and players are created, owned and looked up, how update clamps the frame, advances timers and
 * empties event lists, the wire form of a Fraction, and how region data is registered and turned
 * into regions. Most tests make a global World with createWorld and end it with deleteWorld; the
 * obstacle tests use WorldFixture's World and the region tests MapFixture's. Grid marks seen here
 * are 0 for free cells, 9 for fixed objects and region borders, and 6 or 4 for monsters.
 */
#include "regioncheck.h"
#include "world.h"

#include "fraction.h"
#include "maptestutil.h"
#include "pathfind.h"
#include "regiondata.h"
#include "worldtestutil.h"

#include <functional>

using namespace worldtest;

namespace
{
/// A potential-field record of 20 x 20 cells of 0.5 units around (32, 32) of region 1.
class ObstacleGridTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // A 20 x 20 grid; base size 1 at quality 2 gives the 0.5-unit cells of the class comment,
        // so the record spans 27 to 37 on both axes.
        m_info.create(20);
        m_info.m_center = Vector(32.0f, 32.0f);
        m_info.m_goal = m_info.m_center;
        m_info.m_layer = GameObject::LAYER_NORMAL;
        m_info.m_region = 1;
        m_info.m_baseSize = 1.0f;
        m_info.m_quality = 2;
        // The walker's own id; an object with this id leaves no mark, as
        // NoMarksForTheWalkerOrWithoutRegion shows.
        m_info.m_id = 500;
        // Filled with 7, a value no build writes in these tests, so every check also proves the
        // build overwrote each cell.
        m_info.m_block->fill(7);
    }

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

    PathfindInfo m_info;
};
} // namespace

TEST_F(ObstacleGridTest, FixedObjectMarksItsOutlineOnly)
{
    // A fixed object of radius 1 at the record's centre.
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
            // Cell x covers 27 + 0.5 * x to 27.5 + 0.5 * x, so its centre is 27.25 + 0.5 * x; a
            // probe of radius 0.5 there must touch the rock for the cell to be marked.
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
    // The centre cell lies inside the rock yet stays 0: only cells near the outline are marked.
    EXPECT_EQ(0, block(10, 10));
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
    // Base size 2 at quality 4 keeps 0.5-unit cells while making the walker 2 wide.
    m_info.m_baseSize = 2.0f;
    m_info.m_quality = 4;
    // At (34.5, 32) the monster's edge is 2 from the centre; less the walker's half width 1, the
    // gap is 1.
    TestObject* monster = add(new TestObject(2, "MONSTER", 0.5f), 34.5f, 32.0f);
    for (const Case& c : cases)
    {
        monster->setSpeed(c.speed);
        ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
        std::map<int, int> counts = histogram();
        // A build with no marks leaves only 0, one distinct value; otherwise the grid holds 0 and
        // the mark.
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
    add(new TestObject(2, "MONSTER", 1.0f, GameObject::LAYER_BASE), 32.5f, 32.0f);
    std::vector<char> fixed;
    std::vector<char> monster;
    // Built once per layer so each object's marks are seen alone, the fixed object on the air
    // layer and the monster on the base layer, each grid flattened as x * 20 + y.
    for (short layer : {GameObject::LAYER_AIR, GameObject::LAYER_BASE})
    {
        m_info.m_layer = layer;
        ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
        std::vector<char>& cells = layer == GameObject::LAYER_AIR ? fixed : monster;
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                cells.push_back(block(x, y));
    }
    // The normal layer sees both objects at once.
    m_info.m_layer = GameObject::LAYER_NORMAL;
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    int shared = 0;
    for (int x = 0; x < 20; ++x)
    {
        for (int y = 0; y < 20; ++y)
        {
            char f = fixed[x * 20 + y];
            char m = monster[x * 20 + y];
            // Every cell holds the larger of the two single-object marks, so a 9 is never lowered
            // by an overlapping 6.
            EXPECT_EQ(std::max(f, m), block(x, y)) << x << " " << y;
            // The two circles of radius 1 sit 1 apart, so some cells carry both marks.
            if (f == 9 && m == 6)
                ++shared;
        }
    }
    EXPECT_GT(shared, 0);
}

TEST_F(ObstacleGridTest, NoMarksForTheWalkerOrWithoutRegion)
{
    // The monster has the walker's id 500 and leaves no mark.
    add(new TestObject(500, "MONSTER", 1.0f), 32.0f, 32.0f);
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    EXPECT_EQ((std::map<int, int>{{0, 400}}), histogram());

    // With another id but region 5 in place of region 1, the object again marks nothing, and the
    // refill with 7 shows the cells were still written as 0.
    m_info.m_id = 1;
    m_info.m_region = 5;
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
    // Traced: the area runs from 30 to 34; the object reaches 0.43 - 0.424 past the corner (34,
    // 34), while the corner cell's centre (33.9, 33.9) lies 0.57 from the object's centre, 0.14
    // beyond its edge.
    add(new TestObject(1, "FIXED_OBJECT", 0.43f), 34.3f, 34.3f);
    ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
    EXPECT_EQ((std::map<int, int>{{0, 400}}), histogram());
}

TEST_F(ObstacleGridTest, CellsWhereTheWalkersBodyWouldCrossTheBorderAreObstacles)
{
    // The region is 64 x 64 units; the record's cells are 0.5 units wide, the walker's body 0.5 in radius:
    // a cell is free when its centre lies at least 0.5 inside the border.
    const struct
    {
        Vector centre;
        std::function<bool(int)> outside;
    } cases[] = {
        {Vector(1.0f, 1.0f), [](int g) { return g < 9; }},     // from -4: cell 9's centre lies at 0.75
        {Vector(63.0f, 63.0f), [](int g) { return g >= 11; }}, // from 58: cell 10's centre lies at 63.25
        {Vector(63.9f, 32.0f), [](int g) { return g >= 9; }},  // from 58.9: cell 8's centre lies at 63.15
    };
    for (const auto& c : cases)
    {
        m_info.m_center = c.centre;
        ASSERT_TRUE(World::getWorld()->buildBlockGrid(&m_info));
        // Only the third centre lies near a single border, the right one, so there only columns
        // count; the first two lie near a corner and rows count as well.
        bool vertical = c.centre.m_y == 32.0f;
        for (int x = 0; x < 20; ++x)
        {
            for (int y = 0; y < 20; ++y)
            {
                bool outside = c.outside(x) || (!vertical && c.outside(y));
                EXPECT_EQ(outside ? 9 : 0, block(x, y)) << c.centre.m_x << " " << x << " " << y;
            }
        }
    }
}

TEST(WorldTest, FractionIds)
{
    // Built directly rather than through createWorld; created fractions take ids from 10001 in
    // order of creation, so bandits, the third, is 10003.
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
    // default and DEFAULT both give -2 and HOSTILE_TO_ALL is matched in capitals; player_N gives
    // party N only for a whole number in the party range, so 9998, the id of neutral_to_all, and
    // anything beyond the range give -1.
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
    // Created again, goblins is logged and the name then leads to a fraction named goblins, while
    // orcs and bandits keep 10002 and 10003.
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
    // The fourth argument is the player count: 9 is cut to 8 with a log line, 0 is raised to 1,
    // and a client World, first argument false, reports 8 whatever it is given.
    World::createWorld(true, 0, true, 9);
    EXPECT_EQ(8, World::getWorld()->getMaxPlayers());
    EXPECT_TRUE(log.contains("Maximum Number of players is 8"));
    World::createWorld(true, 0, true, 0);
    EXPECT_EQ(1, World::getWorld()->getMaxPlayers());
    World::createWorld(false, 0, true, 3);
    World* world = World::getWorld();
    EXPECT_EQ(8, world->getMaxPlayers());
    // -1 and 9998 lie outside the party ids and give no party.
    EXPECT_EQ(nullptr, world->getParty(-1));
    EXPECT_EQ(nullptr, world->getParty(9998));
    EXPECT_EQ(7, world->getParty(7)->getId());
    Party* seven = world->getParty(7);
    EXPECT_EQ(12, world->getParty(12)->getId());
    // Asking for party 12 leaves a count of 13, matching ids 0 to 12, and party 7 keeps its
    // address afterwards.
    EXPECT_EQ(13, world->getPartyCount());
    EXPECT_EQ(seven, world->getParty(7));
    World::deleteWorld();
    EXPECT_EQ(nullptr, World::getWorld());
}

TEST(WorldTest, PlayersBelongToTheWorldWhereverTheyStand)
{
    World::createWorld(true, 0, true, 2);
    World* world = World::getWorld();
    Region* first = new Region(16, 16, 1, "first");
    ASSERT_TRUE(world->insertRegion(1, std::unique_ptr<Region>(first)));
    Player* standing = newPlayer(50);
    Player* waiting = newPlayer(51);
    ASSERT_TRUE(world->insertPlayer(std::unique_ptr<Player>(standing), World::LOCAL_SLOT));
    ASSERT_TRUE(world->insertPlayer(std::unique_ptr<Player>(waiting), 0));
    ASSERT_TRUE(first->insertObject(standing, 10.0f, 10.0f));
    EXPECT_TRUE(regioncheck::isConsistent(*first));

    // Ended by the region, a player is only taken out.
    first->eraseObject(standing);
    EXPECT_EQ(nullptr, first->getObject(50));
    // The World still returns the player, so the region did not delete it and the same pointer can
    // go straight back in.
    EXPECT_EQ(standing, world->getPlayer(50));
    ASSERT_TRUE(first->insertObject(standing, 10.0f, 10.0f));

    // A region that goes leaves its players to the World.
    delete world->removeRegion(1);
    // removeRegion hands the region to the caller, who deletes it; the player survives with its
    // name intact and can enter a second region.
    EXPECT_EQ(standing, world->getPlayer(50));
    EXPECT_EQ("hero", standing->getOwnName().getRawText());
    Region* second = new Region(16, 16, 2, "second");
    ASSERT_TRUE(world->insertRegion(2, std::unique_ptr<Region>(second)));
    ASSERT_TRUE(second->insertObject(standing, 20.0f, 20.0f));
    EXPECT_TRUE(regioncheck::isConsistent(*second));

    // The World deletes every player, in a region or waiting for one (the sanitizer build sees each once).
    World::deleteWorld();
    EXPECT_EQ(nullptr, World::getWorld());
}

TEST(WorldTest, APartyStaysWhereItIsWhenMorePartiesAreAdded)
{
    World::createWorld(true, 0, true, 2);
    World* world = World::getWorld();
    // Party pointers taken before higher ids are asked for must stay valid, since asking for 500
    // and 9997 adds parties after party 1.
    Party* first = world->getParty(1);
    Party* far = world->getParty(500);
    Party* farther = world->getParty(9997);
    // Members are players the World knows.
    for (int id : {4, 5})
        world->insertPlayer(std::unique_ptr<Player>(newPlayer(id)), World::NO_SLOT);
    // In a one-party server World new players join party 0, so they leave it before joining other
    // parties.
    world->getParty(0)->removeMember(4);
    world->getParty(0)->removeMember(5);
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

namespace
{
/// Records the frame times its region advances it by.
class FrameRecorder : public TestObject
{
public:
    // Built as a fixed object; update records each time it is given and returns true.
    explicit FrameRecorder(int id) : TestObject(id, "FIXED_OBJECT") {}
    bool update(float time) override
    {
        m_times.push_back(time);
        return true;
    }
    std::vector<float> m_times;
};

/// A single-player World (server or client copy) with one region holding a frame recorder.
class WorldUpdateTest : public ::testing::Test
{
protected:
    void TearDown() override { World::deleteWorld(); }

    // createWorld starts a new World on each call, which the loops below rely on to get a fresh
    // region and recorder per round.
    void makeWorld(bool server)
    {
        ASSERT_TRUE(World::createWorld(server, 0, true, 1));
        Region* region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(region));
        m_recorder = new FrameRecorder(1);
        ASSERT_TRUE(region->insertObject(m_recorder, 8.0f, 8.0f));
    }

    World* world() { return World::getWorld(); }

    FrameRecorder* m_recorder = nullptr;
};
} // namespace

TEST_F(WorldUpdateTest, ServerClampsTheFrameAndTheClientDoesNot)
{
    for (bool server : {true, false})
    {
        makeWorld(server);
        // Traced: a 250 ms frame reaches objects and timers as 100 on the server, so its 200 ms
        // timer does not tick, while the client passes 250 on and ticks it.
        world()->update(250.0f);
        EXPECT_EQ(std::vector<float>{server ? 100.0f : 250.0f}, m_recorder->m_times) << server;
        EXPECT_FLOAT_EQ(server ? 100.0f : 250.0f, world()->getTimerValue(World::TIMER_1000MS));
        EXPECT_EQ(!server, world()->getTimerTick(World::TIMER_200MS));
        // A 100 ms frame is at the limit and passes unchanged on both.
        world()->update(100.0f);
        EXPECT_FLOAT_EQ(100.0f, m_recorder->m_times.back());
    }
}

TEST_F(WorldUpdateTest, TimersTickOncePerFrameAndCarryTheRest)
{
    struct Step
    {
        float ms;
        bool tick;
        float kept;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Timer 0 of a client World (interval 200 ms, no clamp).
    const Case cases[] = {
        {"exactly the interval does not tick", {{200.0f, false, 200.0f}, {0.5f, true, 0.5f}}},
        {"a long frame ticks once and carries over",
         {{450.0f, true, 250.0f}, {0.0f, true, 50.0f}, {0.0f, false, 50.0f}}},
        {"short frames add up", {{150.0f, false, 150.0f}, {100.0f, true, 50.0f}}},
    };
    for (const Case& c : cases)
    {
        makeWorld(false);
        for (const Step& step : c.steps)
        {
            world()->update(step.ms);
            // getTimerTick reports whether the timer ticked during the last update.
            EXPECT_EQ(step.tick, world()->getTimerTick(World::TIMER_200MS)) << c.name << " " << step.ms;
            EXPECT_FLOAT_EQ(step.kept, world()->getTimerValue(World::TIMER_200MS)) << c.name;
        }
    }
}

TEST_F(WorldUpdateTest, EventListsAreEmptyAfterEachFrame)
{
    for (bool server : {true, false})
    {
        makeWorld(server);
        // One event on the World and one on its region, both emptied by a single update on server
        // and client alike.
        world()->insertNetEvent(NetEvent(NetEvent::PLAYER_LEFT, 0, 5));
        world()->getRegion(1)->insertNetEvent(NetEvent(NetEvent::OBJECT_DELETED, 0, 7));
        world()->update(20.0f);
        EXPECT_TRUE(world()->getNetEvents().empty()) << server;
        EXPECT_TRUE(world()->getRegion(1)->getNetEvents().empty()) << server;
    }
}

TEST_F(WorldUpdateTest, PartiesExploreOnTheHalfSecondTick)
{
    makeWorld(true);
    Player* player = newPlayer(1000);
    world()->insertPlayer(std::unique_ptr<Player>(player), World::LOCAL_SLOT);
    ASSERT_TRUE(world()->getRegion(1)->insertObject(player, 40.0f, 40.0f));
    Party* party = world()->getParty(0);
    // Five 100 ms frames reach exactly 500 ms, which does not tick the half-second timer; one more
    // millisecond does, and party 0 then holds a minimap of region 1.
    for (int frame = 0; frame < 5; ++frame)
        world()->update(100.0f);
    EXPECT_TRUE(party->getMinimaps().empty());
    world()->update(1.0f);
    ASSERT_EQ(1u, party->getMinimaps().size());
    EXPECT_TRUE(party->getMinimap(1)->isExplored(10, 10));
}

TEST(FractionTest, Relations)
{
    World::createWorld(true, 0, true, 1);
    World* world = World::getWorld();
    world->createFraction("goblins");
    world->createFraction("orcs");
    world->createFraction("wolves");
    // Goblins are hostile to everybody by default, orcs only to the players.
    world->setRelation("goblins", "default", 2);
    // player applies to every player party, as the orcs results for parties 0 and 7 show.
    world->setRelation("player", "orcs", 2);
    world->setRelation("player_4", "wolves", 2);
    world->getParty(1)->setRelation(2, 2);
    world->getParty(2)->setRelation(1, 1);
    world->getParty(3)->setRelation(4, 2);
    world->getParty(4)->setRelation(3, 2);
    world->getParty(5)->setRelation(6, 2);

    struct Case
    {
        short a;
        short b;
        int relation;
    };
    // Parties 1 and 2 read 1 both ways though party 1 set 2; 3 and 4, set 2 on both sides, read 2;
    // 5 and 6, set on one side only, read 0; unknown fractions such as 10050 give 0, and any id
    // with itself gives 1, except 9999, which stays at 2.
    const Case cases[] = {
        {9999, 9998, 2},   {9998, 10001, 0},  {5, 5, 1},     {-1, 10001, 0},  {10001, 10001, 1},
        {1, 2, 1},         {2, 1, 1},         {3, 4, 2},     {5, 6, 0},       {10001, 10002, 2},
        {10003, 10001, 2}, {3, 10001, 2},     {10002, 0, 2}, {7, 10002, 2},   {10002, 10003, 0},
        {4, 10003, 0},     {10050, 10051, 0}, {3, 10050, 0}, {9999, 9999, 2}, {-1, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.relation, world->getRelation(c.a, c.b)) << c.a << " " << c.b;
    // The wolves' own entry for party 4 is 2 even though getRelation(4, 10003) reads 0.
    EXPECT_EQ(2, world->getFraction(10003)->getRelation(4));

    LogCapture log;
    world->setRelation("goblins", "dragons", 2);
    EXPECT_TRUE(log.contains("Fraction dragons does not exist"));
    world->setRelation(static_cast<short>(3), static_cast<short>(10050), 2);
    EXPECT_TRUE(log.contains("Fraction 10050 does not exist"));
    size_t before = world->getNetEvents().size();
    // Set by id, a relation goes out as one net event carrying the first id as data and the second
    // as id, and afterwards reads 1 in the reverse order too.
    world->setRelation(static_cast<short>(10002), static_cast<short>(10001), 1);
    ASSERT_EQ(before + 1, world->getNetEvents().size());
    const NetEvent& event = world->getNetEvents().back();
    EXPECT_EQ(29, event.m_type);
    EXPECT_EQ(10002, event.m_data);
    EXPECT_EQ(10001, event.m_id);
    EXPECT_EQ(1, world->getRelation(10001, 10002));
    World::deleteWorld();
}

TEST(FractionTest, WireForm)
{
    Fraction fraction(10002, "orcs");
    fraction.setType("monster");
    fraction.setRelation(0, 2);
    PacketRoundTrip packet;
    fraction.toString(&packet.out());
    // Written as the id, name and type, then an int count and, per entry, a short id and a byte
    // value; here the entries are -2 with 0 and party 0 with 2.
    EXPECT_EQ(Bytes()
                  .shortValue(10002)
                  .string("orcs")
                  .string("monster")
                  .intValue(2)
                  .shortValue(-2)
                  .byte(0)
                  .shortValue(0)
                  .byte(2)
                  .get(),
              packet.payload());

    CharConv& in = packet.in();
    short id = 0;
    std::string name;
    // The caller reads the id and name and passes them to the constructor; fromString reads the
    // rest, starting at the type.
    in.readShort(id);
    in.readString(name);
    Fraction read(id, name);
    ASSERT_TRUE(read.fromString(&in));
    EXPECT_EQ("monster", read.getType());
    EXPECT_EQ(fraction.getRelations(), read.getRelations());

    // An entry count beyond the bytes left is refused.
    PacketRoundTrip bad;
    // A type followed by a count of 1000 with no entries after it.
    bad.out().writeString("monster");
    bad.out().writeInt(1000);
    Fraction refused(10001, "x");
    EXPECT_FALSE(refused.fromString(&bad.in()));
}

TEST(WorldPlayersTest, PartiesOfNewPlayers)
{
    struct Case
    {
        bool server;
        bool oneParty;
        std::vector<int> parties;
    };
    // A server with one party puts every player in party 0, a server with parties gives each
    // player the party equal to its slot, and a client leaves the fraction at -1.
    const Case cases[] = {
        {true, true, {0, 0, 0}},
        {true, false, {0, 1, 2}},
        {false, false, {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        World::createWorld(c.server, 0, c.oneParty, 3);
        World* world = World::getWorld();
        std::vector<int> parties;
        for (int i = 0; i < 3; ++i)
        {
            Player* player = newPlayer(100 + i);
            world->insertPlayer(std::unique_ptr<Player>(player), i);
            parties.push_back(player->getFraction());
        }
        EXPECT_EQ(c.parties, parties) << c.server << c.oneParty;
        if (c.server && !c.oneParty)
        {
            // Every party of the player slots is taken.
            LogCapture log;
            // With parties 0 to 2 taken, a fourth player gets no party yet is still kept, in the
            // id map but in no slot.
            world->insertPlayer(std::unique_ptr<Player>(newPlayer(200)), World::NO_SLOT);
            EXPECT_TRUE(log.contains("cant open new party"));
            EXPECT_EQ(3u, world->getPlayersBySlot().size());
            EXPECT_EQ(4u, world->getPlayers().size());
            // An entry is never replaced: a taken slot or id refuses the player, who is deleted.
            std::unique_ptr<Player> stranger(newPlayer(300));
            EXPECT_FALSE(world->insertPlayer(std::move(stranger), 0));
            std::unique_ptr<Player> twin(newPlayer(100));
            EXPECT_FALSE(world->insertPlayer(std::move(twin), World::NO_SLOT));
            EXPECT_EQ(100, world->getPlayerBySlot(0)->getId());
            EXPECT_EQ(world->getPlayerBySlot(0), world->getPlayer(100));
            EXPECT_EQ(nullptr, world->getPlayer(300));
            EXPECT_TRUE(log.contains("player 300 in slot 0 refused"));

            // Taken out, a player is the caller's, out of its region and both maps.
            Player* first = world->getPlayerBySlot(0);
            // takePlayer returns ownership and clears both maps; a second call for the same
            // pointer finds nothing and returns null.
            std::unique_ptr<Player> taken = world->takePlayer(first);
            EXPECT_EQ(first, taken.get());
            EXPECT_EQ(nullptr, world->getPlayer(100));
            EXPECT_EQ(nullptr, world->getPlayerBySlot(0));
            EXPECT_EQ(nullptr, world->takePlayer(first));
        }
    }
    World::deleteWorld();
}

namespace
{
class WorldRegionsTest : public maptest::MapFixture
{
};
} // namespace

TEST_F(WorldRegionsTest, RegionDataAndRegionsMadeFromIt)
{
    World* world = World::getWorld();
    LogCapture log;
    // Without registered data createRegion fails and logs.
    EXPECT_FALSE(world->createRegion(4));
    EXPECT_TRUE(log.contains("no data for region 4"));

    for (const char* name : {"cave", "mine"})
    {
        RegionData* data = regionData(9, 16).release();
        data->m_name = name;
        data->m_music.push_back("deep.ogg");
        // Registered twice under id 4, the second data replaces the first with a log line, and the
        // stored data reports id 4 whatever regionData was given.
        world->registerRegionData(data, 4);
    }
    EXPECT_TRUE(log.contains("Duplicate region data for Region 4"));
    EXPECT_EQ("mine", world->getRegionData(4)->m_name);
    EXPECT_EQ(4, world->getRegionData(4)->m_id);
    EXPECT_EQ(4, world->getRegionId("mine"));
    EXPECT_EQ(-1, world->getRegionId("nowhere"));

    // The region takes its name, size and music from the data.
    ASSERT_TRUE(world->createRegion(4));
    Region* region = world->getRegion(4);
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(4, region->getId());
    EXPECT_EQ("mine", region->getName());
    EXPECT_EQ(16, region->getDimX());
    EXPECT_EQ(std::list<std::string>{"deep.ogg"}, region->getMusicList());
    // A region made once stays the one there is.
    EXPECT_TRUE(world->createRegion(4));
    EXPECT_EQ(region, world->getRegion(4));
}

TEST_F(WorldRegionsTest, TheStartRegionIsMadeWhenTheFirstPlayerEntersAtTheStart)
{
    World* world = World::getWorld();
    std::unique_ptr<RegionData> data = regionData(4, 16);
    data->m_name = "meadows";
    data->m_exitDirections[0] = true;
    world->registerRegionData(data.release(), 4);
    // The start position is set by region name and location name.
    world->setStartPosition("meadows", "entry_west");
    Player* hero = worldtest::newPlayer(World::newObjectId());
    world->insertPlayer(std::unique_ptr<Player>(hero), World::LOCAL_SLOT);
    world->setLocalPlayer(hero);

    // Inserting the first player at the start location makes region 4; the player is checked
    // inside it, and active, only after one update.
    EXPECT_TRUE(world->insertPlayerIntoRegion(hero, 4, "entry_west"));
    ASSERT_NE(nullptr, world->getRegion(4));
    world->update(20.0f);
    EXPECT_EQ(hero, world->getRegion(4)->getObject(hero->getId()));
    EXPECT_EQ(GameObject::STATE_ACTIVE, hero->getState());
}
