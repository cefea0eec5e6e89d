/*
 * Tests the Lua key-value access to a creature: getValue pushes a value onto the shared Lua stack
 * and returns how many it pushed, and setValue takes the value on top when it handles the key. The
 * read and writeNumber helpers wrap both and put the stack back, so the checks also show that a
 * key leaves the stack balanced. The keys covered are timers, modified and base attributes, health
 * on a dead creature, experience, the ignored_by_ai flag, the emotion set, and unknown keys that
 * go on to WorldObject.
 */
#include "creature.h"
#include "creaturetestutil.h"
#include "objectfactory.h"
#include "regioncheck.h"

#include <lua.hpp>

using namespace creaturetest;

namespace
{
class CreatureValuesTest : public CreatureFixture
{
protected:
    lua_State* L() { return EventSystem::getLuaState(); }

    /// The value the creature pushes for the key; "nothing" when it pushes none.
    std::string read(Creature& c, const std::string& key)
    {
        // The stack height is saved so that whatever getValue pushed is dropped again by
        // lua_settop, whether it pushed one value or none.
        int top = lua_gettop(L());
        int pushed = c.getValue(key);
        std::string value = "nothing";
        if (pushed > 0)
        {
            if (lua_isboolean(L(), -1))
                value = lua_toboolean(L(), -1) ? "true" : "false";
            else
                value = lua_tostring(L(), -1);
        }
        lua_settop(L(), top);
        return value;
    }

    bool writeNumber(Creature& c, const std::string& key, double value)
    {
        lua_pushnumber(L(), value);
        // setValue takes the pushed value when it handles the key; when it does not, the value is
        // still there and is popped here so the stack stays balanced.
        bool handled = c.setValue(key);
        if (!handled)
            lua_pop(L(), 1);
        return handled;
    }
};
} // namespace

TEST_F(CreatureValuesTest, TimerKeysNameOnlyTimersOneToNine)
{
    TestCreature* c = spawn(5, "MONSTER", 2);
    c->getTimers()[2] = 350;
    const struct
    {
        const char* key;
        const char* value;
    } reads[] = {
        {"timer3", "350"}, {"timer", "nothing"}, {"timer0", "nothing"}, {"timer10", "nothing"}, {"timerx", "nothing"}};
    for (const auto& r : reads)
        EXPECT_EQ(r.value, read(*c, r.key)) << r.key;

    int top = lua_gettop(L());
    // "timer9" writes index 8, and a timer write raises NETEVENT_TIMERS.
    EXPECT_TRUE(writeNumber(*c, "timer9", 1200));
    EXPECT_EQ(1200.0f, c->getTimers()[8]);
    EXPECT_TRUE(c->getNetEventMask() & Creature::NETEVENT_TIMERS);
    EXPECT_FALSE(writeNumber(*c, "timer10", 5));
    // Neither the handled nor the refused write leaves anything on the stack.
    EXPECT_EQ(top, lua_gettop(L()));
}

TEST_F(CreatureValuesTest, AttributesReadModifiedAndWriteBase)
{
    TestCreature* c = spawn(5, "MONSTER", 2);
    c->getBaseAttr().m_strength = 20;
    c->recalcAttributes();
    BaseAttributesMod bonus;
    bonus.m_dstrength = 4;
    bonus.m_time = 5000;
    c->applyBaseAttributesMod(bonus, true);

    // The plain key reads the modified value, 20 plus the timed 4; the "base:" prefix reads the
    // base value, and an unknown attribute after it gives nothing.
    EXPECT_EQ("24", read(*c, "strength"));
    EXPECT_EQ("20", read(*c, "base:strength"));
    EXPECT_EQ("nothing", read(*c, "base:nonsense"));
    c->clearNetEventMask();

    // Writing the plain key changes the base value, and the timed bonus still adds on top: 30
    // becomes 34 and the level bit is raised.
    EXPECT_TRUE(writeNumber(*c, "strength", 30));
    EXPECT_EQ(30, c->getBaseAttr().m_strength);
    EXPECT_EQ("34", read(*c, "strength"));
    EXPECT_TRUE(c->getNetEventMask() & Creature::NETEVENT_LEVEL);
    // The "base:" keys can only be read.
    EXPECT_FALSE(writeNumber(*c, "base:strength", 1));
}

TEST_F(CreatureValuesTest, HealthRevivesTheDeadAndExperienceGivesLevels)
{
    TestCreature* c = spawn(5, "MONSTER", 2);
    c->die();
    ASSERT_EQ(WorldObject::GROUP_DEAD, c->getGroup());
    // Writing health on a dead creature revives it: it becomes active with no action and is back
    // in the monster group of its grid unit.
    EXPECT_TRUE(writeNumber(*c, "health", 10));
    EXPECT_EQ(GameObject::STATE_ACTIVE, c->getState());
    EXPECT_EQ("noaction", c->getAction().m_type);
    EXPECT_EQ(10.0f, c->getDynAttr().m_health);
    EXPECT_TRUE(regioncheck::isConsistent(*m_region));
    EXPECT_EQ(1u, m_region->getGridunit(2, 2).getObjectsNr(WorldObject::GROUP_MONSTER));

    LevellingCreature* player = spawn<LevellingCreature>(6, "PLAYER", 1);
    player->getBaseAttr().m_experience = 100;
    // A gain of 300 against a threshold of 100 gives 2 levels: 300 minus 100 minus 150 leaves 50,
    // which is short of the next threshold of 225.
    EXPECT_TRUE(writeNumber(*player, "experience", 300));
    EXPECT_EQ(2, player->m_levels);
    EXPECT_FLOAT_EQ(50.0f, player->getDynAttr().m_experience);

    // A monster's level-up leaves the threshold as it is: one level, and the call ends.
    c->getBaseAttr().m_experience = 1;
    EXPECT_TRUE(writeNumber(*c, "experience", 1.0e9));
    EXPECT_TRUE(c->getNetEventMask() & Creature::NETEVENT_LEVEL);
}

TEST_F(CreatureValuesTest, IgnoredByAiAndTheEmotionSet)
{
    TestCreature* c = spawn(5, "MONSTER", 2);
    lua_pushboolean(L(), 1);
    // A boolean written to ignored_by_ai sets the IGNORED_BY_AI special flag.
    EXPECT_TRUE(c->setValue("ignored_by_ai"));
    EXPECT_EQ("true", read(*c, "ignored_by_ai"));
    EXPECT_TRUE(c->getBaseAttr().m_specialFlags & BaseAttributes::IGNORED_BY_AI);

    // A number given as the emotion set is stored as its string, here "12".
    EXPECT_TRUE(writeNumber(*c, "emotionset", 12));
    EXPECT_EQ("12", c->getEmotionSet());
    lua_pushstring(L(), "orcs");
    EXPECT_TRUE(c->setValue("emotionset"));
    EXPECT_EQ("orcs", read(*c, "emotionset"));

    // Before any set of that name is registered, the image is the empty string.
    EXPECT_EQ("", c->getEmotionImage("angry"));
    EmotionSet* set = new EmotionSet;
    set->m_name = "orcs";
    set->m_defaultImage = "orc_plain";
    set->m_emotionImages["angry"] = "orc_angry";
    ASSERT_TRUE(ObjectFactory::registerEmotionSet(set));
    EXPECT_EQ("orc_angry", c->getEmotionImage("angry"));
    // An emotion with no image of its own falls back to the set's default image.
    EXPECT_EQ("orc_plain", c->getEmotionImage("sad"));

    // A second set of the name is refused; the first stays.
    EmotionSet* second = new EmotionSet;
    second->m_name = "orcs";
    second->m_defaultImage = "other";
    LogCapture log;
    EXPECT_FALSE(ObjectFactory::registerEmotionSet(second));
    EXPECT_TRUE(log.contains("Emotionset with name orcs already exists"));
    EXPECT_EQ("orc_plain", c->getEmotionImage("sad"));
    // Resets the ObjectFactory so the registered set does not reach other tests.
    ObjectFactory::reset();
}

TEST_F(CreatureValuesTest, UnknownKeysGoToTheWorldObjectAndFail)
{
    TestCreature* c = spawn(5, "MONSTER", 2);
    c->setName(TranslatableString("Grim", ""));
    EXPECT_EQ("Grim", read(*c, "name"));
    // A key that neither Creature nor WorldObject knows pushes nothing.
    EXPECT_EQ("nothing", read(*c, "no_such_key"));
    int top = lua_gettop(L());
    lua_pushnumber(L(), 3);
    EXPECT_FALSE(c->setValue("no_such_key"));
    // A refused write leaves its value on the stack, so the test drops it itself.
    EXPECT_EQ(top + 1, lua_gettop(L()));
    lua_settop(L(), top);
}
