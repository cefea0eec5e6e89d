#ifndef VELMORA_MONSTERTESTUTIL_H
#define VELMORA_MONSTERTESTUTIL_H

// Monsters of a test type in a server World's region, with players and the game's difficulty.

#include "creaturetestutil.h"
#include "fraction.h"
#include "monster.h"
#include "options.h"

#include <lua.hpp>

#include <string>

namespace monstertest
{
/// A goblin: 100 health, strength 10, level 9, experience 50, sight 12.
inline MonsterBasicData goblinType()
{
    MonsterBasicData type;
    type.m_type = "MONSTER";
    type.m_subtype = "goblin";
    type.m_race = "goblins";
    type.m_fraction = "MONSTER";
    type.m_radius = 0.5f;
    type.m_layer = GameObject::LAYER_NORMAL;
    type.m_name = TranslatableString("Goblin", "velmora");
    BaseAttributes& attr = type.m_baseAttributes;
    attr.m_maxHealth = 100;
    attr.m_strength = 10;
    attr.m_dexterity = 10;
    attr.m_willpower = 10;
    attr.m_magicPower = 10;
    attr.m_level = 9;
    attr.m_experience = 50;
    attr.m_walkSpeed = 2000;
    attr.m_attackSpeed = 1500;
    attr.m_attackRange = 1;
    attr.m_abilities["noaction"];
    return type;
}

inline void push(lua_State* L, double value)
{
    lua_pushnumber(L, value);
}

inline void push(lua_State* L, const char* value)
{
    lua_pushstring(L, value);
}

class MonsterFixture : public creaturetest::CreatureFixture
{
protected:
    void SetUp() override
    {
        creaturetest::CreatureFixture::SetUp();
        m_savedDifficulty = Options::getInstance().getDifficulty();
        Options::getInstance().setDifficulty(2);
        World::getWorld()->createFraction("MONSTER");
        m_monsterFraction = World::getWorld()->getFractionId("MONSTER");
    }

    void TearDown() override
    {
        Options::getInstance().setDifficulty(m_savedDifficulty);
        creaturetest::CreatureFixture::TearDown();
    }

    /// A monster of the type inserted at (x, y).
    Monster* spawnMonster(const MonsterBasicData& type, float x, float y)
    {
        Monster* monster = new Monster(World::newObjectId(), type);
        EXPECT_TRUE(m_region->insertObject(monster, x, y));
        return monster;
    }

    /// A player of the World (in party 0 of the one-party World) with 100 health inserted at (x, y).
    Player* spawnPlayer(float x, float y, short fraction = 0, int level = 1)
    {
        Player* player = worldtest::newPlayer(World::newObjectId());
        player->setFraction(fraction);
        player->getBaseAttr().m_level = static_cast<signed char>(level);
        player->recalcAttributes();
        player->clearNetEventMask();
        EXPECT_TRUE(m_region->insertObject(player, x, y));
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(player),
                                        static_cast<int>(World::getWorld()->getPlayers().size()));
        return player;
    }

    /// Takes the object of the id out of the region and deletes it (a stand-in player stays the test's).
    void discard(int id)
    {
        WorldObject* object = m_region->getObject(id);
        if (object != nullptr && m_region->removeObject(object) && object->getTypeKind() != ObjectTypeName::KIND_PLAYER)
            delete object;
    }

    /// The value the monster pushes for the key as text; "nothing" when it pushes none.
    static std::string read(Monster& m, const std::string& key)
    {
        lua_State* L = EventSystem::getLuaState();
        int top = lua_gettop(L);
        std::string value = m.getValue(key) > 0 ? lua_tostring(L, -1) : "nothing";
        lua_settop(L, top);
        return value;
    }

    /// Writes a number or a text; the stack is left as it was.
    template <typename T> static bool write(Monster& m, const std::string& key, const T& value)
    {
        lua_State* L = EventSystem::getLuaState();
        int top = lua_gettop(L);
        push(L, value);
        bool handled = m.setValue(key);
        lua_settop(L, top);
        return handled;
    }

    int m_savedDifficulty = 2;
    short m_monsterFraction = 0;
};
} // namespace monstertest

#endif
