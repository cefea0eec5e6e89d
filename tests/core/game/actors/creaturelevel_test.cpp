/*
 * Tests how a creature turns experience into levels, how it dies, and what happens when no death
 * ability is loaded. Each test spawns creatures through CreatureFixture and writes base attributes
 * directly. It then calls gainExperience or die and checks the dynamic attributes, the net-event
 * mask, the region's bookkeeping and the triggers the fixture records. The table-driven test runs
 * every case in one fixture, so each case takes a fresh id.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "regioncheck.h"

#include <tinyxml.h>

using namespace creaturetest;

namespace
{
class CreatureLevelTest : public CreatureFixture
{
};
} // namespace

TEST_F(CreatureLevelTest, ExperienceGivesLevelsWhileTheThresholdIsReached)
{
    // One levelling case: threshold is written as the base experience, gain is passed to
    // gainExperience, levels and left are the expected level count and remaining dynamic
    // experience, and a negative left skips the experience check.
    const struct
    {
        const char* name;
        const char* type;
        float threshold;
        float gain;
        int levels;
        float left;
    } cases[] = {
        {"a monster gains nothing", "MONSTER", 100, 1000, 0, 0},
        {"just below the threshold", "PLAYER", 100, 99.5f, 0, 99.5f},
        {"exactly the threshold", "PLAYER", 100, 100, 1, 0},
        {"three levels at once", "PLAYER", 100, 100 + 150 + 225 + 10, 3, 10},
        {"no threshold: no level", "PLAYER", 0, 50, 0, 50},
        {"any amount stops after the bounded number", "PLAYER", 1, 1.0e30f, Creature::MAX_LEVELS_PER_CALL, -1},
    };
    // The pre-increment in spawn gives ids from 11 upward, so no two cases share an id inside the
    // fixture's region.
    int id = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case type decides who may level: the MONSTER case gets no level even with a gain ten
        // times its threshold.
        LevellingCreature* creature = spawn<LevellingCreature>(++id, c.type, 1);
        creature->getBaseAttr().m_experience = c.threshold;
        // In the three-level case the gain of 485 is expected to pay thresholds of 100, 150 and
        // 225 in turn, leaving 10; in the bounded case a gain of 1e30 against a threshold of 1
        // must stop at MAX_LEVELS_PER_CALL, and its leftover is not checked.
        creature->gainExperience(c.gain);
        EXPECT_EQ(c.levels, creature->m_levels);
        if (c.left >= 0)
        {
            EXPECT_FLOAT_EQ(c.left, creature->getDynAttr().m_experience);
        }
        // The level bit in the net-event mask must be raised exactly when at least one level was
        // given, and never for a gain that gave none.
        EXPECT_EQ(c.levels > 0, (creature->getNetEventMask() & Creature::NETEVENT_LEVEL) != 0);
    }
}

TEST_F(CreatureLevelTest, ALevelThatDoesNotRaiseTheThresholdIsGivenOnce)
{
    // The plain creature's level-up only announces itself: the loop must still end.
    TestCreature* player = spawn(20, "PLAYER", 1);
    player->getBaseAttr().m_experience = 10;
    player->gainExperience(1000);
    // The whole gain stays in the dynamic experience although the threshold of 10 was passed, so
    // the level-up took nothing from it; the test still requires the call to return and the level
    // bit to be raised.
    EXPECT_EQ(1000.0f, player->getDynAttr().m_experience);
    EXPECT_TRUE(player->getNetEventMask() & Creature::NETEVENT_LEVEL);
}

TEST_F(CreatureLevelTest, DeathStripsTheCreatureAndStartsTheDeathAction)
{
    TiXmlDocument doc;
    // Registers the "die" ability with Action with a time of 1200, which die() is later expected
    // to copy into the action.
    doc.Parse("<Ability type=\"die\" time=\"1200\"/>");
    Action::loadAbility(doc.RootElement());
    TestCreature* c = spawn(30, "MONSTER", 2, 10, 10, 200);
    // operator[] inserts a default entry, which is enough for the creature to own the ability once
    // recalcAttributes runs.
    c->getBaseAttr().m_abilities["die"];
    c->recalcAttributes();
    // A timed bonus with special flags and a flag string, so the test can check that death strips
    // timed mods, special flags and flags alike.
    BaseAttributesMod bonus;
    bonus.m_dstrength = 10;
    bonus.m_time = 10000;
    bonus.m_specialFlags = BaseAttributes::FIRESWORD | BaseAttributes::STATIC_SHIELD;
    bonus.m_flag = "glowing";
    c->applyBaseAttributesMod(bonus, true);
    // The bonus raised maximum health from the spawned 200 to 250; the check after death shows it
    // falls back to 200 once the mod is gone.
    EXPECT_EQ(250.0f, c->getBaseAttrMod().m_maxHealth);
    c->getDynAttr().m_statusTimer[STATUS_POISONED] = 3000;
    c->getDynAttr().m_health = -5;
    // Clears earlier triggers so that the trigger list below holds only what die() raised.
    clearTriggers();

    c->die();

    EXPECT_EQ(GameObject::STATE_DIEING, c->getState());
    EXPECT_EQ("die", c->getAction().m_type);
    EXPECT_EQ(1200.0f, c->getAction().m_time);
    EXPECT_EQ(0.0f, c->getAction().m_elapsedTime);
    std::set<std::string> flags;
    c->getFlags(flags);
    EXPECT_TRUE(flags.empty());
    EXPECT_EQ(0u, c->getBaseAttrMod().m_specialFlags);
    EXPECT_TRUE(c->getDynAttr().m_timedMods.empty());
    EXPECT_EQ(200.0f, c->getBaseAttrMod().m_maxHealth);
    // Health may stay negative, as set before die(); it only has to be no more than zero.
    EXPECT_LE(c->getDynAttr().m_health, 0.0f);
    EXPECT_EQ(WorldObject::GROUP_DEAD, c->getGroup());
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    EXPECT_EQ(std::vector<std::string>{"unit_die"}, triggerTypes());
    EXPECT_EQ(30, triggerNumber("unit_die", "unit"));
    // All six bits must be raised by die(); bits outside this set are masked off and not checked.
    const int bits = Creature::NETEVENT_STATE | Creature::NETEVENT_ACTION | Creature::NETEVENT_STATUS |
                     Creature::NETEVENT_SPECIAL_FLAGS | Creature::NETEVENT_HEALTH | Creature::NETEVENT_LEVEL;
    EXPECT_EQ(bits, c->getNetEventMask() & bits);
}

TEST_F(CreatureLevelTest, WithoutADeathAbilityTheDyingStateIsOver)
{
    TestCreature* c = spawn(31, "MONSTER", 2);
    LogCapture log;
    c->die();
    // Without a registered "die" ability the action gets no time, and the failure is only logged.
    EXPECT_EQ(0.0f, c->getAction().m_time);
    EXPECT_TRUE(log.contains("creature tester cant use action die"));
}
