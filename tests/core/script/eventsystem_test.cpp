/*
 * Tests the EventSystem functions around one global Lua state. They cover running strings, files
 * and compiled code references; error reports that go to the log, with a numbered source listing
 * on stdout; reading vectors, areas and translatable strings from the stack; and registering C
 * functions. They also cover the per-run context of region, event and item, and the gettext domain
 * stack. Place lookups and the item deleter are global settings, so the tests that set them reset
 * them to nullptr. Most cases end by checking for an empty stack, because every test works on the
 * same live state that L() returns.
 */
#include "eventsystem.h"

#include "scripttestutil.h"
#include "translatablestring.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
class EventSystemTest : public ::testing::Test, public LuaStateTest
{
};

// These give distinct addresses that serve as Region, Item and Event pointers; the tests only pass
// them on and compare them.
int s_dummy[4];
Region* fakeRegion()
{
    return reinterpret_cast<Region*>(&s_dummy[0]);
}
Item* fakeItem(int i)
{
    return reinterpret_cast<Item*>(&s_dummy[i]);
}

Region* s_seenRegion = nullptr;
int probeRegion(lua_State*)
{
    s_seenRegion = EventSystem::getRegion();
    return 0;
}

// Place names of the fake region, as the game's lookup would give them.
Vector gateLookup(const Region* region, const std::string& name)
{
    // Only the fake region knows the place "gate", at (7, 8). Every other pair yields a default
    // Vector.
    return region == fakeRegion() && name == "gate" ? Vector(7, 8) : Vector();
}
// Every answer is a circle, but only "pond" in the fake region gets a center and a radius.
// AreaArguments expects exactly this default circle for unknown names such as "camp".
Shape pondLookup(const Region* region, const std::string& name)
{
    Shape shape;
    shape.m_type = Shape::CIRCLE;
    if (region == fakeRegion() && name == "pond")
    {
        shape.m_center = Vector(5, 6);
        shape.m_radius = 2;
    }
    return shape;
}

// Records, in order, each item the engine asked to delete.
std::vector<Item*> s_deleted;
void recordDeletion(Item* item)
{
    s_deleted.push_back(item);
}
} // namespace

TEST_F(EventSystemTest, ErrorsAreLoggedAndTheSourceListedByLine)
{
    LogCapture log;
    testing::internal::CaptureStdout();
    EventSystem::doString("a = 1\nb = = 2\nc = 3\n");
    EXPECT_EQ("  1 a = 1\n  2 b = = 2\n  3 c = 3\n  4 \n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(log.contains("[E] src/core/eventsystem.cpp:")) << log.text();
    // The log names the chunk by its first line followed by "...", then gives the line of the
    // error.
    EXPECT_TRUE(log.contains(" EventSystem::reportErrors > lua error [string \"a = 1...\"]:2: unexpected symbol near "
                             "'=' \n\n"))
        << log.text();
    EXPECT_EQ(0, lua_gettop(L()));
}

TEST_F(EventSystemTest, ErrorReportsOfEveryKindOfRun)
{
    struct Case
    {
        const char* name;
        void (*run)();
        const char* stdoutText;
        const char* message;
    };
    const Case cases[] = {
        {"error object that is no string", [] { EventSystem::doString("error({})"); }, "  1 error({})\n",
         "lua error (error object is not a string) \n"},
        {"failed code reference prints its source first",
         []
         {
             // A failed code reference prints its source once before the numbered listing, which
             // explains the doubled text expected in stdoutText.
             int ref = EventSystem::createCodeReference("error('boom')");
             EventSystem::executeCodeReference(ref);
             // The reference is cleared so that the case leaves no compiled code behind.
             EventSystem::clearCodeReference(ref);
         },
         "error('boom')  1 error('boom')\n", "]:1: boom \n"},
        {"missing file", [] { EventSystem::doFile("/nonexistent/script.lua"); },
         "  1 error in file of /nonexistent/script.lua\n", "lua error cannot open /nonexistent/script.lua"},
        {"code that does not compile", [] { EventSystem::createCodeReference("return +"); }, "  1 return +\n",
         "lua error [string \"return +\"]:1: unexpected symbol near '+' \n"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        c.run();
        EXPECT_EQ(c.stdoutText, testing::internal::GetCapturedStdout()) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name << ": " << log.text();
        EXPECT_EQ(0, lua_gettop(L())) << c.name;
    }
}

TEST_F(EventSystemTest, CodeReferencesCompileRunAndRelease)
{
    int ref = EventSystem::createCodeReference("return 1");
    // -2 means "no reference". clearCodeReference writes it back into the variable, and executing
    // it succeeds without running anything.
    ASSERT_NE(-2, ref);
    EXPECT_TRUE(EventSystem::executeCodeReference(ref));
    // Execution leaves the return value on the stack until getReturnValue takes it off.
    EXPECT_EQ(1, lua_gettop(L()));
    EXPECT_EQ("1", EventSystem::getReturnValue());
    EXPECT_EQ(0, lua_gettop(L()));

    EventSystem::clearCodeReference(ref);
    EXPECT_EQ(-2, ref);
    LogCapture log;
    // This relies on the first reference created in a fresh state having number 1.
    int released = 1;
    EXPECT_FALSE(EventSystem::executeCodeReference(released));
    EXPECT_TRUE(log.contains("unknown code reference 1")) << log.text();

    int none = -2;
    EXPECT_TRUE(EventSystem::executeCodeReference(none));
    EventSystem::clearCodeReference(none);
    EXPECT_EQ(-2, none);
    EXPECT_EQ(0, lua_gettop(L()));
}

TEST_F(EventSystemTest, AReferenceFromAClosedStateRunsNothingAndFreesNothing)
{
    int old = EventSystem::createCodeReference("marker = 'old' return 'old'");
    // init replaces the state, so old now refers to a closed state.
    EventSystem::init();
    int fresh = EventSystem::createCodeReference("return 'new'");
    ASSERT_NE(old, fresh);

    LogCapture log;
    EXPECT_FALSE(EventSystem::executeCodeReference(old));
    // The closed-state message is logged only once, although old is run twice.
    EXPECT_FALSE(EventSystem::executeCodeReference(old));
    EXPECT_EQ(1u, log.count("belongs to a closed Lua state")) << log.text();
    EXPECT_EQ(0, lua_gettop(L()));
    // marker is still nil, which shows that the old code never ran in the new state.
    EXPECT_EQ("nil", eval("return tostring(marker)"));

    // Its registry slot now belongs to code of the new state.
    EventSystem::clearCodeReference(old);
    // Clearing old resets the variable to -2 without releasing fresh's code, which still runs
    // below.
    EXPECT_EQ(-2, old);
    ASSERT_TRUE(EventSystem::executeCodeReference(fresh));
    EXPECT_EQ("new", EventSystem::getReturnValue());

    // After cleanup, fresh also belongs to a closed state and fails, while -2 still succeeds.
    EventSystem::cleanup();
    EXPECT_FALSE(EventSystem::executeCodeReference(fresh));
    EXPECT_TRUE(EventSystem::executeCodeReference(-2));
    EventSystem::clearCodeReference(fresh);
}

TEST_F(EventSystemTest, InitLeavesACleanStackWithTheLibrariesAndGlobals)
{
    EXPECT_EQ(0, lua_gettop(L()));
    // After init, the debug and os libraries exist, along with the tables playervars,
    // scriptobjectvar and quests; quests.private_vars is the same table as the global
    // private_vars.
    EXPECT_EQ("table table table table table true",
              eval("return type(debug) .. ' ' .. type(playervars) .. ' ' .. type(scriptobjectvar) .. ' ' .. "
                   "type(os) .. ' ' .. type(quests) .. ' ' .. tostring(quests.private_vars == private_vars)"));
}

TEST_F(EventSystemTest, EachInitPushesTheDefaultDomainOnce)
{
    EventSystem::pushGettextDomain("below");
    // init pushes "velmora-events" on top of the domains already there, and a single pop returns
    // to the previous top.
    EventSystem::init();
    EXPECT_EQ("velmora-events", EventSystem::getGettextDomain());
    EventSystem::popGettextDomain();
    EXPECT_EQ("below", EventSystem::getGettextDomain());
    EventSystem::popGettextDomain();
}

TEST_F(EventSystemTest, ReturnValuesAreTakenAsText)
{
    // Only strings and numbers become text, so 2.5 gives "2.5". Tables, nil and booleans give "",
    // and the value is popped in every case.
    const std::pair<const char*, const char*> cases[] = {
        {"return 'text'", "text"}, {"return 2.5", "2.5"}, {"return {}", ""}, {"return nil", ""}, {"return true", ""},
    };
    for (const auto& c : cases)
    {
        EventSystem::doString(c.first);
        ASSERT_EQ(1, lua_gettop(L())) << c.first;
        EXPECT_EQ(c.second, EventSystem::getReturnValue()) << c.first;
        EXPECT_EQ(0, lua_gettop(L())) << c.first;
    }
    // With an empty stack the result is "".
    EXPECT_EQ("", EventSystem::getReturnValue());
}

TEST_F(EventSystemTest, PositionArguments)
{
    EventSystem::setPlaceLookup(gateLookup, pondLookup);
    struct Case
    {
        const char* lua;
        bool withRegion;
        Vector expected;
    };
    // A table gives x and y from entries 1 and 2, and an entry that does not convert to a number
    // counts as 0: 'x' gives 0 and '1.5' gives 1.5. A string is looked up as a place, but only
    // while a region is set; anything else gives (0, 0).
    const Case cases[] = {
        {"return {3, 'x'}", false, Vector(3, 0)}, {"return {'1.5', 2}", false, Vector(1.5f, 2)},
        {"return 5", false, Vector(0, 0)},        {"return 'gate'", true, Vector(7, 8)},
        {"return 'gate'", false, Vector(0, 0)},   {"return {}", false, Vector(0, 0)},
    };
    for (const Case& c : cases)
    {
        // The ScriptRun keeps the region set after doString until getVector has read it, then
        // clears the region and the stack at the end of each iteration.
        EventSystem::ScriptRun run;
        EventSystem::doString(c.lua);
        EventSystem::setRegion(c.withRegion ? fakeRegion() : nullptr);
        EXPECT_EQ(c.expected, EventSystem::getVector(L(), -1)) << c.lua;
    }

    // pushVector writes the form that getVector reads back unchanged.
    EventSystem::pushVector(L(), Vector(4, 5));
    EXPECT_EQ(Vector(4, 5), EventSystem::getVector(L(), 1));
    lua_pop(L(), 1);

    // Without the game's lookup a name is no place.
    EventSystem::setPlaceLookup(nullptr, nullptr);
    EventSystem::ScriptRun run;
    EventSystem::doString("return 'gate'");
    EventSystem::setRegion(fakeRegion());
    EXPECT_EQ(Vector(0, 0), EventSystem::getVector(L(), -1));
}

TEST_F(EventSystemTest, AreaArguments)
{
    struct Case
    {
        const char* lua;
        Shape::ShapeType type;
        Vector center;
        float radius;
        Vector extent;
        const char* error;
    };
    // The area form is {'circle', center, radius} or {'rect', center, extent}, and the type name
    // is case-sensitive. An unknown type is logged and yields a default circle, and so is a value
    // that is neither a table nor a string. A string is looked up as a place through the area
    // lookup.
    const Case cases[] = {
        {"return {'circle', {10, 20}, 3}", Shape::CIRCLE, Vector(10, 20), 3, Vector(), nullptr},
        {"return {'rect', {10, 20}, {2, 1}}", Shape::RECT, Vector(10, 20), 0, Vector(2, 1), nullptr},
        {"return {'Circle', {10, 20}, 3}", Shape::CIRCLE, Vector(), 0, Vector(),
         "getArea: ungueltige Typ fuer Area (muss circle oder rect sein)"},
        {"return {}", Shape::CIRCLE, Vector(), 0, Vector(),
         "getArea: ungueltige Typ fuer Area (muss circle oder rect sein)"},
        {"return true", Shape::CIRCLE, Vector(), 0, Vector(), "getArea: ungueltige Eingabe fuer Area"},
        {"return 'camp'", Shape::CIRCLE, Vector(), 0, Vector(), nullptr},
        {"return 'pond'", Shape::CIRCLE, Vector(5, 6), 2, Vector(), nullptr},
    };
    EventSystem::setPlaceLookup(gateLookup, pondLookup);
    for (const Case& c : cases)
    {
        LogCapture log;
        EventSystem::ScriptRun run;
        EventSystem::setRegion(fakeRegion());
        EventSystem::doString(c.lua);
        Shape area = EventSystem::getArea(L(), -1);
        lua_settop(L(), 0);
        EXPECT_EQ(c.type, area.m_type) << c.lua;
        EXPECT_EQ(c.center, area.m_center) << c.lua;
        EXPECT_FLOAT_EQ(c.radius, area.m_radius) << c.lua;
        EXPECT_EQ(c.extent, area.m_extent) << c.lua;
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.contains(std::string("EventSystem::getArea > ") + c.error)) << log.text();
        }
    }
    // The lookups are global, so they are cleared here to keep them away from later tests.
    EventSystem::setPlaceLookup(nullptr, nullptr);
}

TEST_F(EventSystemTest, TextArgumentsTakeTheDomainOnTopOfTheStack)
{
    EventSystem::pushGettextDomain("quest_domain");
    TranslatableString text;
    // Index 0 holds the raw text and entries 1 onward hold the arguments. Strings and numbers are
    // kept as text, and the first other value ends the list, so {} stops it and 'never' is
    // dropped.
    EventSystem::doString("return {[0] = 'Hello $1 $2', 'World', 5, {}, 'never'}");
    EventSystem::getTranslatableString(L(), text, -1);
    EXPECT_EQ("Hello $1 $2", text.getRawText());
    EXPECT_EQ((std::vector<std::string>{"World", "5"}), text.getArguments());
    // The text takes the domain that is on top of the domain stack when it is read.
    EXPECT_EQ("quest_domain", text.getDomain());
    lua_settop(L(), 0);

    EventSystem::doString("return 'plain'");
    EventSystem::getTranslatableString(L(), text, -1);
    EXPECT_EQ("plain", text.getRawText());
    // Each read resets the arguments, so the earlier "World" and "5" are gone.
    EXPECT_TRUE(text.getArguments().empty());
    lua_settop(L(), 0);

    LogCapture log;
    lua_pushboolean(L(), 1);
    EventSystem::getTranslatableString(L(), text, 1);
    // A value that is neither a table nor a string is logged and leaves the raw text empty.
    EXPECT_EQ("", text.getRawText());
    EXPECT_TRUE(log.contains("ungueltige Eingabe fuer TranslatableString")) << log.text();
    lua_settop(L(), 0);
    EventSystem::popGettextDomain();
}

TEST_F(EventSystemTest, NoCppExceptionLeavesARegisteredFunction)
{
    EventSystem::registerFunction("throwsStd",
                                  [](lua_State* L) -> int
                                  {
                                      lua_pushnumber(L, 1);
                                      throw std::runtime_error("boom");
                                  });
    EventSystem::registerFunction("throwsOther", [](lua_State*) -> int { throw 7; });
    LogCapture log;
    // A thrown C++ exception is logged with the function's name, and the call returns no values,
    // so even the pushed 1 is dropped. No Lua error is raised, and the script goes on.
    EXPECT_EQ("0 0 after", eval("local a = select('#', throwsStd()) local b = select('#', throwsOther()) "
                                "return a .. ' ' .. b .. ' after'"));
    EXPECT_TRUE(log.contains("throwsStd failed: boom")) << log.text();
    // An exception that is not a std::exception is logged without a message.
    EXPECT_TRUE(log.contains("throwsOther failed")) << log.text();
    EXPECT_FALSE(log.contains("lua error")) << log.text();
}

TEST_F(EventSystemTest, FunctionsRegisteredLaterReachTheLiveStateAndEveryNewOne)
{
    EventSystem::registerFunction("answer",
                                  [](lua_State* L) -> int
                                  {
                                      lua_pushnumber(L, 42);
                                      return 1;
                                  });
    // registerFunction installs the function in the live state at once and also remembers it, so
    // init installs it again in the new state.
    EXPECT_EQ("42", eval("return answer()"));
    EventSystem::init();
    EXPECT_EQ("42", eval("return answer()"));
}

TEST_F(EventSystemTest, TheContextLastsForOneRunOrOneScriptRun)
{
    EventSystem::registerFunction("probeRegion", probeRegion);
    EventSystem::setRegion(fakeRegion());
    // Outside a ScriptRun, a context set beforehand lasts for one run only and is cleared
    // afterwards.
    EventSystem::doString("probeRegion()");
    EXPECT_EQ(fakeRegion(), s_seenRegion);
    EXPECT_EQ(nullptr, EventSystem::getRegion());

    {
        EventSystem::ScriptRun run;
        EventSystem::setRegion(fakeRegion());
        EventSystem::doString("return 1, 2");
        s_seenRegion = nullptr;
        EventSystem::doString("probeRegion()");
        EXPECT_EQ(fakeRegion(), s_seenRegion);
        // Inside a ScriptRun, both the region and the returned values persist until the scope
        // ends.
        EXPECT_EQ(2, lua_gettop(L()));
    }
    EXPECT_EQ(nullptr, EventSystem::getRegion());
    EXPECT_EQ(0, lua_gettop(L()));

    EventSystem::setRegion(fakeRegion());
    EventSystem::setEvent(reinterpret_cast<Event*>(&s_dummy[1]));
    // forgetContext clears only the context entry that matches the pointer it is given. Forgetting
    // the region leaves the event in place.
    EventSystem::forgetContext(fakeRegion());
    EXPECT_EQ(nullptr, EventSystem::getRegion());
    EXPECT_NE(nullptr, EventSystem::getEvent());
    EventSystem::forgetContext(&s_dummy[1]);
    EXPECT_EQ(nullptr, EventSystem::getEvent());
}

TEST_F(EventSystemTest, TheEngineDeletesOnlyItemsNobodyElseHolds)
{
    s_deleted.clear();
    EventSystem::setItemDeleter(recordDeletion);
    {
        EventSystem::ScriptRun run;
        // Setting the same item again deletes nothing.
        EventSystem::setItem(fakeItem(1));
        EventSystem::setItem(fakeItem(1));
        EXPECT_TRUE(s_deleted.empty());
        // Replacing an item that is not placed deletes it, so item 1 goes.
        EventSystem::setItem(fakeItem(2));
        EXPECT_EQ(std::vector<Item*>{fakeItem(1)}, s_deleted);
        EventSystem::setItemPlaced(true);
        // Item 2 was marked placed, so replacing it deletes nothing. Item 3 is then marked
        // unplaced, so the end of the run deletes it.
        EventSystem::setItem(fakeItem(3));
        EXPECT_EQ(1u, s_deleted.size());
        EventSystem::setItemPlaced(false);
    }
    // The run's end drops the item it left unplaced.
    EXPECT_EQ((std::vector<Item*>{fakeItem(1), fakeItem(3)}), s_deleted);
    EXPECT_EQ(nullptr, EventSystem::getItem());
    EventSystem::setItemDeleter(nullptr);
}

TEST_F(EventSystemTest, TheStateIsNotReplacedWhileAScriptRuns)
{
    EventSystem::registerFunction("reinit",
                                  [](lua_State*) -> int
                                  {
                                      EventSystem::init();
                                      EventSystem::cleanup();
                                      return 0;
                                  });
    lua_State* before = L();
    LogCapture log;
    // init and cleanup called from inside a script are each refused and logged, which gives two
    // messages. The state stays the same and the script finishes.
    EXPECT_EQ("still here", eval("reinit() return 'still here'"));
    EXPECT_EQ(before, L());
    EXPECT_EQ(2u, log.count("while a script runs")) << log.text();
}

TEST(EventSystemIdentifierTest, LuaNamesOnly)
{
    // Only ASCII letters, digits and underscores are accepted, with no leading digit. Empty
    // strings and keywords are rejected, and so is the non-ASCII "ünter".
    const std::pair<const char*, bool> cases[] = {
        {"quest_1", true}, {"_x", true},   {"1st", false}, {"", false},      {"end", false},
        {"a.b", false},    {"a b", false}, {"a=1", false}, {"Player", true}, {"ünter", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, EventSystem::isIdentifier(c.first)) << c.first;
}
