#ifndef VELMORA_WORLDTESTUTIL_H
#define VELMORA_WORLDTESTUTIL_H

// Shared pieces of the world model tests: small object kinds standing in for
// creatures, players and fixed objects, a packet written and read back, a
// test on captured log text and a fixture with a World and one region.

#include "charconv.h"
#include "clientcommand.h"
#include "damage.h"
#include "event.h"
#include "eventsystem.h"
#include "fixedobject.h"
#include "item.h"
#include "itemfactory.h"
#include "logcapture.h"
#include "netevent.h"
#include "objectfactory.h"
#include "packettestutil.h"
#include "playerservices.h"
#include "projectile.h"
#include "region.h"
#include "trigger.h"
#include "world.h"
#include "worldobject.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace worldtest
{
/// A world object of any type; "MONSTER" and "PLAYER" make it a creature of
/// search group 1 or 2, "FIXED_OBJECT" group 4, state 3 on a creature group 8.
class TestObject : public WorldObject
{
public:
    TestObject(int id, const std::string& type, float radius = 0.5f, short layer = LAYER_NORMAL,
               int state = STATE_ACTIVE)
        : WorldObject(id)
    {
        m_type = type;
        m_subtype = "test";
        m_layer = layer;
        m_state = state;
        m_shape.m_type = Shape::CIRCLE;
        m_shape.m_radius = radius;
    }

    /// An axis-aligned rectangle instead of the circle.
    TestObject* rect(float ex, float ey)
    {
        m_shape.m_type = Shape::RECT;
        m_shape.m_extent = Vector(ex, ey);
        return this;
    }
};

/// A creature that records the hits it takes: attacker and the first element multiplier of each.
class TestCreature : public TestObject
{
public:
    TestCreature(int id, const std::string& type, short fraction, float radius = 0.5f)
        : TestObject(id, type, radius, LAYER_NORMAL)
    {
        m_fraction = fraction;
    }

    bool takeDamage(Damage* damage) override
    {
        m_hits.push_back(damage->m_multiplier[DAMAGE_PHYSICAL]);
        return true;
    }

    std::vector<float> m_hits;
};

/// A Lua event of the condition (empty: none) and effect.
inline Event* luaEvent(const std::string& condition, const std::string& effect, bool once = false)
{
    Event* event = new Event;
    if (!condition.empty())
        event->setCondition(condition);
    event->setEffect(effect);
    event->setOnce(once);
    return event;
}

/// The value of a Lua expression as text ("nil" for nil).
inline std::string luaValue(const std::string& expression)
{
    lua_State* L = EventSystem::getLuaState();
    int top = lua_gettop(L);
    EventSystem::doString(("return tostring(" + expression + ")").c_str());
    std::string result = lua_gettop(L) > top && lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, top);
    return result;
}

/// A projectile kind without effects.
inline ProjectileData projectileKind(const std::string& subtype, const std::string& implementation, float lifetime)
{
    ProjectileData data;
    data.m_subtype = subtype;
    data.m_implementation = implementation;
    data.m_lifetime = lifetime;
    return data;
}

/// Registers a projectile kind without effects.
inline void registerProjectileKind(const std::string& subtype, const std::string& implementation, float lifetime)
{
    ObjectFactory::registerProjectile(subtype, new ProjectileData(projectileKind(subtype, implementation, lifetime)));
}

/// Registers a small weapon of the subtype and base price with the item factory.
inline void registerSmallWeapon(const std::string& subtype, int price)
{
    ItemBasicData* weapon = new ItemBasicData();
    weapon->m_subtype = subtype;
    weapon->m_type = ITEM_WEAPON;
    weapon->m_size = ITEM_SMALL;
    weapon->m_name = subtype;
    weapon->m_price = price;
    ItemFactory::registerItem(ITEM_WEAPON, subtype, weapon);
}

/// Lets the object factory make "MONSTER" objects of any subtype as test objects.
inline void registerTestMonsters()
{
    ObjectFactory::setCreatureCreator(
        [](const std::string& type, const std::string& subtype, int id, const MonsterBasicData*) -> WorldObject*
        {
            if (type != "MONSTER")
                return nullptr;
            TestObject* monster = new TestObject(id, type);
            monster->setSubtype(subtype);
            return monster;
        });
}

/// Registers a monster type of that subtype with the record's defaults.
inline void registerTestMonsterType(const std::string& subtype)
{
    MonsterBasicData* data = new MonsterBasicData;
    data->m_type = "MONSTER";
    data->m_subtype = subtype;
    data->m_name = TranslatableString(subtype, "");
    ObjectFactory::registerMonster(subtype, data);
}

inline Shape circle(float x, float y, float radius)
{
    Shape s;
    s.m_type = Shape::CIRCLE;
    s.m_center = Vector(x, y);
    s.m_radius = radius;
    return s;
}

/// The fields a creator reads before it picks the class of an object record.
struct RecordHead
{
    std::string m_type;
    std::string m_subtype;
    int m_id = 0;
};

inline RecordHead readHead(CharConv& in)
{
    RecordHead head;
    in.readString(head.m_type);
    in.readString(head.m_subtype);
    in.readInt(head.m_id);
    return head;
}

/// Big-endian bytes of the values, as the packet form writes them.
class Bytes
{
public:
    Bytes& byte(int v)
    {
        m_bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        return *this;
    }
    Bytes& shortValue(int v) { return byte(v >> 8).byte(v); }
    Bytes& intValue(int v) { return byte(v >> 24).byte(v >> 16).byte(v >> 8).byte(v); }
    Bytes& floatValue(float f)
    {
        int bits;
        std::memcpy(&bits, &f, sizeof(bits));
        return intValue(bits);
    }
    Bytes& string(const std::string& s)
    {
        intValue(static_cast<int>(s.size()));
        for (char c : s)
            byte(c);
        return *this;
    }
    const std::vector<unsigned char>& get() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

/// A player as the tests need it: the revival steps the region asks of
/// players, and what the World and the parties ask of it kept in plain fields.
class TestPlayer : public TestObject
{
public:
    explicit TestPlayer(int id, const std::string& name = "hero") : TestObject(id, "PLAYER")
    {
        m_fraction = 0;
        m_name = TranslatableString(name, "");
    }

    void setRevivePosition(const RegionLocation& position) override { m_revive = position; }
    RegionLocation getRevivePosition() const override { return m_revive; }
    void revive() override { m_state = STATE_ACTIVE; }
    void addWaypoint(short regionId, bool) override { m_waypoints.push_back(regionId); }
    void setUsingWaypoint(bool on) override { m_usingWaypoint = on; }

    RegionLocation m_revive;
    std::vector<short> m_waypoints;
    bool m_usingWaypoint = false;
    int m_candidateParty = -1;
    std::vector<std::string> m_messages;
    std::vector<ClientCommand> m_commands;
    std::vector<float> m_delays;
    std::vector<std::string> m_spoken;
    std::string m_scriptText;
    int m_scriptUpdates = 0;
    std::vector<std::string> m_consoleCommands;
    /// Item values by place, standing in for the equipment.
    std::map<int, int> m_items;
    bool m_secondWeaponSet = false;
};

/// Player services over TestPlayer. The savegame record is the name, the
/// revive region and the revive location.
class TestPlayerServices : public PlayerServices
{
public:
    TestPlayerServices() { PlayerServices::set(this); }
    ~TestPlayerServices() override { PlayerServices::set(nullptr); }

    static TestPlayer* cast(WorldObject* player) { return static_cast<TestPlayer*>(player); }
    static const TestPlayer* cast(const WorldObject* player) { return static_cast<const TestPlayer*>(player); }

    int getCandidateParty(const WorldObject* player) const override { return cast(player)->m_candidateParty; }
    void setCandidateParty(WorldObject* player, int party) override { cast(player)->m_candidateParty = party; }
    WorldObject* createFromSavegame(CharConv* cv, bool) override
    {
        std::string name;
        TestPlayer* player = new TestPlayer(World::newObjectId());
        cv->readString(name);
        cv->readString(player->m_revive.m_region);
        cv->readString(player->m_revive.m_location);
        player->setName(TranslatableString(name, ""));
        if (cv->failed())
        {
            delete player;
            return nullptr;
        }
        return player;
    }
    void toSavegame(const WorldObject* player, CharConv* cv) const override
    {
        cv->writeString(player->getOwnName().getRawText());
        cv->writeString(cast(player)->m_revive.m_region);
        cv->writeString(cast(player)->m_revive.m_location);
    }
    WorldObject* create(const std::string&, int id) override { return new TestPlayer(id); }
    void onEnterWorld(WorldObject*) override {}
    void onClientCommand(WorldObject* player, const ClientCommand& command, float delay) override
    {
        cast(player)->m_commands.push_back(command);
        cast(player)->m_delays.push_back(delay);
    }
    void addMessage(WorldObject* player, const std::string& text) override { cast(player)->m_messages.push_back(text); }
    void speak(WorldObject* player, const TranslatableString& line) override
    {
        cast(player)->m_spoken.push_back(line.getRawText());
    }
    void stopAction(WorldObject*) override {}
    /// Items travel as their int value, the weapon set as one byte.
    bool writeEvent(const WorldObject* p, const NetEvent& event, CharConv* cv) const override
    {
        const TestPlayer* player = cast(p);
        switch (event.m_type)
        {
            case NetEvent::PLAYER_ITEM_SET:
            {
                auto it = player->m_items.find(event.m_data);
                if (it == player->m_items.end())
                    return false;
                cv->writeInt(it->second);
                return true;
            }
            case NetEvent::PLAYER_WEAPON_SET:
                cv->writeChar(player->m_secondWeaponSet ? 1 : 0);
                return true;
            default:
                return true;
        }
    }
    bool processEvent(WorldObject* p, const NetEvent& event, CharConv* cv) override
    {
        TestPlayer* player = cast(p);
        switch (event.m_type)
        {
            case NetEvent::PLAYER_ITEM_SET:
                cv->readInt(player->m_items[event.m_data]);
                return !cv->failed();
            case NetEvent::PLAYER_ITEM_REMOVED:
                player->m_items.erase(event.m_data);
                return true;
            case NetEvent::PLAYER_WEAPON_SET:
            {
                char flag = 0;
                cv->readChar(flag);
                player->m_secondWeaponSet = flag != 0;
                return !cv->failed();
            }
            default:
                return false;
        }
    }
    void runConsoleCommand(WorldObject* player, const std::string& command) override
    {
        cast(player)->m_consoleCommands.push_back(command);
    }
    void runScriptUpdate(WorldObject* player) override { ++cast(player)->m_scriptUpdates; }
    std::string takeScriptText(WorldObject* player) override
    {
        std::string text;
        text.swap(cast(player)->m_scriptText);
        return text;
    }
};

/// While it lives, the object factory makes every kind but its own (fixed
/// objects, script objects, treasures) as TestObjects.
class TestObjectCreation
{
public:
    TestObjectCreation()
    {
        ObjectFactory::setCreatureCreator(
            [](const std::string& type, const std::string& subtype, int id, const MonsterBasicData*) -> WorldObject*
            {
                TestObject* object = new TestObject(id, type);
                object->setSubtype(subtype);
                return object;
            });
    }
    ~TestObjectCreation() { ObjectFactory::setCreatureCreator(nullptr); }
    TestObjectCreation(const TestObjectCreation&) = delete;
    TestObjectCreation& operator=(const TestObjectCreation&) = delete;
};

/// Worlds made by the test, one at a time: players, monsters and fixed
/// objects of the test objects' subtype "test" and the projectile kind
/// "arrow" can be read from records.
class RecordWorldTest : public ::testing::Test
{
protected:
    void SetUp() override { EventSystem::init(); }

    void TearDown() override
    {
        World::deleteWorld();
        ObjectFactory::cleanup();
        EventSystem::cleanup();
    }

    /// A new World, then the kinds above: a starting World reloads the object data.
    static void createWorld(bool server)
    {
        World::createWorld(server, 0, true, 1);
        registerProjectileKind("arrow", "", 1000.0f);
        registerTestMonsterType("test");
        ObjectFactory::registerFixedObject("test", new FixedObjectData);
    }

    TestPlayerServices m_services;
    TestObjectCreation m_creation;
};

/// A server World with one region of 16 x 16 cells (64 x 64 units), id 1, and a Lua state.
class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventSystem::init();
        World::createWorld(true, 0, true, 1);
        m_region = new Region(16, 16, 1, "testregion");
        World::getWorld()->insertRegion(1, m_region);
    }

    void TearDown() override
    {
        World::deleteWorld();
        EventSystem::cleanup();
    }

    /// Inserts a new object of the region, checking the region afterwards.
    TestObject* add(TestObject* object, float x, float y)
    {
        bool inserted = m_region->insertObject(object, x, y);
        EXPECT_TRUE(inserted) << object->getId();
        EXPECT_TRUE(m_region->checkIntegrity());
        return object;
    }

    /// Deletes the queued triggers (the region's update would dispatch them).
    void clearTriggers() { m_region->getTriggers().clear(); }

    /// The types of the queued triggers, in queue order.
    std::vector<std::string> triggerTypes()
    {
        std::vector<std::string> types;
        for (const auto& trigger : m_region->getTriggers())
            types.push_back(trigger->getType());
        return types;
    }

    Region* m_region = nullptr;
};
} // namespace worldtest

#endif
