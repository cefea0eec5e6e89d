/*
 * Tests GameObject: record round trips of shape, layer and state, the byte layout of records and
 * net events, reads that run short, facing set by speed, id assignment, and the Lua accessors
 * getValue and setValue. readBack rebuilds an object from the record head and fromString. The
 * GameObjectScriptTest helpers check the Lua stack around every accessor call, so a value pushed
 * or popped too often fails the test. Net event bits choose which parts are written, in bit order
 * with the height last.
 */
#include "gameobject.h"

#include "netevent.h"
#include "stdstreamconv.h"
#include "worldtestutil.h"

#include <lua.hpp>

#include <cmath>
#include <sstream>

using namespace worldtest;

namespace
{
// The caller owns and deletes the returned object; type and subtype come from the head and are set
// before the rest is read.
GameObject* readBack(GameObject& written, CharConv& in)
{
    RecordHead head = readHead(in);
    GameObject* object = new GameObject(head.m_id);
    object->setType(head.m_type);
    object->setSubtype(head.m_subtype);
    object->fromString(&in);
    EXPECT_EQ(written.getId(), head.m_id);
    return object;
}
} // namespace

TEST(GameObjectTest, RecordRoundTripsShapeLayerAndState)
{
    struct Case
    {
        const char* name;
        Shape::ShapeType type;
        short layer;
        int state;
    };
    // The cases cover both shape kinds; only the field used by each shape is compared below.
    const Case cases[] = {
        {"circle", Shape::CIRCLE, GameObject::LAYER_NORMAL, GameObject::STATE_ACTIVE},
        {"rectangle", Shape::RECT, GameObject::LAYER_AIR, GameObject::STATE_STATIC},
        {"spawnpoint layer", Shape::CIRCLE, GameObject::LAYER_SPAWNPOINT, GameObject::STATE_DEAD},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject object(42);
        object.setType("FIXED_OBJECT");
        object.setSubtype("barrel");
        object.setPosition(12.5f, 3.25f);
        object.setHeight(1.5f);
        object.setLayer(c.layer);
        object.setState(c.state);
        object.setAngle(0.75f);
        object.getShape()->m_type = c.type;
        object.getShape()->m_radius = 2.0f;
        object.getShape()->m_extent = Vector(3.0f, 1.0f);

        std::stringstream text;
        StdStreamConv out(&text);
        object.toString(&out);
        StdStreamConv in(&text);
        GameObject* copy = readBack(object, in);
        EXPECT_FALSE(in.failed());
        EXPECT_EQ("FIXED_OBJECT", copy->getType());
        EXPECT_EQ("barrel", copy->getSubtype());
        EXPECT_EQ(object.getPosition(), copy->getPosition());
        EXPECT_EQ(1.5f, copy->getHeight());
        EXPECT_EQ(c.layer, copy->getLayer());
        EXPECT_EQ(c.state, copy->getState());
        EXPECT_EQ(0.75f, copy->getAngle());
        EXPECT_EQ(c.type, copy->getShape()->m_type);
        if (c.type == Shape::RECT)
            EXPECT_EQ(Vector(3.0f, 1.0f), copy->getShape()->m_extent);
        else
            EXPECT_EQ(2.0f, copy->getShape()->m_radius);
        delete copy;
    }
}

TEST(GameObjectTest, CircleRecordWritesRadiusTwiceAndKeepsExtentsWhenRead)
{
    GameObject object(7);
    object.getShape()->m_radius = 1.25f;
    PacketRoundTrip packet;
    object.toString(&packet.out());
    std::vector<unsigned char> bytes = packet.payload();
    // type "", subtype "", id, x, y, height, shape type, then the two extents.
    std::vector<unsigned char> extents(bytes.begin() + 25, bytes.begin() + 33);
    EXPECT_EQ(Bytes().floatValue(1.25f).floatValue(1.25f).get(), extents);

    ZEPHNetworkPacket& in = packet.in();
    GameObject target(readHead(in).m_id);
    // Preset extents show that reading a circle record takes only the radius and leaves the
    // extents alone.
    target.getShape()->m_extent = Vector(5.0f, 6.0f);
    target.fromString(&in);
    EXPECT_EQ(1.25f, target.getShape()->m_radius);
    EXPECT_EQ(Vector(5.0f, 6.0f), target.getShape()->m_extent);
}

TEST(GameObjectTest, ShortRecordLeavesTheObjectUnchanged)
{
    GameObject object(3);
    object.setPosition(1.0f, 2.0f);
    PacketRoundTrip packet;
    object.toString(&packet.out());
    // Everything up to and including x, then the record ends.
    ZEPHNetworkPacket& in = packet.in(4 + 4 + 4 + 4);
    readHead(in);
    GameObject target(9);
    target.setPosition(5.0f, 5.0f);
    target.fromString(&in);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(Vector(5.0f, 5.0f), target.getPosition());
}

TEST(GameObjectTest, NetEventPartsComeInBitOrderWithHeightLast)
{
    GameObject object(5);
    object.setType("MONSTER");
    object.setSubtype("goblin");
    object.setPosition(1.0f, 2.0f);
    object.setHeight(0.5f);
    object.setAngle(0.25f);
    object.setLayer(GameObject::LAYER_AIR);
    object.getShape()->m_type = Shape::RECT;
    object.getShape()->m_extent = Vector(1.5f, 2.5f);

    // The expected bytes are the two strings, then position, shape type and extents, layer, angle,
    // and the height last.
    NetEvent event(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_TYPE | GameObject::NETEVENT_SHAPE, 5);
    PacketRoundTrip packet;
    object.writeNetEvent(&event, &packet.out());
    Bytes expected;
    expected.string("MONSTER").string("goblin");
    expected.floatValue(1.0f).floatValue(2.0f).byte(Shape::RECT).floatValue(1.5f).floatValue(2.5f);
    expected.byte(GameObject::LAYER_AIR).floatValue(0.25f).floatValue(0.5f);
    EXPECT_EQ(expected.get(), packet.payload());

    GameObject copy(5);
    copy.processNetEvent(&event, &packet.in());
    EXPECT_EQ("MONSTER", copy.getType());
    EXPECT_EQ("goblin", copy.getSubtype());
    EXPECT_EQ(Vector(1.0f, 2.0f), copy.getPosition());
    EXPECT_EQ(Vector(1.5f, 2.5f), copy.getShape()->m_extent);
    EXPECT_EQ(GameObject::LAYER_AIR, copy.getLayer());
    EXPECT_EQ(0.5f, copy.getHeight());

    // Without bits nothing is written.
    NetEvent none(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_STATE | GameObject::NETEVENT_SPEED, 5);
    PacketRoundTrip empty;
    object.writeNetEvent(&none, &empty.out());
    EXPECT_TRUE(empty.payload().empty());
}

TEST(GameObjectTest, SpeedTurnsTheObjectOnlyWhenLongerThanAThousandth)
{
    struct Case
    {
        Vector speed;
        float angle;
    };
    // A speed of length 0.001 is not above the limit, and neither is zero, so both keep angle 1.
    // 0.002 straight along y turns the object to atan2(0.002, 0) = pi/2, and -0.5 along x turns it
    // to pi. Every case raises only the speed bit.
    const Case cases[] = {
        {Vector(0.001f, 0.0f), 1.0f},
        {Vector(0.0f, 0.0f), 1.0f},
        {Vector(0.0f, 0.002f), std::atan2(0.002f, 0.0f)},
        {Vector(-0.5f, 0.0f), std::atan2(0.0f, -0.5f)},
    };
    for (const Case& c : cases)
    {
        GameObject object(1);
        object.setAngle(1.0f);
        object.setSpeed(c.speed, true);
        EXPECT_FLOAT_EQ(c.angle, object.getAngle()) << c.speed.m_x << " " << c.speed.m_y;
        EXPECT_EQ(GameObject::NETEVENT_SPEED, object.getNetEventMask());
        EXPECT_EQ(c.speed, object.getSpeed());
    }
}

TEST(GameObjectTest, IdZeroTakesTheCounterOnlyWithAWorld)
{
    // Without a world, id 0 stays 0.
    EXPECT_EQ(0, GameObject(0).getId());
    World::createWorld(true, 0, true, 1);
    int first = GameObject(0).getId();
    int second = GameObject(0).getId();
    World::deleteWorld();
    EXPECT_GT(first, 0);
    // With a world, each id-0 object takes the next counter value; a given id is always kept.
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(17, GameObject(17).getId());
}

class GameObjectScriptTest : public WorldFixture
{
protected:
    lua_State* L() { return EventSystem::getLuaState(); }

    // getValue must push exactly one value; the helper pops it again so the stack stays level.
    std::string pushedString(GameObject& object, const std::string& key)
    {
        EXPECT_EQ(1, object.getValue(key)) << key;
        std::string value = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return value;
    }

    // Same as pushedString, but reads the value as a number.
    double pushedNumber(GameObject& object, const std::string& key)
    {
        EXPECT_EQ(1, object.getValue(key)) << key;
        double value = lua_tonumber(L(), -1);
        lua_pop(L(), 1);
        return value;
    }

    // For the keys these tests pass, setValue pops the value, and the stack must be empty
    // afterwards.
    bool setString(GameObject& object, const std::string& key, const char* value)
    {
        lua_pushstring(L(), value);
        bool handled = object.setValue(key);
        EXPECT_EQ(0, lua_gettop(L())) << key;
        return handled;
    }
};

TEST_F(GameObjectScriptTest, ValuesReadByKey)
{
    GameObject object(31);
    object.setType("SCRIPTOBJECT");
    object.setSubtype("lever");
    object.setAngle(3.14159f / 2);
    object.setHeight(2.0f);
    object.setPosition(4.0f, 8.0f);

    EXPECT_EQ(31, pushedNumber(object, "id"));
    // An object outside any region reads "noregion"; region 1 is the fixture's "testregion".
    EXPECT_EQ("noregion", pushedString(object, "region"));
    object.setRegionId(1);
    EXPECT_EQ("testregion", pushedString(object, "region"));
    EXPECT_EQ("lever", pushedString(object, "subtype"));
    EXPECT_EQ("SCRIPTOBJECT", pushedString(object, "type"));
    // The angle is kept in radians and read in degrees: pi/2 reads as 90.
    EXPECT_NEAR(90.0, pushedNumber(object, "angle"), 1e-4);
    EXPECT_EQ(2.0, pushedNumber(object, "height"));
    ASSERT_EQ(1, object.getValue("position"));
    EXPECT_EQ(Vector(4.0f, 8.0f), EventSystem::getVector(L(), -1));
    lua_pop(L(), 1);
    EXPECT_EQ(0, object.getValue("unknown"));
    EXPECT_EQ(0, lua_gettop(L()));

    // Only single layer values have names; 6, a combination of two layers, and 16 both read as
    // "nolayer".
    const std::pair<short, const char*> layers[] = {
        {1, "base"}, {2, "air"}, {3, "normal"}, {4, "dead"}, {8, "nocollision"}, {16, "nolayer"}, {6, "nolayer"},
    };
    for (const auto& layer : layers)
    {
        object.setLayer(layer.first);
        EXPECT_EQ(layer.second, pushedString(object, "layer"));
    }
}

TEST_F(GameObjectScriptTest, StateWritesOnlySwitchBetweenActiveAndInactive)
{
    struct Case
    {
        int state;
        const char* value;
        int expected;
        bool raised;
    };
    // Only a switch between active and inactive changes the state and raises the state bit. A dead
    // object stays dead, a write of the current state raises nothing, and an unknown name is
    // ignored, yet every write still returns true.
    const Case cases[] = {
        {GameObject::STATE_INACTIVE, "active", GameObject::STATE_ACTIVE, true},
        {GameObject::STATE_ACTIVE, "inactive", GameObject::STATE_INACTIVE, true},
        {GameObject::STATE_DEAD, "active", GameObject::STATE_DEAD, false},
        {GameObject::STATE_INACTIVE, "inactive", GameObject::STATE_INACTIVE, false},
        {GameObject::STATE_ACTIVE, "sleeping", GameObject::STATE_ACTIVE, false},
    };
    for (const Case& c : cases)
    {
        GameObject object(1);
        object.setState(c.state);
        EXPECT_TRUE(setString(object, "state", c.value));
        EXPECT_EQ(c.expected, object.getState()) << c.value;
        EXPECT_EQ(c.raised ? GameObject::NETEVENT_STATE : 0, object.getNetEventMask()) << c.value;
    }
}

// Scripts read these keys but do not write them, and write the state without reading it.
TEST_F(GameObjectScriptTest, ReadOnlyKeysRefuseWritesAndTheStateIsNotRead)
{
    GameObject object(5);
    object.setSubtype("lever");
    object.setPosition(1.0f, 2.0f);
    // Read-only keys return false and leave the pushed value on the stack for the caller to pop.
    for (const char* key : {"id", "region", "subtype", "position", "speed", "type"})
    {
        lua_pushnumber(L(), 9.0);
        EXPECT_FALSE(object.setValue(key)) << key;
        EXPECT_EQ(1, lua_gettop(L())) << key << ": the value stays";
        lua_pop(L(), 1);
    }
    EXPECT_EQ(5, object.getId());
    EXPECT_EQ("lever", object.getSubtype());
    EXPECT_EQ(Vector(1.0f, 2.0f), object.getPosition());
    EXPECT_EQ(0, object.getNetEventMask());
    // "state" cannot be read: getValue returns 0 and pushes nothing.
    EXPECT_EQ(0, object.getValue("state"));

    lua_pushnumber(L(), 3.5);
    EXPECT_TRUE(object.setValue("height"));
    EXPECT_EQ(3.5, pushedNumber(object, "height"));
    // Writing the height raises the shape bit.
    EXPECT_EQ(GameObject::NETEVENT_SHAPE, object.getNetEventMask());
    EXPECT_EQ(0, lua_gettop(L()));
}

TEST_F(GameObjectScriptTest, LayerAndAngleWrites)
{
    GameObject object(1);
    EXPECT_TRUE(setString(object, "layer", "air"));
    EXPECT_EQ(GameObject::LAYER_AIR, object.getLayer());
    object.clearNetEventMask();
    // An unknown name keeps the layer but still counts as a change.
    EXPECT_TRUE(setString(object, "layer", "underground"));
    EXPECT_EQ(GameObject::LAYER_AIR, object.getLayer());
    // The unknown layer name still raised the shape bit after the mask was cleared.
    EXPECT_EQ(GameObject::NETEVENT_SHAPE, object.getNetEventMask());

    // 180 degrees are stored as pi radians.
    lua_pushnumber(L(), 180.0);
    EXPECT_TRUE(object.setValue("angle"));
    EXPECT_NEAR(3.14159f, object.getAngle(), 1e-5);

    lua_pushnumber(L(), 1.0);
    // An unknown key is not handled, so the value stays on the stack.
    EXPECT_FALSE(object.setValue("unknown"));
    EXPECT_EQ(1, lua_gettop(L()));
    lua_pop(L(), 1);
}
