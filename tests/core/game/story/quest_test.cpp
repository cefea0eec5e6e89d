/*
 * Tests Quest against the Lua state held by EventSystem. init either extends an existing global
 * table or creates one and files it under quests, getState reads the started, finished and failed
 * flags from that table, and descriptions are Lua code that returns a template and its arguments.
 * toString and fromString carry the description source, and source that does not compile is
 * dropped. The fixture starts and cleans up EventSystem for each test, so Lua globals never carry
 * over.
 */
#include "quest.h"

#include "charconv.h"
#include "eventsystem.h"
#include "stdstreamconv.h"
#include "worldtestutil.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <sstream>

namespace
{
class QuestTest : public ::testing::Test
{
protected:
    void SetUp() override { EventSystem::init(); }
    void TearDown() override { EventSystem::cleanup(); }
};

TEST_F(QuestTest, InitKeepsATableThatExists)
{
    // The rats table exists before init, so its fields must survive and only the init code is run
    // on it.
    EventSystem::doString("quests = {} rats = {started = true, killed = 4}");
    Quest quest(TranslatableString("Rats", ""), "rats");
    quest.setInit("rats.inited = true");
    quest.init();
    EXPECT_EQ(worldtest::luaValue("rats.killed"), "4");
    EXPECT_EQ(worldtest::luaValue("rats.inited"), "true");
    // The line that files it in quests belongs to the new-table branch.
    EXPECT_EQ(worldtest::luaValue("quests.rats"), "nil");

    Quest fresh(TranslatableString("Wolves", ""), "wolves");
    fresh.init();
    // A new table starts with started set to false.
    EXPECT_EQ(worldtest::luaValue("wolves.started"), "false");
    EXPECT_EQ(worldtest::luaValue("quests.wolves == wolves"), "true");
}

TEST_F(QuestTest, StateFollowsTheTable)
{
    EventSystem::doString("quests = {}");
    Quest quest(TranslatableString("Rats", ""), "rats");
    quest.init();
    struct Case
    {
        const char* lua;
        int state;
    };
    // The cases run in order on one table, so each builds on the flags left by the previous one.
    // In the last case failed is still true from the case before it, so the state stays 3 even
    // though started is true and finished is false.
    const Case cases[] = {
        {"rats.started = false", 0},
        {"rats.started = true", 1},
        {"rats.finished = true", 2},
        {"rats.failed = true", 3},
        {"rats.finished = false rats.started = true", 3},
    };
    for (const Case& c : cases)
    {
        EventSystem::doString(c.lua);
        EXPECT_EQ(quest.getState(), c.state) << c.lua;
    }
    // No table: no state, and nothing else popped off the stack.
    lua_State* L = EventSystem::getLuaState();
    // A sentinel value under the call shows whether getState pops more than it pushed.
    lua_pushstring(L, "2");
    int top = lua_gettop(L);
    Quest missing(TranslatableString("Ghosts", ""), "ghosts");
    EXPECT_EQ(missing.getState(), 0);
    EXPECT_EQ(lua_gettop(L), top);
    lua_settop(L, 0);
}

TEST_F(QuestTest, DescriptionsAndTheirCopy)
{
    lua_State* L = EventSystem::getLuaState();
    Quest quest(TranslatableString("Rats", ""), "rats");
    quest.setDomain("quests");
    // The returned table holds the template at index 0 and its arguments from 1 on, so "$1"
    // becomes "5".
    quest.setDescription("return {[0] = 'Kill $1 rats', '5'}");
    EXPECT_EQ(quest.getDescription(), "Kill 5 rats");

    // Code that returns nothing reads nothing: the value below it stays.
    quest.setDescription("local x = 1");
    lua_pushstring(L, "stray");
    EXPECT_EQ(quest.getDescription(), "");
    // Only "stray" is left on the stack.
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);

    std::stringstream text;
    StdStreamConv out(&text);
    Quest sent(TranslatableString("Rats", ""), "rats");
    sent.setDescription("return 'Go'");
    sent.toString(&out);
    StdStreamConv in(&text);
    TranslatableString name;
    std::string table;
    // The reads mirror what toString wrote: first the name, then the table name, then the rest
    // through fromString.
    name.fromString(&in);
    in.readString(table);
    Quest copy(name, table);
    copy.fromString(&in);
    EXPECT_EQ(copy.getTableName(), "rats");
    EXPECT_EQ(copy.getDescription(), "Go");

    // A description that does not compile leaves the quest without one.
    std::stringstream broken;
    StdStreamConv brokenOut(&broken);
    // Only a description source is written, and it does not compile.
    brokenOut.writeString("return ((");
    StdStreamConv brokenIn(&broken);
    Quest bad(TranslatableString("Bad", ""), "bad");
    bad.fromString(&brokenIn);
    EXPECT_EQ(bad.getDescriptionSource(), "");
    EXPECT_EQ(bad.getDescription(), "");
}
} // namespace
