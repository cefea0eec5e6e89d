/*
 * Tests the player save format. A record read back must write the same text, an old version-9
 * record must load with defaults for later fields, broken records must be refused, and the Lua
 * script section must be written and replayed. save and load pass a Player through a StdStreamConv
 * over a stringstream. load's local flag tells the player's own record from a client's. richRecord
 * builds a saved character that sets every kind of value, and several tests start from it and edit
 * its text.
 */
#include "playertestutil.h"

#include "stdstreamconv.h"
#include "tempfolder.h"

#include <unistd.h>

#include <sstream>
#include <string>

using namespace playertest;

namespace
{
class PlayerSaveTest : public PlayerFixture
{
protected:
    static std::string save(const Player& player)
    {
        std::stringstream text;
        StdStreamConv cv(&text);
        player.toSavegame(&cv);
        return text.str();
    }

    static bool load(Player& player, const std::string& record, bool local = true)
    {
        std::stringstream text(record);
        StdStreamConv cv(&text);
        return player.fromSavegame(&cv, local);
    }

    /// A character of every kind of value, outside a World.
    static std::string richRecord()
    {
        // The tests that call this delete the fixture's World first, so this player is built and
        // saved outside any World.
        Player player(0, "warrior");
        player.setName(TranslatableString("Hero of Velmora", ""));
        player.setLook(femaleLook());
        player.getBaseAttr().m_level = 30;
        player.getBaseAttr().m_power = 44;
        player.setAttributePoints(3);
        player.setSkillPoints(2);
        player.getBaseAttr().m_abilities["fire_ball"].m_timerNr = 2;
        player.getBaseAttr().m_abilities["fire_ball"].m_timerValue = 1500;
        player.getDynAttr().m_experience = 1234.5f;
        player.getEquipement()->insertItem(makeItem("ring"), false, false, false);
        player.getEquipement()->insertItem(makeItem("great_axe"), false, false, false);
        player.getEquipement()->setGold(999);
        player.getStash()->insertItem(makeItem("tower_shield"), false, false, false);
        player.getStash()->setGold(5);
        // The waypoints are added as 4 then 2 and read back as the set {2, 4}.
        player.addWaypoint(4, false);
        player.addWaypoint(2, false);
        return save(player);
    }
};
} // namespace

TEST_F(PlayerSaveTest, ARecordReadBackWritesTheSameText)
{
    World::deleteWorld();
    std::string record = richRecord();
    // Script lines outside a game are kept as they are.
    size_t close = record.rfind("0 ", record.rfind("2 \n"));
    ASSERT_NE(std::string::npos, close);
    record.insert(close, "1 quest_done#~#=#~#true \n1 gold#~#=#~#3 \n");

    // A mage is loaded into, so the class read back must come from the record.
    Player player(0, "mage");
    LogCapture log;
    ASSERT_TRUE(load(player, record)) << log.text();
    EXPECT_EQ(record, save(player));
    EXPECT_EQ("warrior", player.getSubtype());
    EXPECT_EQ("Hero of Velmora", player.getName().getRawText());
    EXPECT_EQ("braids", player.getLook().m_hair);
    EXPECT_EQ("warrior_face", player.getEmotionSet());
    EXPECT_EQ(30, player.getBaseAttr().m_level);
    EXPECT_EQ(2, player.getSkillPoints());
    EXPECT_EQ(999, player.getEquipement()->getGold());
    EXPECT_EQ("tower_shield", player.getStash()->getItem(Equipement::BIG_ITEMS)->m_subtype);
    // The kept lines come back with #~# turned into spaces.
    EXPECT_EQ((std::list<std::string>{"quest_done = true", "gold = 3"}), player.getSavedScriptVariables());
    EXPECT_EQ((std::set<short>{2, 4}), player.getKnownWaypoints());
}

TEST_F(PlayerSaveTest, AVersionNineRecordTakesTheDefaultsOfLaterFields)
{
    World::deleteWorld();
    // A version-9 record that stops before the fields added later. "Old#~#Hero" must read back as
    // "Old Hero".
    const std::string record = "9 warrior Old#~#Hero 1 warrior_m _m \n"
                               "5 250.5 \n"
                               "3 12 30 20 10 11 \n"
                               "2 1 \n"
                               "100 150 1.5 \n"
                               "0 5 0 0 \n"
                               "342 60 \n"
                               "1 \nattack -1 0 0 \n"
                               "attack attack fire_ball \n"
                               "testregion start \n"
                               "0 \n75 \n"
                               "1 x#~#=#~#1 \n0 "
                               "1 \n3 ";
    Player player(0, "mage");
    ASSERT_TRUE(load(player, record));
    EXPECT_EQ("Old Hero", player.getName().getRawText());
    EXPECT_EQ("warrior_m", player.getLook().m_renderInfo);
    EXPECT_EQ("_m", player.getLook().m_itemSuffix);
    EXPECT_EQ(5, player.getBaseAttr().m_level);
    EXPECT_FLOAT_EQ(250.5f, player.getDynAttr().m_health);
    EXPECT_EQ(20, player.getBaseAttr().m_power);
    EXPECT_EQ(11, player.getBaseAttr().m_willpower);
    EXPECT_EQ(5, player.getBaseAttr().m_resistances[DAMAGE_AIR]);
    EXPECT_EQ("fire_ball", player.getRightAction());
    EXPECT_EQ("fire_ball", player.getAlternateAction());
    EXPECT_FALSE(player.isUsingSecondWeaponSet());
    EXPECT_EQ(0, player.getStash()->getNumberItems());
    // The starting items of the class are removed, and only the record's gold, 75, is kept.
    EXPECT_EQ(0, player.getEquipement()->getNumberItems()) << "the starting items go";
    EXPECT_EQ(75, player.getEquipement()->getGold());
    EXPECT_EQ(1u, player.getBaseAttr().m_abilities.size());
    EXPECT_EQ((std::set<short>{3}), player.getKnownWaypoints());
}

TEST_F(PlayerSaveTest, MalformedRecordsAreRefusedWithoutACrash)
{
    World::deleteWorld();
    const std::string good = richRecord();
    // The class's abilities, its base ability and the one the record adds.
    const std::string abilities =
        std::to_string(ObjectFactory::getPlayerBasicData("warrior")->m_baseAttributes.m_abilities.size() + 2);
    const struct
    {
        const char* name;
        std::string from;
        std::string to;
        const char* log;
    } cases[] = {
        {"a future version", "20 warrior", "21 warrior", "bad version"},
        {"an unknown class", "20 warrior", "20 dragon", "unknown player class"},
        {"a gender out of range", "Velmora 2 ", "Velmora 9 ", "bad look"},
        {"a level of 0", "\n30 ", "\n0 ", "bad level"},
        {"a negative ability count", "\n" + abilities + " \n", "\n-" + abilities + " \n", "bad ability count"},
        {"a timer number out of range", "fire_ball 2 ", "fire_ball 77 ", "bad timer number"},
        {"an impossible item count", "\n5 \n", "\n30000 \n", "bad equipment"},
        {"a waypoint count beyond the data", "0 2 \n2 4 ", "0 2000 \n2 4 ", "bad waypoint count"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string record = good;
        size_t at = record.find(c.from);
        ASSERT_NE(std::string::npos, at);
        // Only the first match of from is replaced, so each from is chosen to occur first at the
        // field under test.
        record.replace(at, c.from.size(), c.to);
        LogCapture log;
        Player player(0, "mage");
        EXPECT_FALSE(load(player, record));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
    // Every prefix, in steps of 7 characters and stopping before the last two, must be refused.
    for (size_t cut = 0; cut + 2 < good.size(); cut += 7)
    {
        Player player(0, "mage");
        EXPECT_FALSE(load(player, good.substr(0, cut))) << "cut at " << cut;
    }
}

TEST_F(PlayerSaveTest, InAGameTheScriptsWriteAndReplayTheirSection)
{
    // The script defines the tables and hooks the player save calls. writeSavegame writes three
    // lines, the middle one a call that a client's record must not be able to run.
    EventSystem::doString("playervars = {} quests = {} "
                          "function addPlayer(id) playervars[id] = {} end "
                          "function initPlayerVars(id) initialised = id end "
                          "function writeSavegame() writeString('gold_found = 3') writeNewline() "
                          "writeString('os.exit()') writeNewline() writeString('quest_done = true') end");
    Player* player = addPlayer(10);
    const std::string record = save(*player);
    // Each script line is written as "1 " plus its text with spaces as #~#, and "0 " ends the
    // section.
    EXPECT_NE(std::string::npos, record.find("1 gold_found#~#=#~#3 \n1 os.exit() \n1 quest_done#~#=#~#true 0 \n"));

    // A client's record: its lines fill only the player's variables, in the restricted environment.
    Player remote(7, "");
    LogCapture log;
    // A client's record is loaded with local false.
    ASSERT_TRUE(load(remote, record, false));
    lua_State* L = EventSystem::getLuaState();
    EventSystem::doString("return playervars[7].gold_found, playervars[7].quest_done, initialised, quest_done");
    // The four returned values sit at stack indices -4 to -1, in the order they were returned.
    EXPECT_EQ(3, lua_tonumber(L, -4));
    EXPECT_TRUE(lua_toboolean(L, -3)) << "the line after a failing one still runs";
    EXPECT_EQ(7, lua_tonumber(L, -2));
    EXPECT_TRUE(lua_isnil(L, -1)) << "no global of the client's";
    // Emptying the stack keeps the next Lua call from reading stale values.
    lua_settop(L, 0);
}

TEST_F(PlayerSaveTest, TheOwnRecordRestoresQuestsAndVariablesAndSkipsCallsOutside)
{
    // base.lua from the game data supplies the quest handling that the save and load use.
    EventSystem::doFile((std::string(VELMORA_GAME_DATA) + "/lua/base.lua").c_str());
    EventSystem::doString("goblins = {started = true, kills = 3} quests.goblins = goblins "
                          "rats = {started = true, finished = true} quests.rats = rats");
    Player* player = addPlayer(1);
    std::string record = save(*player);

    // A hand-edited record: a line that would reach the system between the two quest lines.
    TempFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string marker = folder / "marker";
    std::stringstream extra;
    StdStreamConv extraCv(&extra);
    // The leading 1 marks a script line, like those the save writes.
    extraCv.writeChar(1);
    extraCv.writeString("os.execute(\"touch " + marker + "\")");
    extraCv.writeNewline();
    size_t later = record.find("1 rats");
    ASSERT_NE(std::string::npos, later) << record;
    // The extra line must fall between the two quest lines, so the rats line shows that loading
    // goes on after the failing one.
    ASSERT_LT(record.find("1 goblins"), later) << record;
    record.insert(later, extra.str());

    // All script state is wiped, so every value checked below must come from the record.
    EventSystem::doString("goblins = nil rats = nil quests.goblins = nil quests.rats = nil playervars = {}");
    Player loaded(1, "");
    LogCapture log;
    ASSERT_TRUE(load(loaded, record, true));

    const struct
    {
        const char* expression;
        const char* value;
    } restored[] = {
        {"return quests.goblins.kills", "3"},
        {"return tostring(goblins.started)", "true"},
        {"return tostring(quests.rats.finished)", "true"},
        {"return playervars[1].goblins.kills", "3"},
        {"return tostring(playervars[1].rats.finished)", "true"},
    };
    lua_State* L = EventSystem::getLuaState();
    for (const auto& r : restored)
    {
        EventSystem::doString(r.expression);
        const char* value = lua_tostring(L, -1);
        EXPECT_EQ(r.value, std::string(value != nullptr ? value : "(nil)")) << r.expression;
        lua_settop(L, 0);
    }
    // The marker file must not exist. access returns nonzero when it is missing.
    EXPECT_NE(0, access(marker.c_str(), F_OK)) << "the os.execute line ran";
    EXPECT_TRUE(log.contains("attempt to index global 'os' (a nil value)")) << log.text();
}
