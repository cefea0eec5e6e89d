/*
 * Tests how scripts write their savegame section, read one back and collect per-player update
 * strings. Each test shares one Lua state whose SetUp defines the tables and hooks the read path
 * uses. read wraps a section string in a stream converter so readSavegame sees it as a file. A
 * written section ends with the marker "0 ", each line starts with "1 ", and the blanks inside a
 * line appear as "#~#" in the expected text.
 */
#include "eventsystem.h"

#include "scripttestutil.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class ScriptSavegameTest : public ::testing::Test, public LuaStateTest
{
protected:
    void SetUp() override
    {
        // initPlayerVars stores its id in the global initialised so a test can check that a server
        // read called it.
        EventSystem::doString("playervars = {} quests = {} "
                              "function addPlayer(id) playervars[id] = {} end "
                              "function initPlayerVars(id) initialised = id end");
    }

    // local and server pass straight through; false means the section could not be read, for
    // example when it lacks the closing "0 ".
    static bool read(const std::string& section, int id, bool local, bool server)
    {
        std::stringstream text(section);
        StdStreamConv cv(&text);
        return EventSystem::readSavegame(&cv, id, local, server);
    }
};
} // namespace

TEST_F(ScriptSavegameTest, TheScriptsWriteTheirLinesBetweenTheMarkers)
{
    // The third case shows that an error part-way through writeSavegame keeps the lines already
    // written and still ends the section with "0 ".
    const struct
    {
        const char* script;
        const char* section;
    } cases[] = {
        {"function writeSavegame() end", "0 "},
        {"function writeSavegame() writeString('a = 1') writeNewline() writeString('b = 2') end",
         "1 a#~#=#~#1 \n1 b#~#=#~#2 0 "},
        {"function writeSavegame() writeString('a = 1') error('broken') end", "1 a#~#=#~#1 0 "},
    };
    for (const auto& c : cases)
    {
        // Each case redefines writeSavegame in the shared state, replacing the previous case's
        // version.
        EventSystem::doString(c.script);
        std::stringstream text;
        StdStreamConv cv(&text);
        EventSystem::writeSavegame(&cv);
        EXPECT_EQ(c.section, text.str()) << c.script;
    }
}

TEST_F(ScriptSavegameTest, LinesRunLocallyAndAsThePlayersVariablesOnTheServer)
{
    // A client read (local true, server false) puts the assignment into quests and leaves
    // playervars[4] without it.
    ASSERT_TRUE(read("1 t#~#=#~#{1} \n1 flag \n0 ", 4, true, false));
    EXPECT_EQ("1", eval("return quests.t[1]")) << "the key keeps the blank before the '='";
    EXPECT_EQ("nil", eval("return tostring(playervars[4].t)")) << "a client keeps no player variables";

    // On the server each line assigns into playervars[7] rather than a global; the failing
    // "os.exit()" line does not stop the line after it.
    ASSERT_TRUE(read("1 gold#~#=#~#3 \n1 os.exit() \n1 done#~#=#~#true 0 ", 7, false, true));
    EXPECT_EQ("3", eval("return playervars[7].gold"));
    EXPECT_EQ("true", eval("return tostring(playervars[7].done)")) << "the line after a failing one runs";
    EXPECT_EQ("nil", eval("return tostring(gold)"));
    EXPECT_EQ("7", eval("return initialised"));

    EXPECT_FALSE(read("1 gold#~#=#~#3 ", 8, false, true)) << "no end marker";
}

TEST_F(ScriptSavegameTest, UpdateStringsCollectPerPlayerUntilCleared)
{
    // writeUpdateString with no text adds nothing, so player 4's string stays empty.
    EventSystem::doString("writeUpdateString(3, 'x()') writeUpdateString(3, 'x()') writeUpdateString(4)");
    EXPECT_EQ("x()x()", EventSystem::getPlayerUpdateString(3));
    EXPECT_EQ("", EventSystem::getPlayerUpdateString(4));
    EventSystem::clearPlayerUpdateString(3);
    EXPECT_EQ("", EventSystem::getPlayerUpdateString(3));
}
