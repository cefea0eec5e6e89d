/*
 * Checks the script functions that read, move, place and test objects, projectiles and damage or
 * attribute records. Each test seeds the fixture's region with test objects, locations, areas or
 * projectile kinds, runs Lua through run or value, then compares region state, the captured log
 * and Lua globals. A table pairs each wrongly called function with the name and syntax line it
 * must log and the value it returns. Many tests repeat a call with nullptr as the region to pin
 * down what happens when the script has no current region. Two helpers read the timed-event
 * trigger names and the counter at their front.
 */
#include "attributes.h"
#include "regioncheck.h"
#include "scriptapitestutil.h"

#include <cstdlib>

using namespace scriptapitest;
using worldtest::TestObject;

namespace
{
// Each entry holds the bad call, the function name expected in the log, the logged syntax line and
// the returned value. Aliases log under the function they share: get under getObjectValue, set
// under setObjectValue, objectIsInArea under unitIsInArea. The area checks return false rather
// than nil.
const UsageCase OBJECT_USAGE[] = {
    {"timedExecute('x')", "timedExecute", "Syntax: timedExecute( string luacode, float time, [string regionname])",
     "nil"},
    {"getObjectValue('a', 'b')", "getObjectValue", "Syntax: getObjectValue( int id, string valname)", "nil"},
    {"get(1)", "getObjectValue", "Syntax: getObjectValue( int id, string valname)", "nil"},
    {"set(1, 'height')", "setObjectValue", "Syntax: setObjectValue( int id, string valname, value)", "nil"},
    {"moveObject(1)", "moveObject", "Syntax: moveObject(int objectid, Vector pos [,bool collision_check])", "nil"},
    {"objectIsInRegion('x')", "objectIsInRegion", "Syntax: objectIsInRegion( int id)", "nil"},
    {"getDamageValue()", "getDamageValue", "Syntax: getDamageValue(string valname)", "nil"},
    {"setDamageValue('attack')", "setDamageValue", "Syntax: setDamageValue(string valname, value)", "nil"},
    {"getBaseModValue({})", "getBaseModValue", "Syntax: getBaseModValue(string valname)", "nil"},
    {"setBaseModValue('armor')", "setBaseModValue", "Syntax: setBaseModValue(string valname, value)", "nil"},
    {"getDynModValue(nil)", "getDynModValue", "Syntax: getDynModValue(string valname)", "nil"},
    {"setDynModValue({}, 1)", "setDynModValue", "Syntax: setDynModValue(string valname, value)", "nil"},
    {"createProjectile('arrow')", "createProjectile",
     "Syntax: createProjectile( string type, {startx, starty}, [{goalx, goaly}] , [speed], [dist])", "nil"},
    {"unitIsInArea(1, {'circle', {0, 0}, 5})", "unitIsInArea", "Syntax: unitIsInArea( int unitid, string areaname)",
     "false"},
    {"objectIsInArea('a', 'zone')", "unitIsInArea", "Syntax: unitIsInArea( int unitid, string areaname)", "false"},
    {"pointIsInArea(true, 'zone')", "pointIsInArea", "Syntax: pointIsInArea( {float x, float y}, string areaname)",
     "false"},
    {"setObjectNameRef('boss')", "setObjectNameRef", "Syntax: setObjectNameRef(int id, string name)", "nil"},
    {"getObjectByNameRef({})", "getObjectByNameRef", "Syntax: getObjectByNameRef(string name)", "nil"},
};

/// The trigger names of the region's timed events, in queue order.
std::vector<std::string> timedTriggers(Region* region)
{
    std::vector<std::string> names;
    // entry.second is the queued event, and its type is the trigger name that timedExecute
    // generated.
    for (const auto& entry : region->getTimedEvents())
        names.push_back(entry.second->getType());
    return names;
}

// std::atoi reads leading digits and stops at the first other character, so "12_event" gives 12,
// and a name that starts with no digit gives 0.
int counterOf(const std::string& name)
{
    return std::atoi(name.c_str());
}
} // namespace

TEST_F(ScriptApiTest, ObjectFunctionsLogTheirUsageOnWrongArguments)
{
    for (const UsageCase& c : OBJECT_USAGE)
        expectUsage(c);
}

// Every call here is checked against one region's timed queue, so the counter taken by each
// accepted call can be compared directly.
TEST_F(ScriptApiTest, TimedExecuteNamesItsTriggersByACounterAndRunsTheCodeOnce)
{
    addOtherRegion();
    {
        LogCapture log;
        // Runs with no current region; the captured log must hold the missing-region message for
        // this batch.
        run("timedExecute('done = (done or 0) + 1', 100)"
            "timedExecute('x = 1', 10, 'nowhere')"
            "timedExecute('y = 1', 10)",
            nullptr);
        EXPECT_TRUE(log.contains("region for timedExecute does not exist")) << log.text();
    }
    // Without a region only a region name gives the code a place.
    run("timedExecute('elsewhere = getRegion()', 50, 'other')", nullptr);
    run("timedExecute('done = (done or 0) + 1', 100)"
        "timedExecute('x = 1', 10, 'nowhere')"
        "timedExecute('y = 2', 300)");

    // Only the two calls with a usable region remain: counter n for 'done' at 100 and n+1 for 'y'
    // at 300. The call for "other" holds n-1.
    std::vector<std::string> names = timedTriggers(m_region);
    ASSERT_EQ(names.size(), 2u);
    // The part from the first underscore on must be "_event", so only the leading counter differs
    // between names.
    EXPECT_EQ(names[0].substr(names[0].find('_')), "_event");
    // The refused call took no number; the call for "other" took the one before.
    EXPECT_EQ(counterOf(names[1]), counterOf(names[0]) + 1);
    std::vector<std::string> other = timedTriggers(World::getWorld()->getRegion(2));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(counterOf(other[0]), counterOf(names[0]) - 1);
    auto event = m_region->getEvents().find(names[0]);
    ASSERT_NE(event, m_region->getEvents().end());
    EXPECT_TRUE(event->second.m_event->getOnce());

    // Four updates of 100 add up to 400, which passes both the 100 and the 300 deadlines. done
    // stays 1 and the event is gone from the region, which shows that the one-shot event ran once.
    for (int i = 0; i < 4; ++i)
        m_region->update(100.0f);
    EXPECT_EQ(worldtest::luaValue("done"), "1");
    EXPECT_EQ(worldtest::luaValue("y"), "2");
    EXPECT_EQ(m_region->getEvents().count(names[0]), 0u);
    // Two updates of 100 pass the deadline of 50. elsewhere reads "other", so the code ran in the
    // region it was scheduled for.
    for (int i = 0; i < 2; ++i)
        World::getWorld()->getRegion(2)->update(100.0f);
    EXPECT_EQ(worldtest::luaValue("elsewhere"), "other");
}

// After timedExecute returns, the event it created is still the current event, and it keeps the
// domain pushed before the run even though the domain is popped afterwards.
TEST_F(ScriptApiTest, TimedExecuteLeavesItsEventCurrentWithTheDomainOfTheCall)
{
    EventSystem::pushGettextDomain("questdomain");
    run("timedExecute('x = 1', 100) probe()");
    EventSystem::popGettextDomain();
    ASSERT_NE(probe().event, nullptr);
    std::vector<std::string> names = timedTriggers(m_region);
    ASSERT_EQ(names.size(), 1u);
    auto event = m_region->getEvents().find(names[0]);
    ASSERT_NE(event, m_region->getEvents().end());
    // probe() ran after timedExecute in the same script, so the event it recorded is the very one
    // stored in the region's events.
    EXPECT_EQ(event->second.m_event.get(), probe().event);
    EXPECT_EQ(probe().event->getGettextDomain(), "questdomain");
}

TEST_F(ScriptApiTest, ObjectValuesAreReadAndWrittenInTheRegionAndOnPlayersAnywhere)
{
    add(new TestObject(5, "FIXED_OBJECT"), 10, 10);
    EXPECT_EQ(value("get(5, 'subtype')"), "test");
    EXPECT_EQ(value("getObjectValue(5, 'position')[1]"), "10");
    // Success returns one value: what the stack holds below the taken value.
    EXPECT_EQ(value("set(5, 'height', 3)"), "height");
    EXPECT_FLOAT_EQ(m_region->getObject(5)->getHeight(), 3.0f);
    // An unknown value name writes nothing and yields nil instead of the name.
    EXPECT_EQ(value("setObjectValue(5, 'nosuchvalue', 3)"), "nil");

    {
        LogCapture log;
        EXPECT_EQ(value("get(99, 'subtype')"), "nil");
        EXPECT_EQ(value("set(99, 'height', 1)"), "nil");
        EXPECT_TRUE(log.contains("getObjectValue: Object doesnt exist 99")) << log.text();
        EXPECT_TRUE(log.contains("setObjectValue: Object doesnt exist")) << log.text();
    }

    // A player in another region, and a script with no region at all.
    Region* other = addOtherRegion();
    Player* player = worldtest::newPlayer(7);
    ASSERT_TRUE(World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), World::LOCAL_SLOT));
    ASSERT_TRUE(other->insertObject(player, 20, 30));
    EXPECT_EQ(value("get(7, 'region')"), "other");
    // With no region, the player is still found by id because it is held by the world; get and set
    // both reach it.
    EXPECT_EQ(value("get(7, 'position')[2]", nullptr), "30");
    EXPECT_EQ(value("set(7, 'angle', 90)", nullptr), "angle");
    // 90 is stored as radians, so the angle is about pi/2.
    EXPECT_NEAR(player->getAngle(), 3.14159f / 2, 1e-4f);
}

TEST_F(ScriptApiTest, MoveObjectSearchesAFreePlaceUnlessTheCheckIsFalse)
{
    struct Case
    {
        const char* third;
        bool exact;
    };
    // Only a literal false places the mover exactly; nil, 0 and true all count as asking for a
    // free-place search.
    const Case cases[] = {{"false", true}, {"nil", false}, {"0", false}, {"true", false}};
    for (const Case& c : cases)
    {
        // Rebuilding the fixture gives every case fresh objects 3 and 4 and an empty region.
        WorldFixture::TearDown();
        WorldFixture::SetUp();
        add(new TestObject(3, "FIXED_OBJECT", 1.0f), 20, 20);
        TestObject* mover = add(new TestObject(4, "MONSTER", 0.5f), 5, 5);
        // Clearing the mask lets the later check prove that moveObject itself raised
        // NETEVENT_SHAPE.
        mover->clearNetEventMask();
        run(std::string("moveObject(4, {20, 20}, ") + c.third + ")");
        Vector at = mover->getPosition();
        if (c.exact)
        {
            EXPECT_EQ(at, Vector(20, 20)) << c.third;
        }
        else
        {
            // The blocker has radius 1 and the mover radius 0.5, so a free place lies at least 1.5
            // from (20, 20); the upper bound of 3 keeps the found place near the target.
            EXPECT_GE((at - Vector(20, 20)).getLength(), 1.5f) << c.third;
            EXPECT_LT((at - Vector(20, 20)).getLength(), 3.0f) << c.third;
        }
        EXPECT_NE(mover->getNetEventMask() & GameObject::NETEVENT_SHAPE, 0) << c.third;
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    }
    // A location name is a position; an unknown object or no region moves nothing.
    m_region->addLocation("gate", Vector(40, 40));
    // moveObject(99, ...) must change nothing and must not stop the script, so the earlier move to
    // 'gate' is still checked.
    run("moveObject(4, 'gate', false) moveObject(99, {1, 1})");
    EXPECT_EQ(m_region->getObject(4)->getPosition(), Vector(40, 40));
    run("moveObject(4, {1, 1}, false)", nullptr);
    EXPECT_EQ(m_region->getObject(4)->getPosition(), Vector(40, 40));
}

TEST_F(ScriptApiTest, ObjectIsInRegionAndNameReferences)
{
    add(new TestObject(5, "FIXED_OBJECT"), 10, 10);
    EXPECT_EQ(value("objectIsInRegion(5)"), "true");
    EXPECT_EQ(value("objectIsInRegion(6)"), "false");
    // Without a region the check returns nil, not false.
    EXPECT_EQ(value("objectIsInRegion(5)", nullptr), "nil");

    run("setObjectNameRef(5, 'boss')");
    EXPECT_EQ(value("getObjectByNameRef('boss')"), "5");
    EXPECT_EQ(m_region->getIdByNameRef("boss"), 5);
    EXPECT_EQ(value("getObjectByNameRef('boss')", nullptr), "nil");
    run("setObjectNameRef(6, 'other')", nullptr);
    // Id 6 does not exist and there is no region, so 'other' must resolve the same way as a name
    // that was never set. This avoids relying on the value that stands for "not found".
    EXPECT_EQ(m_region->getIdByNameRef("other"), m_region->getIdByNameRef("never set"));
}

TEST_F(ScriptApiTest, ProjectilesFlyFromStartToGoalWithTheScriptsSpeed)
{
    // Registers the 'arrow' kind with a speed of 1000.
    worldtest::registerProjectileKind("arrow", "", 1000.0f);
    struct Case
    {
        const char* args;
        Vector position;
        Vector speed;
    };
    // The first case yields a speed of 0.01 along the unit direction. Equal start and goal give
    // zero speed. A dist of 2 moves the start point 2 units toward the goal, giving (10, 12). The
    // goal (13, 14) gives the direction (0.6, 0.8) and so (0.006, 0.008); non-number speed and
    // dist fall back to the defaults.
    const Case cases[] = {
        {"{10, 10}, {20, 10}", Vector(10, 10), Vector(0.01f, 0)},
        {"{10, 10}, {10, 10}", Vector(10, 10), Vector(0, 0)},
        {"{10, 10}, {10, 20}, 5000, 2", Vector(10, 12), Vector(0, 0.005f)},
        {"{10, 10}, {13, 14}, 'fast', 'far'", Vector(10, 10), Vector(0.006f, 0.008f)},
    };
    for (const Case& c : cases)
    {
        run(std::string("createProjectile('arrow', ") + c.args + ") probe()");
        ASSERT_EQ(m_region->getProjectiles().size(), 1u) << c.args;
        Projectile* projectile = m_region->getProjectiles().begin()->second.get();
        EXPECT_NEAR(projectile->getPosition().m_x, c.position.m_x, 1e-5f) << c.args;
        EXPECT_NEAR(projectile->getPosition().m_y, c.position.m_y, 1e-5f) << c.args;
        EXPECT_NEAR(projectile->getSpeed().m_x, c.speed.m_x, 1e-7f) << c.args;
        EXPECT_NEAR(projectile->getSpeed().m_y, c.speed.m_y, 1e-7f) << c.args;
        // The new projectile's damage becomes the current damage record seen by probe().
        EXPECT_EQ(probe().damage, projectile->getDamage()) << c.args;
        // Deleting the projectile keeps exactly one projectile in the region for the next case.
        m_region->deleteProjectile(projectile->getId());
    }
}

TEST_F(ScriptApiTest, ANewProjectilesDamageIsFilledByTheScript)
{
    worldtest::registerProjectileKind("arrow", "", 1000.0f);
    // setDamageValue after createProjectile writes into the new projectile's damage. A {min, max}
    // table fills both bounds for fire.
    run("createProjectile('arrow', {5, 5}, {6, 5}) setDamageValue('fire_dmg', {3, 7}) "
        "setDamageValue('attack', 40)");
    ASSERT_EQ(m_region->getProjectiles().size(), 1u);
    const Damage* damage = m_region->getProjectiles().begin()->second->getDamage();
    EXPECT_FLOAT_EQ(damage->m_minDamage[DAMAGE_FIRE], 3.0f);
    EXPECT_FLOAT_EQ(damage->m_maxDamage[DAMAGE_FIRE], 7.0f);
    EXPECT_FLOAT_EQ(damage->m_attack, 40.0f);

    LogCapture log;
    // An unknown kind logs an error and leaves no current damage record. The run without a region
    // creates nothing, so the count stays at 1.
    run("createProjectile('nosuchkind', {5, 5}) probe()");
    run("createProjectile('arrow', {5, 5})", nullptr);
    EXPECT_TRUE(log.contains("could not create projectile with type nosuchkind")) << log.text();
    EXPECT_EQ(probe().damage, nullptr);
    EXPECT_EQ(m_region->getProjectiles().size(), 1u);
}

TEST_F(ScriptApiTest, RecordValuesGoToTheCurrentRecordsOnly)
{
    Damage damage;
    BaseAttributesMod baseMod;
    DynAttributesMod dynMod;
    struct Case
    {
        const char* set;
        const char* get;
        const char* expected;
    };
    const Case cases[] = {
        {"setDamageValue('phys_mult', 2.5)", "getDamageValue('phys_mult')", "2.5"},
        {"setDamageValue('nosuchkey', 1)", "getDamageValue('nosuchkey')", "nil"},
        {"setBaseModValue('strength', 12)", "getBaseModValue('strength')", "12"},
        {"setBaseModValue('power', 12)", "getBaseModValue('power')", "0"},
        {"setDynModValue('health', -30)", "getDynModValue('health')", "-30"},
        {"setDynModValue('nosuchkey', 1)", "getDynModValue('nosuchkey')", "nil"},
    };
    for (const Case& c : cases)
    {
        // The records are set again for every case, inside a fresh ScriptRun, so each call sees
        // all three records.
        EventSystem::setDamage(&damage);
        EventSystem::setBaseMod(&baseMod);
        EventSystem::setDynMod(&dynMod);
        EventSystem::ScriptRun scriptRun;
        EventSystem::setRegion(m_region);
        EventSystem::doString(c.set);
        // The parentheses make the get call a single expression for luaValue.
        EXPECT_EQ(worldtest::luaValue(std::string("(") + c.get + ")"), c.expected) << c.set;
    }
    EXPECT_FLOAT_EQ(damage.m_multiplier[DAMAGE_PHYSICAL], 2.5f);
    EXPECT_EQ(baseMod.m_dstrength, 12);
    // 'power' reads back 0 and leaves m_dpower at 0, so setting it changed nothing.
    EXPECT_EQ(baseMod.m_dpower, 0);
    EXPECT_FLOAT_EQ(dynMod.m_dhealth, -30.0f);

    // Without records nothing is read and nothing fails.
    LogCapture log;
    EXPECT_EQ(value("getDamageValue('attack')"), "nil");
    EXPECT_EQ(value("getBaseModValue('armor')"), "nil");
    EXPECT_EQ(value("getDynModValue('health')"), "nil");
    run("setDamageValue('attack', 1) setBaseModValue('armor', 1) setDynModValue('health', 1)");
    EXPECT_EQ(log.text(), "");
}

TEST_F(ScriptApiTest, AreasAreTestedAgainstObjectsAndPoints)
{
    // Object 5 at (12, 10) lies inside the circle of radius 3 around (10, 10); object 6 at (30,
    // 30) lies outside.
    add(new TestObject(5, "FIXED_OBJECT", 0.5f), 12, 10);
    add(new TestObject(6, "FIXED_OBJECT", 0.5f), 30, 30);
    m_region->addArea("zone", worldtest::circle(10, 10, 3));
    m_region->addLocation("inside", Vector(11, 11));
    struct Case
    {
        const char* call;
        const char* result;
        const char* logged;
    };
    // An area may be a region area name or an inline circle or rect table. An unknown shape logs
    // and returns false. A number is neither a name nor a table and returns false without logging.
    const Case cases[] = {
        {"unitIsInArea(5, 'zone')", "true", ""},
        {"objectIsInArea(6, 'zone')", "false", ""},
        {"unitIsInArea(99, 'zone')", "false", "unitIsInArea: Unit does not exist"},
        {"pointIsInArea({11, 10}, 'zone')", "true", ""},
        {"pointIsInArea('inside', 'zone')", "true", ""},
        {"pointIsInArea({20, 10}, 'zone')", "false", ""},
        {"pointIsInArea({1, 1}, {'circle', {0, 0}, 5})", "true", ""},
        {"pointIsInArea({1, 1}, {'rect', {0, 0}, {2, 2}})", "true", ""},
        {"pointIsInArea({1, 1}, {'square', {0, 0}, 5})", "false",
         "getArea: ungueltige Typ fuer Area (muss circle oder rect sein)"},
        {"pointIsInArea({1, 1}, 5)", "false", ""},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(value(c.call), c.result) << c.call;
        // An empty expected message means the call must leave the log empty.
        if (*c.logged != '\0')
            EXPECT_TRUE(log.contains(c.logged)) << c.call << "\n" << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.call;
    }
    // Without a region the named area cannot be found, so both checks return false.
    EXPECT_EQ(value("unitIsInArea(5, 'zone')", nullptr), "false");
    EXPECT_EQ(value("pointIsInArea({11, 10}, 'zone')", nullptr), "false");
}
