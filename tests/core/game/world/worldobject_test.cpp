/*
 * Checks how world objects serialize, apply net events, run animations, classify themselves and
 * expose values to Lua scripts. Records are written to a packet or text stream, compared byte for
 * byte with a hand-built layout, then read back into a fresh object made from the record head.
 * Script tests go through the shared Lua stack: getValue pushes one value, setValue consumes the
 * top, and each test expects the stack empty afterwards. The fixture tests add objects to a region
 * so that position writes and trigger queueing have somewhere to act.
 */
#include "regioncheck.h"
#include "worldobject.h"

#include "damage.h"
#include "netevent.h"
#include "stdstreamconv.h"
#include "trigger.h"
#include "worldtestutil.h"

#include <lua.hpp>

#include <sstream>

using namespace worldtest;

// The record holds type, subtype and id, then position and height, shape values, the name with its
// context, fraction, race, interaction flags, and finally the counted flags in sorted order.
TEST(WorldObjectTest, CircleRecordHasExactlyTheListedBytesAndReadsBack)
{
    TestObject object(258, "SCRIPTOBJECT", 1.5f, GameObject::LAYER_NORMAL);
    object.setSubtype("well");
    object.setPosition(10.0f, 20.0f);
    object.setHeight(0.5f);
    object.setAngle(1.0f);
    object.setState(GameObject::STATE_INACTIVE);
    object.setName(TranslatableString("Old well", "velmora"));
    object.setFraction(10001);
    object.setRace("stone");
    object.setInteractionFlags(WorldObject::USABLE | WorldObject::COLLISION_DETECTION);
    object.setFlag("wet");
    object.setFlag("deep");

    PacketRoundTrip packet;
    object.toString(&packet.out());
    Bytes expected;
    expected.string("SCRIPTOBJECT").string("well").intValue(258);
    expected.floatValue(10.0f).floatValue(20.0f).floatValue(0.5f);
    expected.byte(2).floatValue(1.5f).floatValue(1.5f).byte(3).floatValue(1.0f).byte(0);
    expected.string("Old well").string("velmora").intValue(0);
    // The byte 5 is USABLE | COLLISION_DETECTION, which is read back as 5 below, and the short 2
    // is the flag count.
    expected.shortValue(10001).string("stone").byte(5);
    // "deep" comes before "wet" although it was set second, so flags are written in set order, not
    // insertion order.
    expected.shortValue(2).string("deep").string("wet");
    EXPECT_EQ(expected.get(), packet.payload());

    ZEPHNetworkPacket& in = packet.in();
    RecordHead head = readHead(in);
    // The copy is built from the head that was already read, so fromString continues from the
    // position only and never reads the id or type again.
    TestObject copy(head.m_id, head.m_type);
    // A flag set before reading must vanish, which shows that fromString replaces the flag set
    // rather than adding to it.
    copy.setFlag("stale");
    copy.fromString(&in);
    EXPECT_FALSE(in.failed());
    // Nothing left over means every written byte was consumed by the matching read.
    EXPECT_EQ(0, in.remaining());
    EXPECT_EQ(Vector(10.0f, 20.0f), copy.getPosition());
    EXPECT_EQ(1.5f, copy.getShape()->m_radius);
    EXPECT_EQ(GameObject::STATE_INACTIVE, copy.getState());
    EXPECT_EQ(object.getOwnName(), copy.getOwnName());
    EXPECT_EQ(10001, copy.getFraction());
    EXPECT_EQ("stone", copy.getRace());
    EXPECT_EQ(5, copy.getInteractionFlags());
    EXPECT_EQ((std::set<std::string>{"deep", "wet"}), copy.getFlagSet());
}

TEST(WorldObjectTest, FlagNamesFromTheTextFormAreSortedAndUnique)
{
    // fraction, race, interaction flags, then three names with a repeat.
    TestObject object(1, "FIXED_OBJECT");
    std::stringstream text;
    StdStreamConv out(&text);
    // The qualified call writes only the GameObject part, so the lines below supply the world
    // object fields by hand: empty name, fraction -1, empty race, no interaction flags and a count
    // of three names.
    object.GameObject::toString(&out);
    TranslatableString().toString(&out);
    out.writeShort(-1);
    out.writeString("");
    out.writeChar(0);
    out.writeShort(3);
    out.writeString("zeta");
    out.writeString("alpha");
    out.writeString("zeta");

    StdStreamConv in(&text);
    TestObject copy(readHead(in).m_id, "FIXED_OBJECT");
    copy.fromString(&in);
    // The repeated "zeta" collapses and "alpha" sorts first, whatever order the stream gave.
    EXPECT_EQ((std::set<std::string>{"alpha", "zeta"}), copy.getFlagSet());
}

TEST(WorldObjectTest, FlagCountBeyondTheRecordStopsReading)
{
    TestObject object(1, "FIXED_OBJECT");
    object.setFlag("kept");
    NetEvent event(NetEvent::OBJECT_CHANGED, WorldObject::NETEVENT_FLAGS, 1);
    PacketRoundTrip packet;
    // The count claims 30000 names but only one follows, so the read must give up with a log line
    // instead of running past the payload.
    packet.out().writeShort(30000);
    packet.out().writeString("only one");

    LogCapture log;
    object.processNetEvent(&event, &packet.in());
    // A failed flag read leaves the existing set untouched instead of clearing it.
    EXPECT_EQ((std::set<std::string>{"kept"}), object.getFlagSet());
    EXPECT_TRUE(log.contains("invalid flag count 30000"));
}

TEST(WorldObjectTest, NetEventPartsInTheirOwnOrder)
{
    TestObject object(9, "SCRIPTOBJECT");
    object.setAnimation("open", 250.0f, true);
    // Advancing by 50 gives the event a nonzero elapsed time to carry.
    object.update(50.0f);
    object.setName(TranslatableString("Gate", "velmora"));
    object.setFlag("locked");
    // The mask bits are ORed in any order, but the payload always holds animation, then name, then
    // flags.
    NetEvent event(NetEvent::OBJECT_CHANGED,
                   WorldObject::NETEVENT_FLAGS | WorldObject::NETEVENT_NAME | WorldObject::NETEVENT_ANIMATION, 9);

    PacketRoundTrip packet;
    object.writeNetEvent(&event, &packet.out());
    Bytes expected;
    // An animation part is name, duration, repeat byte and elapsed time.
    expected.string("open").floatValue(250.0f).byte(1).floatValue(50.0f);
    expected.string("Gate").string("velmora").intValue(0);
    expected.shortValue(1).string("locked");
    EXPECT_EQ(expected.get(), packet.payload());

    TestObject copy(9, "SCRIPTOBJECT");
    // As with the full record, flags from a net event replace the old set.
    copy.setFlag("stale");
    copy.processNetEvent(&event, &packet.in());
    EXPECT_EQ("open", copy.getAnimationName());
    EXPECT_EQ(250.0f, copy.getAnimationDuration());
    EXPECT_TRUE(copy.getAnimationRepeat());
    EXPECT_EQ(50.0f, copy.getAnimationTime());
    EXPECT_EQ(object.getOwnName(), copy.getOwnName());
    EXPECT_EQ((std::set<std::string>{"locked"}), copy.getFlagSet());
}

TEST(WorldObjectTest, AnimationRunsItsDurationAndThenEndsOrRepeats)
{
    struct Case
    {
        bool repeat;
        float first;
        float second;
        const char* name;
        float duration;
        float time;
    };
    // Both updates total 500 or 600 against a duration of 500. Without repeat, 600 ends the
    // animation: empty name, duration back to 1, time 0. With repeat, 600 wraps to 600 - 500 =
    // 100. Exactly 500 is not past the end, so the time stays 500.
    const Case cases[] = {
        {false, 300.0f, 300.0f, "", 1.0f, 0.0f},
        {true, 300.0f, 300.0f, "wave", 500.0f, 100.0f},
        // Exactly the duration has not ended yet.
        {false, 200.0f, 300.0f, "wave", 500.0f, 500.0f},
    };
    for (const Case& c : cases)
    {
        TestObject object(1, "SCRIPTOBJECT");
        object.setAnimation("wave", 500.0f, c.repeat);
        // Setting an animation leaves NETEVENT_ANIMATION as the only pending part.
        EXPECT_EQ(WorldObject::NETEVENT_ANIMATION, object.getNetEventMask());
        EXPECT_TRUE(object.update(c.first));
        EXPECT_EQ("wave", object.getActionName());
        EXPECT_TRUE(object.update(c.second));
        EXPECT_EQ(c.name, object.getActionName());
        EXPECT_EQ(c.duration, object.getAnimationDuration());
        EXPECT_EQ(c.time, object.getAnimationTime());
    }
}

TEST(WorldObjectTest, LargeObjects)
{
    struct Case
    {
        const char* name;
        int state;
        bool rect;
        float a;
        float b;
        bool large;
    };
    // Per the case names, a static object is large once its extent around the origin reaches a
    // third grid cell on either axis. A moving circle is large only above radius 4.0, and a moving
    // 3 x 3 rectangle already is.
    const Case cases[] = {
        {"static 4 x 1 covers cells -1 and 0", GameObject::STATE_STATIC, true, 4.0f, 1.0f, false},
        {"static 6 x 1 covers cells -2 to 1", GameObject::STATE_STATIC, true, 6.0f, 1.0f, true},
        {"static 1 x 6 in y", GameObject::STATE_STATIC, true, 1.0f, 6.0f, true},
        {"static circle 3.89 covers cells -1 and 0", GameObject::STATE_STATIC, false, 3.89f, 0.0f, false},
        {"static circle 4.05 covers cells -2 to 1", GameObject::STATE_STATIC, false, 4.05f, 0.0f, true},
        {"static 2.5 x 1.5, sides over 3.9, covers cells -1 and 0", GameObject::STATE_STATIC, true, 2.5f, 1.5f, false},
        {"moving circle 4.0", GameObject::STATE_ACTIVE, false, 4.0f, 0.0f, false},
        {"moving circle 4.01", GameObject::STATE_ACTIVE, false, 4.01f, 0.0f, true},
        {"moving rectangle 3 x 3", GameObject::STATE_ACTIVE, true, 3.0f, 3.0f, true},
    };
    for (const Case& c : cases)
    {
        // The third argument is c.a in every case; for rectangle cases, rect then applies the a by
        // b sides.
        TestObject object(1, "FIXED_OBJECT", c.a, GameObject::LAYER_NORMAL, c.state);
        if (c.rect)
            object.rect(c.a, c.b);
        EXPECT_EQ(c.large, object.isLarge()) << c.name;
    }
}

TEST(WorldObjectTest, GroupsAndCreatures)
{
    struct Case
    {
        const char* type;
        int state;
        int group;
    };
    // Dead and dieing creatures fall into GROUP_DEAD, but a dead TREASURE stays GROUP_FIXED, so
    // type is checked before state for non-creatures.
    const Case cases[] = {
        {"MONSTER", GameObject::STATE_ACTIVE, WorldObject::GROUP_MONSTER},
        {"NPC", GameObject::STATE_ACTIVE, WorldObject::GROUP_MONSTER},
        {"PLAYER", GameObject::STATE_ACTIVE, WorldObject::GROUP_PLAYER},
        {"PLAYER", GameObject::STATE_DEAD, WorldObject::GROUP_DEAD},
        {"MONSTER", GameObject::STATE_DIEING, WorldObject::GROUP_DEAD},
        {"FIXED_OBJECT", GameObject::STATE_STATIC, WorldObject::GROUP_FIXED},
        {"TREASURE", GameObject::STATE_DEAD, WorldObject::GROUP_FIXED},
        // Only the exact names count.
        {"player", GameObject::STATE_ACTIVE, WorldObject::GROUP_MONSTER},
        {"PLAYER ", GameObject::STATE_ACTIVE, WorldObject::GROUP_MONSTER},
        {"FIXED_OBJECTS", GameObject::STATE_ACTIVE, WorldObject::GROUP_MONSTER},
    };
    for (const Case& c : cases)
    {
        TestObject object(1, c.type, 0.5f, GameObject::LAYER_NORMAL, c.state);
        EXPECT_EQ(c.group, object.getGroup()) << c.type << " " << c.state;
    }

    // The group follows a new type name, however it is set.
    TestObject object(1, "MONSTER");
    object.setType("PLAYER");
    EXPECT_EQ(WorldObject::GROUP_PLAYER, object.getGroup());
    object.setType("TREASURE");
    EXPECT_FALSE(object.isCreature());
    EXPECT_EQ(WorldObject::GROUP_FIXED, object.getGroup());
    PacketRoundTrip packet;
    packet.out().writeString("PLAYER");
    packet.out().writeString("test");
    // A NETEVENT_TYPE payload carries type then subtype, and applying it re-derives creature
    // status and group just as setType does.
    NetEvent event(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_TYPE, 1);
    object.processNetEvent(&event, &packet.in());
    EXPECT_EQ("PLAYER", object.getType());
    EXPECT_TRUE(object.isCreature());
    EXPECT_EQ(WorldObject::GROUP_PLAYER, object.getGroup());
}

TEST(WorldObjectTest, FlagsAndNames)
{
    TestObject object(4, "FIXED_OBJECT");
    object.setSubtype("chest");
    // An empty own name falls back to the subtype's name.
    EXPECT_EQ("chest", object.getName().getRawText());
    object.setName(TranslatableString("Old chest", ""));
    EXPECT_EQ("Old chest", object.getName().getRawText());

    // The mask is cleared first so the check sees only what setFlag adds; clearing a flag that was
    // never set still marks NETEVENT_FLAGS.
    object.clearNetEventMask();
    object.setFlag("missing", false);
    EXPECT_EQ(WorldObject::NETEVENT_FLAGS, object.getNetEventMask());
    object.setFlag("b");
    object.setFlag("a");
    std::set<std::string> flags{"other"};
    // getFlags overwrites the caller's set, so the prior "other" entry is gone.
    object.getFlags(flags);
    EXPECT_EQ((std::set<std::string>{"a", "b"}), flags);
    object.clearFlags();
    EXPECT_TRUE(object.getFlagSet().empty());
}

class WorldObjectScriptTest : public WorldFixture
{
protected:
    // All script tests share the event system's one Lua state, so each leaves the stack as it
    // found it.
    lua_State* L() { return EventSystem::getLuaState(); }

    // getValue returns how many values it pushed, and one is required. A non-string top yields a
    // placeholder so the comparison fails readably, and the pop keeps the stack balanced even
    // then.
    std::string pushedString(WorldObject& object, const std::string& key)
    {
        EXPECT_EQ(1, object.getValue(key)) << key;
        const char* text = lua_tostring(L(), -1);
        std::string value = text != nullptr ? text : "(not a string)";
        lua_pop(L(), 1);
        return value;
    }
};

TEST_F(WorldObjectScriptTest, FractionNames)
{
    World::getWorld()->createFraction("goblins");
    struct Case
    {
        short fraction;
        const char* name;
    };
    // Fraction -1 and 3 read as player_<n>, 10001 is the fraction created above, and 10002 has no
    // fraction behind it, so its name is empty.
    const Case cases[] = {
        {-1, "player_-1"},
        {3, "player_3"},
        {10001, "goblins"},
        {10002, ""},
    };
    for (const Case& c : cases)
    {
        TestObject object(1, "MONSTER");
        object.setFraction(c.fraction);
        EXPECT_EQ(c.name, pushedString(object, "fraction"));
    }
}

TEST_F(WorldObjectScriptTest, FractionWrites)
{
    World::getWorld()->createFraction("goblins");
    TestObject monster(1, "MONSTER");
    lua_pushstring(L(), "goblins");
    // A write by name maps "goblins" to 10001 and queues no net event part.
    EXPECT_TRUE(monster.setValue("fraction"));
    EXPECT_EQ(10001, monster.getFraction());
    EXPECT_EQ(0, monster.getNetEventMask());

    TestObject player(2, "PLAYER");
    player.setFraction(0);
    LogCapture log;
    lua_pushstring(L(), "goblins");
    // For a player the write is refused and logged, but the pushed string is still popped, as the
    // stack check below shows.
    EXPECT_FALSE(player.setValue("fraction"));
    EXPECT_EQ(0, player.getFraction());
    EXPECT_EQ(0, lua_gettop(L()));
    EXPECT_TRUE(log.contains("You cant change the fraction of a player"));
}

TEST_F(WorldObjectScriptTest, NameAndInteractionValues)
{
    TestObject object(1, "SCRIPTOBJECT");
    object.setSubtype("lever");
    // The script name is the own name only, not the subtype's.
    EXPECT_EQ("", pushedString(object, "name"));
    lua_pushstring(L(), "Rusty lever");
    EXPECT_TRUE(object.setValue("name"));
    EXPECT_EQ("Rusty lever", pushedString(object, "name"));
    EXPECT_EQ(WorldObject::NETEVENT_NAME, object.getNetEventMask());

    // Boolean writes set or clear single bits: usable on, exact_picking on, usable off leaves only
    // EXACT_PICKING.
    lua_pushboolean(L(), 1);
    EXPECT_TRUE(object.setValue("usable"));
    lua_pushboolean(L(), 1);
    EXPECT_TRUE(object.setValue("exact_picking"));
    lua_pushboolean(L(), 0);
    EXPECT_TRUE(object.setValue("usable"));
    EXPECT_EQ(WorldObject::EXACT_PICKING, object.getInteractionFlags());
    ASSERT_EQ(1, object.getValue("exact_picking"));
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_pop(L(), 1);
    EXPECT_EQ(0, lua_gettop(L()));
}

TEST_F(WorldObjectScriptTest, PositionWriteMovesToTheNearestFreePlace)
{
    // The monster, radius 0.5, is asked to move onto a static object of radius 1 at the same
    // point. It must land at least 1.5 (the sum of the radii) and less than 3.0 away, with the
    // region still consistent and only NETEVENT_SHAPE pending.
    TestObject* wall = add(
        (new TestObject(2, "FIXED_OBJECT", 1.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC)), 20.0f, 20.0f);
    (void)wall;
    TestObject* object = add(new TestObject(1, "MONSTER", 0.5f), 5.0f, 5.0f);
    object->clearNetEventMask();
    EventSystem::pushVector(L(), Vector(20.0f, 20.0f));
    EXPECT_TRUE(object->setValue("position"));
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    EXPECT_GE(object->getPosition().distanceTo(Vector(20.0f, 20.0f)), 1.5f);
    EXPECT_LT(object->getPosition().distanceTo(Vector(20.0f, 20.0f)), 3.0f);
    EXPECT_EQ(GameObject::NETEVENT_SHAPE, object->getNetEventMask());

    // Outside any region nothing moves.
    TestObject loose(3, "MONSTER");
    EventSystem::pushVector(L(), Vector(30.0f, 30.0f));
    // Without a region the write still succeeds and pops the vector, but the position stays at the
    // origin.
    EXPECT_TRUE(loose.setValue("position"));
    EXPECT_EQ(Vector(0.0f, 0.0f), loose.getPosition());
    EXPECT_EQ(0, lua_gettop(L()));
}

TEST_F(WorldObjectScriptTest, AStaticObjectKeepsItsPlaceWhenANetEventMovesIt)
{
    TestObject* rock = add(
        (new TestObject(2, "FIXED_OBJECT", 1.0f, GameObject::LAYER_NORMAL, GameObject::STATE_STATIC)), 20.0f, 20.0f);
    TestObject moved(2, "FIXED_OBJECT", 1.0f);
    // A distant x gives the shape event a position far from the rock, and the static rock must
    // ignore it and keep its region entry valid.
    moved.setPosition(3.0e32f, 0.0f);
    NetEvent event(NetEvent::OBJECT_CHANGED, GameObject::NETEVENT_SHAPE, 2);
    PacketRoundTrip packet;
    moved.writeNetEvent(&event, &packet.out());
    rock->processNetEvent(&event, &packet.in());
    EXPECT_EQ(Vector(20.0f, 20.0f), rock->getPosition());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
}

TEST_F(WorldObjectScriptTest, HitAndUseQueueTriggersOfTheObject)
{
    TestObject* object = add(new TestObject(12, "SCRIPTOBJECT"), 8.0f, 8.0f);
    // Triggers are cleared so that only the two queued here are counted, in the order hit then
    // use.
    clearTriggers();
    Damage damage;
    damage.m_attacker = 77;
    EXPECT_TRUE(object->takeDamage(&damage));
    EXPECT_TRUE(object->reactOnUse(5));
    const auto& triggers = m_region->getTriggers();
    ASSERT_EQ(2u, triggers.size());
    const Trigger* hit = triggers.front().get();
    const Trigger* use = triggers.back().get();
    EXPECT_EQ("object_hit", hit->getType());
    EXPECT_EQ(12, hit->getObjectId());
    // The hit trigger names the object as defender and id, and takes the attacker from the damage.
    EXPECT_EQ("trigger = {} \ntrigger.defender = 12\ntrigger.attacker = 77\ntrigger._id = 12\n",
              hit->getLuaVariables());
    EXPECT_EQ("object_use", use->getType());
    EXPECT_EQ("trigger = {} \ntrigger.used_object = 12\ntrigger._id = 12\ntrigger.user = 5\n", use->getLuaVariables());
    clearTriggers();

    // Outside a region both do nothing.
    TestObject loose(13, "SCRIPTOBJECT");
    LogCapture log;
    EXPECT_FALSE(loose.takeDamage(&damage));
    EXPECT_FALSE(loose.reactOnUse(5));
    EXPECT_TRUE(log.contains("outside any region"));
}
