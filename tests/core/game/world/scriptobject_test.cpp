/*
 * Exercises ScriptObject through a fixture that places object 40, radius 0.5, at (10, 10) in the
 * fixture's region. Values enter through the Lua stack: a test evaluates an expression with
 * EventSystem::doString and then calls setValue, and read() pulls a key back with getValue and
 * Lua's tostring. Unknown keys land in the global Lua table scriptobjectvar under the object's id,
 * while known keys change the object itself. Further tests cover speed, bound events, removal of
 * the table entry on deletion, and how ObjectFactory copies registered type data.
 */
#include "scriptobject.h"

#include "objectfactory.h"
#include "worldtestutil.h"

using namespace worldtest;

namespace
{
class ScriptObjectTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        clearTriggers();
        m_object = new ScriptObject(40);
        m_object->setLayer(GameObject::LAYER_NORMAL);
        m_object->getShape()->m_radius = 0.5f;
        m_region->insertObject(m_object, 10.0f, 10.0f);
        // Cleared again after the insert so each test starts without triggers left by the setup.
        clearTriggers();
    }

    void TearDown() override
    {
        // Resets the factory, which TheFactoryCopiesTheTypesData fills with an altar type, before
        // the world is torn down.
        ObjectFactory::reset();
        WorldFixture::TearDown();
    }

    /// Writes the Lua value (an expression) under the key, then reads the key back as text.
    std::string writeAndRead(const std::string& key, const std::string& value)
    {
        // setValue takes its value from the top of the Lua stack, so the expression runs as a
        // return statement to leave its result there.
        EventSystem::doString(("return " + value).c_str());
        EXPECT_TRUE(m_object->setValue(key));
        return read(key);
    }

    std::string read(const std::string& key)
    {
        lua_State* L = EventSystem::getLuaState();
        int top = lua_gettop(L);
        // getValue must push exactly one value; tostring is then slid beneath it and called on it,
        // so any Lua value reads back as text, nil as "nil".
        EXPECT_EQ(1, m_object->getValue(key));
        lua_getglobal(L, "tostring");
        lua_insert(L, -2);
        lua_call(L, 1, 1);
        // Copied into a std::string before the stack is reset, since the pointer from lua_tostring
        // belongs to the value about to be popped.
        std::string text = lua_tostring(L, -1);
        // Restoring the saved top drops the result, so repeated reads do not grow the stack.
        lua_settop(L, top);
        return text;
    }

    ScriptObject* m_object = nullptr;
};
} // namespace

TEST_F(ScriptObjectTest, UnknownKeysLiveInTheScriptTable)
{
    EXPECT_EQ("nil", read("charge"));
    EXPECT_EQ("5", writeAndRead("charge", "5"));
    // The stored value is visible to scripts in the global table scriptobjectvar, indexed by the
    // object's id 40.
    EXPECT_EQ("5", luaValue("scriptobjectvar[40].charge"));
    // A text value is an expression: quotes of its own make it a text.
    EXPECT_EQ("closed", writeAndRead("door", "\"'closed'\""));
    EXPECT_EQ("SCRIPTOBJECT", m_object->getType());
    // A plain ScriptObject starts with exact picking and usable both set.
    EXPECT_EQ(WorldObject::EXACT_PICKING | WorldObject::USABLE, m_object->getInteractionFlags());
}

TEST_F(ScriptObjectTest, KeysNeverBecomeScriptText)
{
    // The key holds quotes, brackets and semicolons that would end an index and start new
    // statements if it were pasted into Lua source.
    const std::string key = "x'] = 1; hacked = true; y = scriptobjectvar[40]['";
    EXPECT_EQ("7", writeAndRead(key, "7"));
    // hacked staying nil shows none of the key ran as script; the next check finds the whole key
    // stored verbatim as one field.
    EXPECT_EQ("nil", luaValue("hacked"));
    EXPECT_EQ("7", luaValue("scriptobjectvar[40][\"x'] = 1; hacked = true; y = scriptobjectvar[40]['\"]"));
}

TEST_F(ScriptObjectTest, KnownKeysChangeTheObjectNotTheTable)
{
    struct Case
    {
        const char* key;
        const char* value;
    };
    // Each known key is applied to the object and leaves no field in scriptobjectvar[40]; the
    // object's properties are checked once after the loop.
    const Case cases[] = {
        {"state", "'inactive'"},    {"angle", "90"},     {"height", "2"},
        {"layer", "'air'"},         {"name", "'Altar'"}, {"usable", "false"},
        {"exact_picking", "false"},
    };
    for (const Case& c : cases)
    {
        EventSystem::doString((std::string("return ") + c.value).c_str());
        EXPECT_TRUE(m_object->setValue(c.key)) << c.key;
        EXPECT_EQ("nil", luaValue(std::string("scriptobjectvar[40].") + c.key)) << c.key;
    }
    EXPECT_EQ(GameObject::STATE_INACTIVE, m_object->getState());
    EXPECT_EQ(2.0f, m_object->getHeight());
    EXPECT_EQ(GameObject::LAYER_AIR, m_object->getLayer());
    EXPECT_EQ("Altar", m_object->getOwnName().getRawText());
    // usable = false and exact_picking = false together clear both flags set at creation, leaving
    // 0.
    EXPECT_EQ(0, m_object->getInteractionFlags());
}

TEST_F(ScriptObjectTest, ASpeedMovesTheObjectWithoutTheGrid)
{
    // Traced: 0.01 units per millisecond over five 100 ms updates is 5 units, taking x from 10 to
    // 15, while the grid location's column stays where it was.
    EventSystem::doString("return {0.01, 0}");
    EXPECT_TRUE(m_object->setValue("speed"));
    // Setting a speed also raises the speed bit of the network event mask.
    EXPECT_TRUE(m_object->getNetEventMask() & GameObject::NETEVENT_SPEED);
    WorldObject::GridLocation before = m_object->getGridLocation();
    for (int i = 0; i < 5; ++i)
        m_region->update(100.0f);
    EXPECT_NEAR(15.0f, m_object->getPosition().m_x, 1e-4);
    EXPECT_EQ(before.m_x, m_object->getGridLocation().m_x);
}

TEST_F(ScriptObjectTest, BoundEventsRunForTriggersNamingTheObject)
{
    EventSystem::doString("log = {}; ready = false");
    // The first event runs only while ready is true and, by its third argument, is removed after
    // it has run once; the second has no condition.
    m_object->addEvent("object_use", luaEvent("return ready", "table.insert(log, 'used by ' .. trigger.user)", true));
    m_object->addEvent("object_use", luaEvent("", "table.insert(log, 'always')"));

    for (bool ready : {false, true, true})
    {
        EventSystem::doString(ready ? "ready = true" : "ready = false");
        // reactOnUse(3) raises an object_use trigger with user 3, and the region update runs the
        // matching events in the order they were added.
        m_object->reactOnUse(3);
        m_region->update(10.0f);
    }

    // Traced: frame 1 logs always; frame 2, with ready set, logs used by 3 then always; frame 3
    // logs always alone because the one-time event is gone, as the count of 1 shows.
    EXPECT_EQ("always used by 3 always always", luaValue("table.concat(log, ' ')"));
    EXPECT_EQ(1u, m_object->getEventCount());
}

TEST_F(ScriptObjectTest, TheTableEntryGoesWithTheObject)
{
    EXPECT_EQ("table", luaValue("type(scriptobjectvar[40])"));
    // Taken out of the region first, so the fixture's region holds no pointer to the deleted
    // object.
    m_region->removeObject(m_object);
    delete m_object;
    EXPECT_EQ("nil", luaValue("scriptobjectvar[40]"));
}

TEST_F(ScriptObjectTest, TheFactoryCopiesTheTypesData)
{
    // Type data registered under the subtype altar; createObject with that subtype builds a
    // ScriptObject from it under the new id 41.
    ScriptObjectData* data = new ScriptObjectData;
    data->m_layer = GameObject::LAYER_BASE;
    data->m_shape.m_type = Shape::RECT;
    data->m_shape.m_extent = Vector(1.0f, 2.0f);
    data->m_shape.m_angle = 2.0f;
    data->m_renderInfo = "altar_glow";
    data->m_interactionFlags = WorldObject::USABLE;
    data->m_events.insert(std::make_pair("object_use", std::unique_ptr<Event>(luaEvent("", "x = 1"))));
    ObjectFactory::registerScriptObject("altar", data);

    // The object is in no region, so the unique_ptr alone deletes it.
    std::unique_ptr<WorldObject> made(ObjectFactory::createObject("SCRIPTOBJECT", "altar", 41));
    ScriptObject* altar = dynamic_cast<ScriptObject*>(made.get());
    ASSERT_NE(nullptr, altar);
    EXPECT_EQ("altar", altar->getSubtype());
    EXPECT_EQ("altar_glow", altar->getRenderInfo());
    // The shape angle of 2 in the data does not set the object's angle, which stays 0.
    EXPECT_EQ(0.0f, altar->getAngle());
    EXPECT_EQ(Vector(1.0f, 2.0f), altar->getShape()->m_extent);
    EXPECT_EQ(WorldObject::USABLE, altar->getInteractionFlags());
    // The single object_use event in the data reaches the created object.
    EXPECT_EQ(1u, altar->getEventCount());
    EXPECT_FALSE(altar->isCreature());
}
