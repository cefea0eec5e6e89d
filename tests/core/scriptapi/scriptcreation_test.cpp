/*
 * Tests the script functions that create, delete, command, flag, animate and search objects in the
 * fixture's region "testregion". SetUp keeps one script run open so the current event carries from
 * one run call to the next. It also loads the abilities walk, use and slash so commands can name
 * them, and places monster 100 at (20, 20). Each test runs Lua text, compares the first result as
 * text, and reads the game state back through accessors. regioncheck::isConsistent checks the
 * region's bookkeeping after objects are created or removed.
 */
#include "regioncheck.h"
#include "scriptapi.h"

#include "action.h"
#include "command.h"
#include "event.h"
#include "fixedobject.h"
#include "objectfactory.h"
#include "scriptapitestutil.h"
#include "scriptobject.h"
#include "trigger.h"

#include <tinyxml.h>

#include <set>

using namespace scriptapitest;
using worldtest::TestObject;

namespace
{
class ScriptCreationTest : public ScriptApiTest
{
protected:
    // keepContext must follow the base SetUp, because it needs m_region to set the run's region.
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        keepContext();
        // Only these three actions are known; a command or action naming any other, such as
        // 'dance', is ignored.
        for (const char* xml : {"<Ability type=\"walk\"/>", "<Ability type=\"use\"/>", "<Ability type=\"slash\"/>"})
        {
            TiXmlDocument doc;
            doc.Parse(xml);
            Action::loadAbility(doc.RootElement());
        }
        // An attack range of 2.5 is what a 'slash' command with no range, or a range of 0 or -1,
        // falls back to.
        m_unit = new TestUnit(100, "MONSTER");
        m_unit->getBaseAttrMod().m_attackRange = 2.5f;
        m_region->insertObject(m_unit, 20.0f, 20.0f);
    }

    // The abilities are cleared only after the base teardown has removed the world.
    void TearDown() override
    {
        ScriptApiTest::TearDown();
        Action::clearAbilityData();
    }

    // id is the text that run returned; the cast yields null when the object with that id is not a
    // ScriptObject.
    ScriptObject* scriptObject(const std::string& id)
    {
        return dynamic_cast<ScriptObject*>(m_region->getObject(std::stoi(id)));
    }

    TestUnit* m_unit = nullptr;
};

// Every call has missing or wrongly typed arguments. It must log its syntax with the error tag
// "[E]", yet still return: 0 or an empty table from the creators, nil from the rest.
TEST_F(ScriptCreationTest, WrongArgumentsLogTheUsageAndCreatorsStillAnswer)
{
    struct Case
    {
        const char* lua;
        const char* usage;
        const char* result;
    };
    // setObjectFlag and getObjectFlag log the syntax of setScriptObjectFlag and
    // getScriptObjectFlag, and the two command syntaxes begin with ":", exactly as the expected
    // text shows.
    const Case cases[] = {
        {"return createObject('tree')", "Syntax: createObject( string subtype, {float x, float y}, [angle],[height])",
         "0"},
        {"return createScriptObject('a', 'b', {'circle', {5, 5}, 1})", "Syntax: createScriptObject( string subtype",
         "0"},
        {"return #getObjectsInArea(true)",
         "Syntax: getObjectsInArea(string areaname, string objectgroup, string layer)", "0"},
        {"return deleteObject('x')", "Syntax: deleteObject( int objectID)", "nil"},
        {"return createMonsterGroup('g')",
         "Syntax: createMonsterGroup( string monstergroup, {float x, float y}[, float radius])", "nil"},
        {"return getObjectAt()", "Syntax: getObjectAt({float x, float y})", "nil"},
        {"return addUnitCommand(100)",
         "Syntax: :addUnitCommand(int unitid, string command,  [goal_unitid | "
         "{goal_x,goal_y}], [range], [flags], [float time])",
         "nil"},
        {"return setUnitAction('x', 'walk')",
         "Syntax: :setUnitAction(int unitid, string command,  [goal_unitid | {goal_x,goal_y}], [float time])", "nil"},
        {"return setObjectAnimation(100, 'wave')",
         "Syntax: setObjectAnimation(int objid, string action, float time, [bool repeat])", "nil"},
        {"return setObjectFlag(100)", "Syntax: setScriptObjectFlag(int objid, string flagname [,bool set])", "nil"},
        {"return getObjectFlag(100)", "Syntax: getScriptObjectFlag(int objid, string flagname)", "nil"},
        {"return createScriptObjectEvent(100)",
         "Syntax: createScriptObjectEvent(objectid id, string triggername [,bool once])", "nil"},
        {"return createObjectGroup({})", "Syntax: createObjectGroup( string type, {float x, float y}, [float angle])",
         "nil"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(run(c.lua), c.result) << c.lua;
        EXPECT_TRUE(log.contains(c.usage)) << c.lua << "\n" << log.text();
        EXPECT_TRUE(log.contains("[E]")) << c.lua;
    }
}

// With no region every call returns its usual empty answer and logs nothing; unit 100 survives
// deleteObject and gets no command.
TEST_F(ScriptCreationTest, WithoutARegionNothingHappensAndNothingIsLogged)
{
    LogCapture log;
    EXPECT_EQ(run("return createObject('tree', {1, 1})", nullptr), "0");
    EXPECT_EQ(run("return createScriptObject('a', 'b', {'circle', {5, 5}, 1}, nil)", nullptr), "0");
    EXPECT_EQ(run("return #getObjectsInArea({'circle', {20, 20}, 5})", nullptr), "0");
    EXPECT_EQ(run("return createMonsterGroup('g', {1, 1})", nullptr), "nil");
    run("deleteObject(100); addUnitCommand(100, 'walk', {1, 1})", nullptr);
    EXPECT_EQ(log.text(), "");
    EXPECT_NE(m_region->getObject(100), nullptr);
    EXPECT_TRUE(m_unit->getScriptCommands().empty());
}

TEST_F(ScriptCreationTest, ScriptObjectsTakeTheAreaAndLayer)
{
    struct Case
    {
        const char* layer;
        short expected;
    };
    // 'nocollision', nil and the number 3 all give layer 8; the names air, base, dead and normal
    // give 2, 1, 4 and 3.
    const Case cases[] = {{"nil", 8},    {"'nocollision'", 8}, {"'air'", 2}, {"'base'", 1},
                          {"'dead'", 4}, {"'normal'", 3},      {"3", 8}};
    for (const Case& c : cases)
    {
        // A 'rect' shape reads as {'rect', center, extent}: here the center is (4, 4) and the
        // half-sizes are 2 and 1, as the assertions check.
        std::string id = run(
            std::string("return createScriptObject('statue', 'statue_ri', {'rect', {4, 4}, {2, 1}}, ") + c.layer + ")");
        ScriptObject* object = scriptObject(id);
        ASSERT_NE(object, nullptr) << c.layer;
        EXPECT_EQ(object->getLayer(), c.expected) << c.layer;
        EXPECT_EQ(object->getSubtype(), "statue");
        EXPECT_EQ(object->getRenderInfo(), "statue_ri");
        EXPECT_EQ(object->getShape()->m_type, Shape::RECT);
        EXPECT_FLOAT_EQ(object->getShape()->m_center.m_x, 4.0f);
        EXPECT_FLOAT_EQ(object->getShape()->m_center.m_y, 4.0f);
        EXPECT_FLOAT_EQ(object->getShape()->m_extent.m_x, 2.0f);
        EXPECT_FLOAT_EQ(object->getShape()->m_extent.m_y, 1.0f);
    }
    // Names and render infos that are not text are taken as empty text.
    ScriptObject* bare = scriptObject(run("return createScriptObject(nil, {}, {'circle', {8, 8}, 1}, nil)"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getRenderInfo(), "");
    EXPECT_FLOAT_EQ(bare->getShape()->m_radius, 1.0f);
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

// (500, 500) lies outside the 64 x 64 region, so the insertion fails, the call returns 0 and the
// object count is unchanged.
TEST_F(ScriptCreationTest, AScriptObjectTheRegionRefusesIsDeleted)
{
    size_t before = m_region->getAllObjects().size();
    EXPECT_EQ(run("return createScriptObject('far', 'x', {'circle', {500, 500}, 1}, 'normal')"), "0");
    EXPECT_EQ(m_region->getAllObjects().size(), before);
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(ScriptCreationTest, DeletingMarksTheObjectAndTheRegionRemovesIt)
{
    Player* player = addPlayer(200, 30.0f, 30.0f);
    {
        LogCapture log;
        // Deleting a player only logs an error; player 200 is still present at the end of the
        // test.
        run("deleteObject(200)");
        EXPECT_TRUE(log.contains("deleteObject must not be called on a player"));
    }
    // Deleted by an event effect during the region's own update: the object leaves at the removal step.
    m_region->addEvent("cleanup", worldtest::luaEvent("", "deleteObject(100)"));
    m_region->insertTrigger(new Trigger("cleanup"));
    // Closes the test's open script run before the region's own update runs the trigger's event.
    m_run.reset();
    // The first update fires the event, which only marks object 100 as destroyed; it stays in the
    // region until the next update's removal step.
    m_region->update(10.0f);
    ASSERT_NE(m_region->getObject(100), nullptr);
    EXPECT_TRUE(m_region->getObject(100)->isDestroyed());
    m_region->update(10.0f);
    EXPECT_EQ(m_region->getObject(100), nullptr);
    EXPECT_EQ(m_region->getObject(200), player);
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(ScriptCreationTest, UnitCommandsTakeGoalRangeFlagsAndTime)
{
    struct Case
    {
        const char* args;
        const char* type;
        float goalX, goalY;
        int goalObject;
        float range;
        int flags;
        float time;
    };
    // Defaults: goal (0, 0) with object 0, time 50000, range 2.5 for slash, 0.5 for walk and 1.0
    // for use. A number goal is an object id, and the goal position is then the unit's own (20,
    // 20). Ranges 0 and -1 fall back to the default, while 6 is kept. Flags 'secondary' give 2 and
    // 'secondary repeat' give 3.
    const Case cases[] = {
        {"'slash'", "slash", 0, 0, 0, 2.5f, 0, 50000},
        {"'slash', 7", "slash", 20, 20, 7, 2.5f, 0, 50000},
        {"'slash', {3, 4}, 0", "slash", 3, 4, 0, 2.5f, 0, 50000},
        {"'slash', {3, 4}, 6, 'secondary'", "slash", 3, 4, 0, 6, 2, 50000},
        {"'slash', nil, -1, 'secondary repeat', 900", "slash", 0, 0, 0, 2.5f, 3, 900},
        {"'walk', {5, 5}", "walk", 5, 5, 0, 0.5f, 0, 50000},
        {"'use', 100", "use", 20, 20, 100, 1.0f, 0, 50000},
    };
    for (const Case& c : cases)
    {
        m_unit->getScriptCommands().clear();
        run(std::string("addUnitCommand(100, ") + c.args + ")");
        ASSERT_EQ(m_unit->getScriptCommands().size(), 1u) << c.args;
        const Command& command = m_unit->getScriptCommands().front().first;
        EXPECT_EQ(command.m_type, c.type) << c.args;
        EXPECT_FLOAT_EQ(command.m_goalX, c.goalX) << c.args;
        EXPECT_FLOAT_EQ(command.m_goalY, c.goalY) << c.args;
        EXPECT_EQ(command.m_goalObjectId, c.goalObject) << c.args;
        EXPECT_FLOAT_EQ(command.m_range, c.range) << c.args;
        EXPECT_EQ(command.m_flags, c.flags) << c.args;
        EXPECT_FLOAT_EQ(m_unit->getScriptCommands().front().second, c.time) << c.args;
    }
    // Unknown actions, ids of no creature and no object at all change nothing.
    m_unit->getScriptCommands().clear();
    // Object 300 is a fixed object, not a creature, so its walk command is dropped like the one
    // for the missing id 999.
    TestObject* rock = new TestObject(300, "FIXED_OBJECT");
    m_region->insertObject(rock, 40.0f, 40.0f);
    run("addUnitCommand(100, 'dance'); addUnitCommand(300, 'walk'); addUnitCommand(999, 'walk')");
    EXPECT_TRUE(m_unit->getScriptCommands().empty());
}

TEST_F(ScriptCreationTest, UnitActionsReplaceTheCurrentAction)
{
    // An object goal of 7 leaves the goal position at the unit's (20, 20), and the action's
    // elapsed time restarts at 0. The net event mask, cleared when the unit was built, is set
    // again.
    run("setUnitAction(100, 'slash', 7, 300)");
    EXPECT_EQ(m_unit->getAction().m_type, "slash");
    EXPECT_EQ(m_unit->getAction().m_goalObjectId, 7);
    EXPECT_FLOAT_EQ(m_unit->getAction().m_goalX, 20.0f);
    EXPECT_FLOAT_EQ(m_unit->getAction().m_time, 300.0f);
    EXPECT_FLOAT_EQ(m_unit->getAction().m_elapsedTime, 0.0f);
    EXPECT_NE(m_unit->getNetEventMask(), 0);

    run("setUnitAction(100, 'walk', {2, 3})");
    EXPECT_EQ(m_unit->getAction().m_type, "walk");
    EXPECT_EQ(m_unit->getAction().m_goalObjectId, 0);
    EXPECT_FLOAT_EQ(m_unit->getAction().m_goalY, 3.0f);
    // With no time given the action lasts 1000.
    EXPECT_FLOAT_EQ(m_unit->getAction().m_time, 1000.0f);

    // An unknown action leaves the current walk in place.
    run("setUnitAction(100, 'dance')");
    EXPECT_EQ(m_unit->getAction().m_type, "walk");
}

TEST_F(ScriptCreationTest, FlagsAreSetByDefaultAndClearedOnlyByFalse)
{
    // With no third argument the flag is set; 0 still sets it, because only false clears it, and
    // an unknown object gives nil.
    run("setObjectFlag(100, 'glow')");
    EXPECT_EQ(run("return getObjectFlag(100, 'glow')"), "true");
    run("setScriptObjectFlag(100, 'glow', 0)");
    EXPECT_EQ(run("return getScriptObjectFlag(100, 'glow')"), "true");
    run("setScriptObjectFlag(100, 'glow', false)");
    EXPECT_EQ(run("return getScriptObjectFlag(100, 'glow')"), "false");
    EXPECT_EQ(run("return getScriptObjectFlag(999, 'glow')"), "nil");
}

TEST_F(ScriptCreationTest, ScriptObjectEventsBindOnlyToScriptObjects)
{
    std::string id = run("return createScriptObject('altar', 'x', {'circle', {10, 10}, 1}, nil)");
    // The new event becomes the current one, so addEffect in the same text attaches to it; true as
    // the third argument makes it fire once.
    run("createScriptObjectEvent(" + id + ", 'touch', true); addEffect('touched = 1')");
    ScriptObject* altar = scriptObject(id);
    ASSERT_NE(altar, nullptr);
    EXPECT_EQ(altar->getEventCount(), 1u);
    Event* current = EventSystem::getEvent();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->getOnce());

    // A monster gets no event; the current event stays the altar's.
    run("createScriptObjectEvent(100, 'touch')");
    EXPECT_EQ(EventSystem::getEvent(), current);
    // 1 is not true, so this event is not a once-only event, and it becomes the current one.
    run("createScriptObjectEvent(" + id + ", 'touch', 1)");
    EXPECT_EQ(altar->getEventCount(), 2u);
    EXPECT_FALSE(EventSystem::getEvent()->getOnce());
}

TEST_F(ScriptCreationTest, AreaSearchesFollowGroupAndLayerNames)
{
    // Player 200, air bird 301 and dead corpse 302 all lie within 2 units of monster 100 at (20,
    // 20).
    addPlayer(200, 22.0f, 20.0f);
    TestObject* bird = new TestObject(301, "MONSTER", 0.5f, GameObject::LAYER_AIR);
    m_region->insertObject(bird, 20.0f, 22.0f);
    TestObject* corpse = new TestObject(302, "MONSTER", 0.5f, GameObject::LAYER_DEAD);
    m_region->insertObject(corpse, 18.0f, 20.0f);
    struct Case
    {
        const char* args;
        std::set<int> ids;
    };
    // By default the search leaves out the dead layer. 'player' gives only 200, 'players' gives
    // all three live objects, and 'monster' gives both monsters. 'base' leaves out the air bird,
    // and 'dead' gives only the corpse.
    const Case cases[] = {
        {"{'circle', {20, 20}, 5}", {100, 200, 301}},
        {"{'circle', {20, 20}, 5}, 'player'", {200}},
        {"{'circle', {20, 20}, 5}, 'players'", {100, 200, 301}},
        {"{'circle', {20, 20}, 5}, 'monster'", {100, 301}},
        {"{'circle', {20, 20}, 5}, 'creature', 'air'", {100, 200, 301}},
        {"{'circle', {20, 20}, 5}, nil, 'base'", {100, 200}},
        {"{'circle', {20, 20}, 5}, nil, 'dead'", {302}},
        {"{'circle', {0, 0}, 1}", {}},
    };
    for (const Case& c : cases)
    {
        std::string lua = std::string("local t = getObjectsInArea(") + c.args +
                          ") local s = '' for i, id in ipairs(t) do s = s .. id .. ',' end return s";
        std::string listed = run(lua);
        std::set<int> ids;
        // Splits the "id,id," text at each comma; an empty result gives an empty set.
        for (size_t at = 0; at < listed.size();)
        {
            size_t comma = listed.find(',', at);
            ids.insert(std::stoi(listed.substr(at, comma - at)));
            at = comma + 1;
        }
        EXPECT_EQ(ids, c.ids) << c.args;
    }
    // Named areas and locations of the region stand for tables.
    m_region->addArea("pit", worldtest::circle(22.0f, 20.0f, 0.6f));
    m_region->addLocation("well", Vector(20.0f, 20.0f));
    EXPECT_EQ(run("local t = getObjectsInArea('pit') return #t .. ':' .. t[1]"), "1:200");
    EXPECT_EQ(run("return getObjectAt('well')"), "100");
    EXPECT_EQ(run("return getObjectAt({20, 20})"), "100");
    EXPECT_EQ(run("return getObjectAt({60, 60})"), "nil");
}

TEST_F(ScriptCreationTest, AnimationsRepeatOnlyForTrueOrTheTextTrue)
{
    // Only the boolean true or the text 'true' turns on repeat, so 'yes' does not; the third
    // argument is the duration.
    run("setObjectAnimation(100, 'wave', 500, 'yes')");
    EXPECT_EQ(m_unit->getAnimationName(), "wave");
    EXPECT_FALSE(m_unit->getAnimationRepeat());
    run("setObjectAnimation(100, 'bow', 300, 'true')");
    EXPECT_TRUE(m_unit->getAnimationRepeat());
    run("setObjectAnimation(100, 'nod', 200)");
    EXPECT_FALSE(m_unit->getAnimationRepeat());
    EXPECT_FLOAT_EQ(m_unit->getAnimationDuration(), 200.0f);
}
TEST_F(ScriptCreationTest, CreatedObjectsTakeAngleHeightAndTheirUsualState)
{
    // Registers "stone" as a fixed object type with a circle of radius 1, so createObject can
    // build it.
    FixedObjectData* stone = new FixedObjectData;
    stone->m_shape.m_type = Shape::CIRCLE;
    stone->m_shape.m_radius = 1.0f;
    ObjectFactory::registerFixedObject("stone", stone);
    m_region->getEnvironments()[1.0f] = "meadow";

    std::string id = run("return createObject('stone', {40, 40}, 180, 2.5)");
    WorldObject* object = m_region->getObject(std::stoi(id));
    ASSERT_NE(object, nullptr);
    // The angle is given in degrees, so 180 becomes about pi radians; a created object starts
    // inactive at the given position.
    EXPECT_FLOAT_EQ(object->getAngle(), 3.14159f);
    EXPECT_FLOAT_EQ(object->getHeight(), 2.5f);
    EXPECT_EQ(object->getState(), GameObject::STATE_INACTIVE);
    EXPECT_FLOAT_EQ(object->getPosition().m_x, 40.0f);

    EXPECT_NE(run("return createObject('stone', {50, 50})"), "0");
    // An unknown subtype gives 0, and an unknown monster group gives an empty table.
    EXPECT_EQ(run("return createObject('unknown_thing', {50, 50})"), "0");
    EXPECT_EQ(run("return #createMonsterGroup('nobody', {20, 20})"), "0");
}
} // namespace
