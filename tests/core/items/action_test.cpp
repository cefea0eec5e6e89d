/*
 * Tests loading ability definitions from XML files and elements into the static ability table of
 * Action, looking them up by type, the log lines for odd or bad input, and writing an action
 * record and reading it back. TearDown empties the table after each test, so every test starts
 * without abilities. The fixture's Lua state is the one the loaded Lua code runs in, as the zap
 * test reads a global from it after executing a code reference.
 */
#include "action.h"

#include "itemtestutil.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
/// The names of the built-in code of an ability part.
std::list<std::string> namesOf(const AbilityImplementation& implementation)
{
    // An empty CppImplementation element still adds an entry, with an empty name.
    std::list<std::string> names;
    for (const CppCode& code : implementation.m_cppImplementation)
        names.push_back(code.m_name);
    return names;
}

const std::string ABILITIES_DIR = VELMORA_TEST_DATA "/abilities/";

class ActionTest : public ::testing::Test
{
protected:
    // The ability table is static, so without clearing it one test's abilities would leak into the
    // next.
    void TearDown() override { Action::clearAbilityData(); }
    LuaState m_lua;
};
} // namespace

TEST_F(ActionTest, LoadsAbilityFileWithItsLogLines)
{
    LogCapture log;
    ASSERT_TRUE(Action::loadAbilityData(ABILITIES_DIR + "abilities.xml"));
    // The second file repeats attack, which is warned about and skipped, and adds further
    // abilities to the same table.
    ASSERT_TRUE(Action::loadAbilityData(ABILITIES_DIR + "more_abilities.xml"));
    // Debug lines for unexpected child elements, an error for bash's target type, and one warning
    // for each repeated definition of attack.
    EXPECT_EQ((std::vector<std::string>{
                  "[D] unexpected element of <Ability>: Ability", "[D] unexpected element of <Ability>: Sound",
                  "[E] invalid target type for ability bash", "[W] Ability info for attack already exists",
                  "[W] Ability info for attack already exists"}),
              log.lines());

    std::vector<std::string> keys;
    for (const auto& entry : Action::getAbilityTable())
        keys.push_back(entry.first);
    // The table lists its keys in ascending order, with the abilities of both files merged.
    EXPECT_EQ((std::vector<std::string>{"attack", "bash", "battle_cry", "fire_bolt"}), keys);

    const AbilityInfo* attack = Action::getActionInfo("attack");
    ASSERT_NE(nullptr, attack);
    EXPECT_EQ("Attack", attack->m_name) << "the first definition wins";
    EXPECT_EQ(1000.0f, attack->m_time);
    EXPECT_EQ(0.6f, attack->m_criticalPercent);
    EXPECT_EQ(AbilityInfo::MELEE, attack->m_targetType);
    EXPECT_EQ("noaction", attack->m_baseAbility);
    EXPECT_EQ((std::list<std::string>{"dmg_at_target"}), namesOf(attack->m_damage));

    const AbilityInfo* cry = Action::getActionInfo("battle_cry");
    ASSERT_NE(nullptr, cry);
    EXPECT_EQ(AbilityInfo::MUTE_AFFECTED, cry->m_flags) << "a projectile flag directly under Ability sets nothing";
    EXPECT_EQ(0, cry->m_projectileFlags);
    EXPECT_EQ("attack", cry->m_baseAbility);
    EXPECT_EQ(1.0f, cry->m_time);
    EXPECT_EQ(2, cry->m_timerNr);
    EXPECT_EQ(30000.0f, cry->m_timerValue);
    EXPECT_EQ(6.0f, cry->m_radius);
    EXPECT_EQ(AbilityInfo::SELF, cry->m_targetType);
    EXPECT_EQ((std::list<std::string>{"dmg_at_target", "basemod_at_self"}), namesOf(cry->m_effect));
    // battle_cry's base modifier gets a Lua reference other than -2, while its effect keeps -2,
    // the value an uncompilable snippet also leaves in the zap test.
    EXPECT_NE(-2, cry->m_baseModImplementation.m_luaImplementation);
    EXPECT_EQ(-2, cry->m_effect.m_luaImplementation);

    const AbilityInfo* bash = Action::getActionInfo("bash");
    // The error about the target type still keeps bash in the table, with the target type NONE.
    ASSERT_NE(nullptr, bash) << "an invalid target type keeps the entry";
    EXPECT_EQ(AbilityInfo::NONE, bash->m_targetType);

    const AbilityInfo* bolt = Action::getActionInfo("fire_bolt");
    ASSERT_NE(nullptr, bolt);
    EXPECT_EQ("FIRE_BOLT", bolt->m_projectileType);
    EXPECT_EQ(2, bolt->m_projectileCounter);
    EXPECT_EQ(0.01f, bolt->m_projectileSpeed);
    EXPECT_EQ(0.2f, bolt->m_projectileRadius);
    EXPECT_EQ(AbilityInfo::EXPLODES | AbilityInfo::BOUNCING, bolt->m_projectileFlags);
    EXPECT_EQ((std::list<std::string>{"proj_at_target", "dmg_at_target"}), namesOf(bolt->m_damage))
        << "several elements of one kind add to one implementation";
}

TEST_F(ActionTest, LookupsAndFailures)
{
    {
        LogCapture log;
        // A file that fails to parse and one that does not exist fail alike, each with one debug
        // line naming the path.
        EXPECT_FALSE(Action::loadAbilityData(ABILITIES_DIR + "broken.xml"));
        EXPECT_FALSE(Action::loadAbilityData(ABILITIES_DIR + "missing.xml"));
        EXPECT_EQ((std::vector<std::string>{"[D] Failed to load file " + ABILITIES_DIR + "broken.xml",
                                            "[D] Failed to load file " + ABILITIES_DIR + "missing.xml"}),
                  log.lines());
    }
    ASSERT_TRUE(Action::loadAbilityData(ABILITIES_DIR + "abilities.xml"));
    EXPECT_EQ("attack", Action::getActionType("attack"));
    // inner_strike has no AbilityInfo, yet getActionType answers "noaction" for it.
    EXPECT_EQ("noaction", Action::getActionType("inner_strike"));
    EXPECT_EQ(nullptr, Action::getActionInfo("inner_strike"));
    EXPECT_EQ("Battle cry", Action::getName("battle_cry"));
    EXPECT_EQ("Hits once", Action::getDescription("attack"));

    LogCapture log;
    // An unknown type gives an empty name and description, with a warning for each call.
    EXPECT_EQ("", Action::getName("fly"));
    EXPECT_EQ("", Action::getDescription("fly"));
    EXPECT_EQ((std::vector<std::string>{"[W] unknown action: fly", "[W] unknown action: fly"}), log.lines());
}

TEST_F(ActionTest, LuaImplementationAndZeroTime)
{
    TiXmlDocument doc;
    doc.Parse("<Ability type=\"zap\" time=\"0\"><Effect>"
              "<LuaImplementation>zapped = (zapped or 0) + 1</LuaImplementation>"
              "<LuaImplementation>zapped = 10</LuaImplementation>"
              "<CppImplementation/></Effect>"
              "<DynAttributesMod><LuaImplementation>this is not lua</LuaImplementation></DynAttributesMod>"
              "</Ability>");
    {
        // Only lines at warning level or above are captured, so the debug lines the load may write
        // do not count.
        LogCapture log(LOGLEVEL_WARNING);
        Action::loadAbility(doc.RootElement());
        EXPECT_EQ(std::vector<std::string>{"[W] invalid time for ability zap, using 1"}, log.lines());
    }
    const AbilityInfo* zap = Action::getActionInfo("zap");
    ASSERT_NE(nullptr, zap);
    // A time of 0 is replaced by 1 with a warning, since the time is used as a divisor.
    EXPECT_EQ(1.0f, zap->m_time) << "an action time is a divisor";
    EXPECT_EQ((std::list<std::string>{""}), namesOf(zap->m_effect));
    EXPECT_EQ(-2, zap->m_dynModImplementation.m_luaImplementation);
    // Running the effect's code must leave zapped at 10.
    ASSERT_TRUE(EventSystem::executeCodeReference(zap->m_effect.m_luaImplementation));
    lua_getglobal(m_lua.get(), "zapped");
    EXPECT_EQ(10, lua_tonumber(m_lua.get(), -1)) << "the last code replaces the first";
}

TEST_F(ActionTest, RecordRoundTrip)
{
    Action a("attack");
    // The record is written through a packet pipe and read into a different Action whose goal
    // fields are preset.
    a.m_time = 1500;
    a.m_elapsedTime = 250.5f;
    a.m_weaponKind = 2;
    a.m_goalX = 3;

    PacketRoundTrip pipe;
    a.toString(&pipe.out());
    Action back;
    back.m_goalX = 9;
    back.m_goalObjectId = 4;
    ASSERT_TRUE(back.fromString(&pipe.in()));
    EXPECT_EQ("attack", back.m_type);
    EXPECT_EQ(1500.0f, back.m_time);
    EXPECT_EQ(250.5f, back.m_elapsedTime);
    EXPECT_EQ(2, back.m_weaponKind);
    // Goal fields are not written, so the values preset on the reader survive.
    EXPECT_EQ(9.0f, back.m_goalX) << "the goal is not part of the form";
    EXPECT_EQ(4, back.m_goalObjectId);

    a.m_weaponKind = -3;
    std::stringstream stream;
    StdStreamConv out(&stream);
    a.toString(&out);
    StdStreamConv in(&stream);
    ASSERT_TRUE(back.fromString(&in));
    // The second trip goes through a std::stringstream; a negative weapon kind must come back with
    // its sign.
    EXPECT_EQ(-3, back.m_weaponKind) << "read back sign-extended";
}
