#include "luasandbox.h"

#include "scripttestutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

namespace
{
class RestrictedLuaTest : public ::testing::Test, public LuaStateTest
{
protected:
    // The first result of restricted text as text ("nil" for none or nil), or "failed".
    static std::string run(const std::string& lua, const std::vector<std::string>& shared = {})
    {
        int top = lua_gettop(L());
        bool ok = EventSystem::doRestrictedString(lua, shared);
        std::string result = "failed";
        if (ok)
        {
            lua_getglobal(L(), "tostring");
            if (lua_gettop(L()) > top + 1)
                lua_pushvalue(L(), top + 1);
            else
                lua_pushnil(L());
            lua_call(L(), 1, 1);
            result = lua_tostring(L(), -1);
        }
        lua_settop(L(), top);
        return result;
    }

    // The main state still runs unrestricted code, memory-hungry code included.
    static void expectMainStateWorks()
    {
        EXPECT_EQ("2", eval("return 1 + 1"));
        EXPECT_EQ("2", eval("return ('abc'):find('b')"));
        EXPECT_EQ("50000000", eval("local big = ('x'):rep(1000):rep(50000) return #big"));
        EXPECT_EQ(0, lua_gettop(L()));
    }
};
} // namespace

TEST_F(RestrictedLuaTest, NothingReachesOutsideTheGame)
{
    const char* const hidden[] = {
        "os",
        "io",
        "package",
        "require",
        "module",
        "dofile",
        "loadfile",
        "load",
        "loadstring",
        "debug",
        "getfenv",
        "setfenv",
        "getmetatable",
        "setmetatable",
        "collectgarbage",
        "coroutine",
        "newproxy",
        "_G",
        "pcall",
        "xpcall",
        "print",
        "gcinfo",
        "string.find",
        "string.gsub",
        "string.match",
        "string.gmatch",
        "string.dump",
        "math.randomseed",
        "('x').find",
        "('x').dump",
    };
    for (const char* name : hidden)
        EXPECT_EQ("nil", run(std::string("return ") + name)) << name;
    EXPECT_EQ("AB 3 b,c 2 7", run("local t = {'b'} table.insert(t, 'c') "
                                  "return string.format('%s %d %s %d %d', ('ab'):upper(), #'abc', "
                                  "table.concat(t, ','), math.max(1, 2), select('#', 1, 2, 3, 4, 5, 6, 7))"));
    expectMainStateWorks();
}

TEST_F(RestrictedLuaTest, RunawayTextFailsCleanly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"while true do end", "instruction limit reached"},
        {"local function f() return f() end return f()", "instruction limit reached"},
        {"return ('x'):rep(1e9)", "not enough memory"},
        {"return string.rep('ab', 1e9)", "not enough memory"},
        {"local t = {} for i = 1, 1e9 do t[i] = i end", ""},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        EXPECT_EQ("failed", run(c.first)) << c.first;
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(log.contains(c.second)) << c.first << ": " << log.text();
        expectMainStateWorks();
    }
    // An empty text repeated costs nothing and is allowed.
    EXPECT_EQ("", run("return (''):rep(1e18) .. string.rep('', 1e18)"));
}

TEST_F(RestrictedLuaTest, SlowTextEndsAtTheDeadline)
{
    // The sandbox's clock moves 100 ms each time it is read: a 200 ms budget ends
    // a run within a few checks, however fast or loaded the machine. (How long real
    // slow instructions take to stop is measured by the sandbox's benchmark.)
    auto time = std::chrono::steady_clock::time_point();
    LuaSandbox::Clock steady = LuaSandbox::setClock(
        [&time]
        {
            time += std::chrono::milliseconds(100);
            return time;
        });
    const char* const cases[] = {
        // No other limit than the deadline can end these.
        "while true do end",
        "local n = 0 repeat n = n + 1 until n < 0",
        // Each of these instructions takes milliseconds: their runs would last minutes.
        "local s = ('x'):rep(2 ^ 20) while true do s = s:upper():lower() end",
        "local s = ('ab'):rep(2 ^ 21) for i = 1, 1e9 do local t = s:rep(2) end",
        "local s = ('x'):rep(2 ^ 20) local t = {} for i = 1, 1e9 do t[i % 4] = s:reverse() .. i end",
    };
    // Far more instructions than the deadline lets run.
    LuaSandbox::setLimits(1000000000, 32u << 20, 200);
    for (const char* lua : cases)
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        EXPECT_EQ("failed", run(lua)) << lua;
        testing::internal::GetCapturedStdout();
        // Past the deadline the run gets no more memory either: whichever comes first ends it.
        EXPECT_TRUE(log.contains("time limit reached") || log.contains("not enough memory")) << lua << log.text();
        EXPECT_FALSE(log.contains("instruction limit reached")) << lua;
        expectMainStateWorks();
    }
    // Each run has a budget of its own, counted from its start.
    LuaSandbox::setLimits(1000000, 32u << 20);
    EXPECT_EQ("3", run("local n = 0 for i = 1, 3 do n = n + 1 end return n"));
    LuaSandbox::setClock(std::move(steady));
}

TEST_F(RestrictedLuaTest, RunsInARowLeaveTheStateAtItsSize)
{
    // Each text fills its budget with garbage and fails; the next one must not count it.
    eval("collectgarbage()");
    const size_t before = LuaSandbox::getMemoryUsed();
    LuaSandbox::setLimits(200000, 4u << 20);
    for (int i = 0; i < 10; ++i)
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        EXPECT_EQ("failed", run("local s = ('x'):rep(1000) for i = 1, 1e9 do local t = s .. i end"));
        EXPECT_EQ("failed", run("local t = {} for i = 1, 1e9 do t[i] = ('y'):rep(1000) .. i end"));
        testing::internal::GetCapturedStdout();
    }
    LuaSandbox::setLimits(1000000, 32u << 20);
    EXPECT_LT(LuaSandbox::getMemoryUsed(), before + (256u << 10));
}

TEST_F(RestrictedLuaTest, BytecodeIsRefused)
{
    std::string bytecode = eval("return string.dump(function() return 'compiled' end)");
    ASSERT_EQ('\033', bytecode[0]);
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ("failed", run(bytecode));
    EXPECT_EQ(-2, EventSystem::createRestrictedCodeReference(bytecode));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2u, log.count("lua error precompiled code is refused")) << log.text();
}

TEST_F(RestrictedLuaTest, OnlySharedGlobalsAreReadOrWritten)
{
    eval("hidden = 1 function updatePlayerVars() return 'game' end");
    EXPECT_EQ("true", run("playervars[7] = {quest = 3} return true", {"playervars"}));
    EXPECT_EQ("3", eval("return playervars[7].quest"));

    EXPECT_EQ("nil", run("return hidden"));
    EXPECT_EQ("5", run("secret = 5 return secret"));
    EXPECT_EQ("nil", eval("return tostring(secret)"));

    EXPECT_EQ("true", run("goblin_raid = {started = true} return goblin_raid.started", {"goblin_raid"}));
    EXPECT_EQ("true", eval("return tostring(goblin_raid.started)"));

    // Library names are never shared, and game functions cannot be replaced.
    EXPECT_EQ("nil", run("return os", {"os", "_G", "debug"}));
    EXPECT_EQ("game", run("return updatePlayerVars()", {"updatePlayerVars"}));
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ("failed", run("updatePlayerVars = function() return 'evil' end", {"updatePlayerVars"}));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.contains("global updatePlayerVars cannot be replaced")) << log.text();
    EXPECT_EQ("game", eval("return updatePlayerVars()"));
}

TEST_F(RestrictedLuaTest, RestrictedCodeReferencesKeepTheirEnvironmentAndLimits)
{
    int counter = EventSystem::createRestrictedCodeReference("calls = (calls or 0) + 1 return calls");
    ASSERT_NE(-2, counter);
    for (const char* expected : {"1", "2"})
    {
        ASSERT_TRUE(EventSystem::executeCodeReference(counter));
        EXPECT_EQ(expected, EventSystem::getReturnValue());
    }
    EXPECT_EQ("nil", eval("return tostring(calls)"));

    int loop = EventSystem::createRestrictedCodeReference("while true do end");
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(EventSystem::executeCodeReference(loop));
    EXPECT_FALSE(EventSystem::executeCodeReference(loop));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2u, log.count("instruction limit reached")) << log.text();
    expectMainStateWorks();
    EventSystem::clearCodeReference(counter);
    EventSystem::clearCodeReference(loop);
}

TEST_F(RestrictedLuaTest, TheGamesOwnHookAndNativeFunctionsAreUnaffected)
{
    eval("function idle() end debug.sethook(idle, '', 100000000)");
    EventSystem::registerFunction("bigNative",
                                  [](lua_State* L) -> int
                                  {
                                      std::string big(8 << 20, 'n');
                                      lua_pushlstring(L, big.data(), big.size());
                                      return 1;
                                  });
    LuaSandbox::setLimits(1000000, 1 << 20);
    EXPECT_EQ("8388608", run("return #bigNative()", {"bigNative"}));
    testing::internal::CaptureStdout();
    EXPECT_EQ("failed", run("return ('x'):rep(4 * 1024 * 1024)"));
    testing::internal::GetCapturedStdout();
    LuaSandbox::setLimits(1000000, 32u << 20);
    EXPECT_EQ("true", eval("return tostring(debug.gethook() == idle)"));
    eval("debug.sethook()");
}

namespace
{
/// A developer's own scripts, run from a tool.
class ToolRunTest : public RestrictedLuaTest
{
protected:
    // The first result of a tool run as text ("nil" for none), or "failed: " and Lua's message.
    static std::string runTool(const std::string& lua)
    {
        int top = lua_gettop(L());
        std::string error;
        bool ok = EventSystem::doToolString(lua, "tool.lua", &error);
        std::string result = "failed: " + error;
        if (ok)
        {
            lua_getglobal(L(), "tostring");
            if (lua_gettop(L()) > top + 1)
                lua_pushvalue(L(), top + 1);
            else
                lua_pushnil(L());
            lua_call(L(), 1, 1);
            result = lua_tostring(L(), -1);
        }
        lua_settop(L(), top);
        return result;
    }

    /// The sandbox's clock stands still while it lives: a run ends by its instructions or
    /// memory alone, however slow the machine.
    class StoppedClock
    {
    public:
        StoppedClock() : m_before(LuaSandbox::setClock([] { return std::chrono::steady_clock::time_point(); })) {}
        ~StoppedClock() { LuaSandbox::setClock(std::move(m_before)); }
        StoppedClock(const StoppedClock&) = delete;
        StoppedClock& operator=(const StoppedClock&) = delete;

    private:
        LuaSandbox::Clock m_before;
    };
};
} // namespace

TEST_F(ToolRunTest, AToolScriptHasTheWholeLibraryAndFarMoreThanRestrictedText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"return os ~= nil and io ~= nil and debug ~= nil and loadstring ~= nil", "true"},
        {"return (('a.b.c'):gsub('%.', '-'))", "a-b-c"},
        // More instructions and more memory than restricted text may take.
        {"local n = 0 for i = 1, 3e6 do n = n + 1 end return n", "3000000"},
        {"local t = {} for i = 1, 48 do t[i] = ('x'):rep(2 ^ 20) .. i end return #t", "48"},
        {"error('stopped here')", "failed: tool.lua:1: stopped here"},
    };
    StoppedClock clock;
    for (const auto& c : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.second, runTool(c.first)) << c.first;
        testing::internal::GetCapturedStdout();
    }
    // Restricted text after a tool run has its own library and limits again.
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ("failed", run("return (('a.b'):gsub('%.', '-'))"));
    EXPECT_EQ("failed", run("local n = 0 for i = 1, 3e6 do n = n + 1 end return n"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.contains("instruction limit reached")) << log.text();
}

TEST_F(ToolRunTest, AScriptThatWouldNeverEndOrFillTheMemoryIsStoppedAndTheGameGoesOn)
{
    // The sandbox's clock moves a second each time it is read: the tool's deadline comes
    // after a few checks, however fast or loaded the machine.
    auto time = std::chrono::steady_clock::time_point();
    LuaSandbox::Clock steady = LuaSandbox::setClock(
        [&time]
        {
            time += std::chrono::seconds(1);
            return time;
        });
    const char* const endless[] = {
        "while true do end",
        "local function f() return f() end f()",
        "local t = {} local i = 0 while true do i = i + 1 t[i % 1000] = tostring(i) end",
    };
    for (const char* lua : endless)
    {
        LogCapture log(LOGLEVEL_ERROR);
        testing::internal::CaptureStdout();
        const std::string result = runTool(lua);
        testing::internal::GetCapturedStdout();
        // Past the deadline the run gets no more memory either: whichever comes first ends it.
        EXPECT_TRUE(result == "failed: time limit reached" || result == "failed: not enough memory") << lua << result;
        EXPECT_TRUE(log.contains("lua error " + result.substr(8))) << log.text();
        expectMainStateWorks();
    }
    LuaSandbox::setClock(std::move(steady));

    // Memory: a budget the test can fill quickly stands for the tool's.
    StoppedClock clock;
    LuaSandbox::setLimits(LuaSandbox::TOOL_INSTRUCTIONS, 16u << 20, LuaSandbox::TOOL_MILLISECONDS, LuaSandbox::TOOL);
    LogCapture log(LOGLEVEL_ERROR);
    testing::internal::CaptureStdout();
    EXPECT_EQ("failed: not enough memory", runTool("local t = {} for i = 1, 1e9 do t[i] = ('y'):rep(100) .. i end"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.contains("lua error not enough memory")) << log.text();
    LuaSandbox::setLimits(LuaSandbox::TOOL_INSTRUCTIONS, LuaSandbox::TOOL_MEMORY, LuaSandbox::TOOL_MILLISECONDS,
                          LuaSandbox::TOOL);
    expectMainStateWorks();
}
