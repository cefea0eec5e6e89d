#ifndef VELMORA_CREATURETESTUTIL_H
#define VELMORA_CREATURETESTUTIL_H

// Creatures of a chosen type in a server World's region, and what the region
// shows and plays of them.

#include "creature.h"
#include "dialogue.h"
#include "floatingtext.h"
#include "random.h"
#include "worldtestutil.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace creaturetest
{
/// A creature with a circle shape; "PLAYER" and "MONSTER" give the two search groups.
class TestCreature : public Creature
{
public:
    TestCreature(int id, const std::string& type, float maxHealth = 100.0f) : Creature(id)
    {
        m_type = type;
        m_subtype = "tester";
        m_layer = LAYER_NORMAL;
        m_shape.m_type = Shape::CIRCLE;
        m_shape.m_radius = 0.5f;
        m_baseAttributes.m_maxHealth = maxHealth;
        recalcAttributes();
        m_dynAttributes.m_health = maxHealth;
        clearNetEventMask();
    }
};

/// A level-up as players have it: the threshold is paid and raised by half.
class LevellingCreature : public TestCreature
{
public:
    using TestCreature::TestCreature;
    void gainLevel() override
    {
        Creature::gainLevel();
        ++m_levels;
        m_dynAttributes.m_experience -= m_baseAttributes.m_experience;
        m_baseAttributes.m_experience *= 1.5f;
    }
    int m_levels = 0;
};

/// Adds one "Ability" element to the ability table.
inline void addAbility(const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    Action::loadAbility(doc.RootElement());
}

/// Idling, walking, a melee attack that hits its target, dying and lying dead, as the data files have them.
inline void addBasicAbilities()
{
    addAbility("<Ability type=\"noaction\" time=\"200\"/>");
    addAbility("<Ability type=\"walk\" base_ability=\"walk\" time=\"1\"/>");
    addAbility("<Ability type=\"attack\" base_ability=\"attack\" target_type=\"melee\" time=\"1\" "
               "critical_percent=\"0.5\"><Effect><CppImplementation type=\"dmg_at_target\"/></Effect>"
               "<Damage><CppImplementation type=\"attack\"/></Damage></Ability>");
    addAbility("<Ability type=\"die\" time=\"500\"/>");
    addAbility("<Ability type=\"dead\" time=\"1\"/>");
}

/// Gives the creature the abilities (own entries take the table's values) and rebuilds its attributes.
inline void giveAbilities(Creature* creature, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        creature->getBaseAttr().m_abilities[name] = CreatureAbility();
    creature->recalcAttributes();
}

/// A server World with one region; creatures are inserted there.
class CreatureFixture : public worldtest::WorldFixture
{
protected:
    void TearDown() override
    {
        Action::clearAbilityData();
        Dialogue::cleanupNPCData();
        worldtest::WorldFixture::TearDown();
    }

    /// A creature of the fraction inserted at (x, y); one of the type "PLAYER" stays the test's.
    template <typename T = TestCreature>
    T* spawn(int id, const std::string& type, short fraction, float x = 10, float y = 10, float maxHealth = 100)
    {
        T* creature = new T(id, type, maxHealth);
        creature->setFraction(fraction);
        keepStandIn(creature);
        EXPECT_TRUE(m_region->insertObject(creature, x, y));
        return creature;
    }

    /// The floating texts the region got since the last call, oldest first.
    std::vector<const FloatingText*> newTexts()
    {
        std::vector<const FloatingText*> texts;
        for (const auto& entry : m_region->getFloatingTexts())
        {
            if (entry.first > m_lastText)
                texts.push_back(entry.second.get());
        }
        if (!m_region->getFloatingTexts().empty())
            m_lastText = std::max(m_lastText, m_region->getFloatingTexts().rbegin()->first);
        return texts;
    }

    std::vector<std::string> soundNames() const
    {
        std::vector<std::string> names;
        for (const RegionSound& sound : m_region->getSounds())
            names.push_back(sound.m_name);
        return names;
    }

    /// Lua value of a field of the last queued trigger of the type, after its variables ran.
    double triggerNumber(const std::string& type, const std::string& field)
    {
        const Trigger* found = nullptr;
        for (const auto& trigger : m_region->getTriggers())
        {
            if (trigger->getType() == type)
                found = trigger.get();
        }
        if (found == nullptr)
        {
            ADD_FAILURE() << "no trigger " << type;
            return 0;
        }
        lua_State* L = EventSystem::getLuaState();
        EventSystem::doString(found->getLuaVariables().c_str());
        lua_getglobal(L, "trigger");
        lua_getfield(L, -1, field.c_str());
        double value = lua_toboolean(L, -1) && lua_isboolean(L, -1) ? 1 : lua_tonumber(L, -1);
        lua_pop(L, 2);
        return value;
    }

    int m_lastText = 0;
};

/// The next count rolls of the generator after seeding it; the generator is left seeded again.
inline std::vector<int> peekRolls(unsigned int seed, int count)
{
    Random::srand(seed);
    std::vector<int> rolls;
    for (int i = 0; i < count; ++i)
        rolls.push_back(Random::rand());
    Random::srand(seed);
    return rolls;
}

/// The first seed whose rolls satisfy the test; the generator is left seeded with it.
inline unsigned int seedWhere(const std::function<bool(const std::vector<int>&)>& wanted, int count = 16)
{
    for (unsigned int seed = 1; seed < 1000000; ++seed)
    {
        if (wanted(peekRolls(seed, count)))
            return seed;
    }
    ADD_FAILURE() << "no seed gives the wanted rolls";
    return 1;
}
} // namespace creaturetest

#endif
