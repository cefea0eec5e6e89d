#ifndef VELMORA_WORLDTESTUTIL_H
#define VELMORA_WORLDTESTUTIL_H

// Shared pieces of the world model tests: small object kinds standing in for
// creatures and fixed objects, the players' class and savegames, a packet
// written and read back, a test on captured log text and a fixture with a
// World and one region.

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
#include "player.h"
#include "projectile.h"
#include "region.h"
#include "regioncheck.h"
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
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace worldtest
{
/// A world object of any type; "MONSTER" and "PLAYER" make it a creature of
/// search group 1 or 2, "FIXED_OBJECT" group 4, state 3 on a creature group 8.
/// A region never owns an object of the type "PLAYER": the test keeps such a stand-in.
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
class HitRecordingCreature : public TestObject
{
public:
    HitRecordingCreature(int id, const std::string& type, short fraction, float radius = 0.5f)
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

/// The region's world objects of the subtype: the static ones, then the others.
inline std::vector<WorldObject*> objectsOfSubtype(const Region& region, const std::string& subtype)
{
    std::vector<WorldObject*> found;
    for (const auto& entry : region.getStaticObjects())
    {
        if (entry.second->getSubtype() == subtype)
            found.push_back(entry.second.get());
    }
    for (const auto& entry : region.getObjects())
    {
        if (entry.second->getSubtype() == subtype)
            found.push_back(entry.second);
    }
    return found;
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

/// The class of the tests' players: no abilities beyond "noaction", no start items.
const char* const TEST_PLAYER_CLASS = "testclass";

/// Registers the tests' player class, whose records the tests' savegames name.
inline void registerTestPlayerClass()
{
    PlayerBasicData* data = new PlayerBasicData;
    data->m_subtype = TEST_PLAYER_CLASS;
    data->m_name = TEST_PLAYER_CLASS;
    data->m_basicAbility = "noaction";
    data->m_baseAttributes.m_maxHealth = 100.0f;
    ObjectFactory::registerPlayer(TEST_PLAYER_CLASS, data);
}

/// A new player of the tests' class with the name, level 1 and 100 health, active as in a
/// running game; the caller or the World it enters owns it.
inline Player* newPlayer(int id, const std::string& name = "hero")
{
    Player* player = new Player(id, TEST_PLAYER_CLASS);
    player->setName(TranslatableString(name, ""));
    player->getBaseAttr().m_maxHealth = 100.0f;
    // Level 1 needs 100 experience for the next, as with a class.
    player->getBaseAttr().m_level = 1;
    player->getBaseAttr().m_experience = 100.0f;
    player->recalcAttributes();
    player->getDynAttr().m_health = 100.0f;
    player->setState(GameObject::STATE_ACTIVE);
    player->clearNetEventMask();
    return player;
}

/// Writes the savegame record of a new character of the tests' class (registered) with the
/// name and revive place, as a client sends it.
inline void writeSavegame(CharConv& cv, const std::string& name, const RegionLocation& revive = RegionLocation())
{
    Player character(0, TEST_PLAYER_CLASS);
    character.setId(0);
    character.setName(TranslatableString(name, ""));
    character.setRevivePosition(revive);
    character.toSavegame(&cv);
}

/// The last line the player was shown; "" when none.
inline std::string lastMessage(const Player* player)
{
    const std::string& messages = player->getMessages();
    size_t lineStart = messages.rfind('\n');
    return lineStart == std::string::npos ? messages : messages.substr(lineStart + 1);
}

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
    void SetUp() override
    {
        EventSystem::init();
        registerTestPlayerClass();
    }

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
        World::getWorld()->insertRegion(1, std::unique_ptr<Region>(m_region));
    }

    void TearDown() override
    {
        World::deleteWorld();
        m_standIns.clear();
        EventSystem::cleanup();
    }

    /// Keeps an object of the type "PLAYER" that is no player of the World until the test ends:
    /// a region never owns a player.
    void keepStandIn(WorldObject* object)
    {
        if (object->getTypeKind() == ObjectTypeName::KIND_PLAYER)
            m_standIns.emplace_back(object);
    }

    /// Inserts a new object of the region, checking the region afterwards.
    TestObject* add(TestObject* object, float x, float y)
    {
        keepStandIn(object);
        bool inserted = m_region->insertObject(object, x, y);
        EXPECT_TRUE(inserted) << object->getId();
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
        return object;
    }

    /// A new player of the tests' class that the World owns, under the slot (-2: none), standing in the region.
    Player* addPlayer(int id, float x, float y, int slot = -2)
    {
        Player* player = newPlayer(id);
        EXPECT_TRUE(World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), slot)) << id;
        bool inserted = m_region->insertObject(player, x, y);
        EXPECT_TRUE(inserted) << id;
        EXPECT_TRUE(regioncheck::isConsistent(*m_region));
        return player;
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
    std::vector<std::unique_ptr<WorldObject>> m_standIns;
};
} // namespace worldtest

#endif
