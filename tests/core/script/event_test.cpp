/*
 * Tests how an event runs its condition and then its effect in the shared Lua state that
 * LuaStateTest provides, and how a trigger turns its variables into Lua assignments. The dispatch
 * helper mirrors a region's loop over its events. Before each event it runs the trigger's variable
 * code, and it removes once-events that ran. All cases share one Lua state per fixture. The
 * lua_gettop checks therefore confirm that runs leave nothing behind on the stack, while
 * LogCapture and captured stdout collect the error reports.
 */
#include "event.h"

#include "scripttestutil.h"
#include "trigger.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>

namespace
{
class EventTest : public ::testing::Test, public LuaStateTest
{
};

// Holds the gettext domain that was current at each call of recordDomain, in call order, so a test
// can tell which domain the condition ran under and which the effect ran under.
std::vector<std::string> s_domains;
int recordDomain(lua_State*)
{
    s_domains.push_back(EventSystem::getGettextDomain());
    return 0;
}

// A null condition or effect leaves that part unset. The cases use this for events without a
// condition or without an effect.
Event makeEvent(const char* condition, const char* effect, bool once = false)
{
    Event event;
    if (condition != nullptr)
        event.setCondition(condition);
    if (effect != nullptr)
        event.setEffect(effect);
    event.setOnce(once);
    return event;
}

// A region's dispatch of one trigger: fresh variables for each event, spent once-events removed.
void dispatch(const Trigger& trigger, std::list<Event>& events)
{
    // One ScriptRun is held across the whole loop. As the EventSystem tests show, context and
    // stack values then last until the loop ends, instead of being dropped after every single run.
    EventSystem::ScriptRun run;
    for (auto it = events.begin(); it != events.end();)
    {
        // The trigger table is rebuilt before every event. In EachEventSeesTheTriggerAsItWasRaised
        // the first effect sets trigger.attacker to 0, and without this step the second event
        // would read 0 instead of 7.
        EventSystem::doString(trigger.getLuaVariables().c_str());
        // A once-event is dropped only when executeEvent reports true. If its condition is false
        // or it raises an error, it stays for the next dispatch.
        if (EventSystem::executeEvent(&*it) && it->getOnce())
            it = events.erase(it);
        else
            ++it;
    }
}
} // namespace

// A missing condition counts as true, and so does any returned value except false and nil; "return
// 0" still runs the effect. A condition that returns nothing is logged and skips the effect, and a
// Lua error does the same.
TEST_F(EventTest, ConditionDecidesWhetherTheEffectRuns)
{
    struct Case
    {
        const char* condition;
        bool ran;
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, true, nullptr},
        {"return true", true, nullptr},
        {"return 0", true, nullptr},
        {"return false", false, nullptr},
        {"return nil", false, nullptr},
        {"local x = 1", false, "condition lua code must return bool"},
        {"error('bad')", false, "lua error"},
    };
    for (const Case& c : cases)
    {
        Event event = makeEvent(c.condition, "effects = (effects or 0) + 1");
        eval("effects = 0");
        LogCapture log;
        // Failed runs print a numbered source listing to stdout, so stdout is captured to keep it
        // out of the test output.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.ran, EventSystem::executeEvent(&event)) << (c.condition ? c.condition : "none");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.ran ? "1" : "0", eval("return effects"));
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        }
        // Whatever the case's outcome, executeEvent must leave the stack as it found it.
        EXPECT_EQ(0, lua_gettop(L()));
    }
    // An event with neither a condition nor an effect reports that it ran.
    Event empty;
    EXPECT_TRUE(EventSystem::executeEvent(&empty));
}

TEST_F(EventTest, TheEffectRunsInTheEventsDomainAndLeavesNoValues)
{
    EventSystem::registerFunction("recordDomain", recordDomain);
    s_domains.clear();
    // An outer domain is pushed first, so the check can tell the event's own domain apart from the
    // one that is restored afterwards.
    EventSystem::pushGettextDomain("velmora");
    // Both chunks return extra values. The stack check below shows that these are discarded.
    Event event = makeEvent("recordDomain() return true, 'extra'", "recordDomain() return 1, 2, 3");
    event.setGettextDomain("goblin_raid");
    // This value sits below whatever the run pushes. Because it is still at index 1 afterwards,
    // executeEvent removes only its own values.
    lua_pushnumber(L(), 99);
    EXPECT_TRUE(EventSystem::executeEvent(&event));
    // The condition ran in the outer domain "velmora" and only the effect ran in the event's
    // "goblin_raid"; afterwards the outer domain is current again.
    EXPECT_EQ((std::vector<std::string>{"velmora", "goblin_raid"}), s_domains);
    EXPECT_EQ("velmora", EventSystem::getGettextDomain());
    EXPECT_EQ(1, lua_gettop(L()));
    EXPECT_EQ(99, lua_tonumber(L(), 1));
    lua_settop(L(), 0);
    EventSystem::popGettextDomain();
}

TEST_F(EventTest, CopiesShareTheCodeUntilTheLastOneGoes)
{
    auto original = std::make_unique<Event>(makeEvent("return true", "hits = (hits or 0) + 1"));
    const int condition = original->getCondition();
    // A copy reuses the same compiled reference numbers instead of compiling the code again, and
    // it reports itself as shared.
    auto copy = std::make_unique<Event>(*original);
    EXPECT_TRUE(copy->isShared());
    EXPECT_EQ(condition, copy->getCondition());

    // A copy with code of its own leaves the shared code to the others.
    Event other = *copy;
    // Setting its own effect gives this copy a new reference, while the other holders keep the old
    // one.
    other.setEffect("hits = (hits or 0) + 100");
    EXPECT_NE(original->getEffect(), other.getEffect());

    // Destroying one holder does not release code that others still hold, so the original still
    // runs below.
    copy.reset();
    EXPECT_TRUE(EventSystem::executeEvent(original.get()));
    EXPECT_EQ("1", eval("return hits"));
    EXPECT_TRUE(EventSystem::executeEvent(&other));
    EXPECT_EQ("101", eval("return hits"));

    Event assigned;
    assigned.setCondition("return false");
    // Assignment drops this event's own condition and joins the sharing of the original's code.
    assigned = *original;
    original.reset();
    EXPECT_TRUE(EventSystem::executeEvent(&assigned));
    EXPECT_EQ("102", eval("return hits"));

    // With the last holder gone the code is released.
    const int effect = assigned.getEffect();
    // Assigning an empty event drops the last holder of the effect, so its reference number
    // becomes unknown.
    assigned = Event();
    LogCapture log;
    int gone = effect;
    EXPECT_FALSE(EventSystem::executeCodeReference(gone));
    EXPECT_TRUE(log.contains("unknown code reference")) << log.text();
    // other still shares the original condition, so that reference stays alive. Its true result
    // stays on the stack until settop clears it.
    EXPECT_TRUE(EventSystem::executeCodeReference(other.getCondition()));
    lua_settop(L(), 0);
}

TEST_F(EventTest, TriggerVariablesBecomeLuaAssignments)
{
    // getLuaVariables writes "trigger = {} " and then one assignment per variable, in the order
    // the variables were added.
    Trigger hit("unit_hit");
    hit.addVariable("defender", 12);
    hit.addVariable("attacker", 7);
    hit.addVariable("damage", 15.5f);
    EXPECT_EQ("unit_hit", hit.getType());
    EXPECT_EQ("trigger = {} \ntrigger.defender = 12\ntrigger.attacker = 7\ntrigger.damage = 15.5\n",
              hit.getLuaVariables());

    Trigger other("create_template");
    other.addVariable("flag", true);
    // Floats are written with six significant digits, so 1/3 becomes 0.333333. Vectors are written
    // as {x,y}.
    other.addVariable("angle", 1.0f / 3.0f);
    other.addVariable("position", Vector(1.5f, -2));
    // Quote, backslash and newline are each preceded by a backslash, which keeps the string a
    // valid Lua literal.
    other.addVariable("name", std::string("a\"b\\c\nd"));
    EXPECT_EQ("trigger = {} \ntrigger.flag = true\ntrigger.angle = 0.333333\ntrigger.position = {1.5,-2}\n"
              "trigger.name = \"a\\\"b\\\\c\\\nd\"\n",
              other.getLuaVariables());

    LogCapture log;
    // A name that is not a Lua identifier, or that is a keyword, is logged and left out, so none
    // of its text reaches the generated code.
    other.addVariable("x = 1 os.exit() --", 1);
    other.addVariable("end", 1);
    EXPECT_EQ(2u, log.count("trigger variable name refused")) << log.text();
    EXPECT_EQ(std::string::npos, other.getLuaVariables().find("os.exit"));
}

TEST_F(EventTest, OnlyNumbersNamedLikeIdsSetTheIds)
{
    struct Case
    {
        const char* name;
        int asInt;
        float asFloat;
        int objectId;
        int dialogueId;
    };
    // Only "_id" sets the object id, and only "_dialog" or "_dialogue" set the dialogue id; the
    // plain "id" sets neither. Floats are cut toward zero, so 7.9 gives 7 and -3.7 gives -3.
    const Case cases[] = {
        {"_id", 5, 0, 5, 0},          {"_dialog", 6, 0, 0, 6},  {"_dialogue", 7, 0, 0, 7},
        {"_dialogue", 0, 7.9f, 0, 7}, {"_id", 0, -3.7f, -3, 0}, {"id", 8, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Trigger t("object_use");
        if (c.asInt != 0)
            t.addVariable(c.name, c.asInt);
        else
            t.addVariable(c.name, c.asFloat);
        EXPECT_EQ(c.objectId, t.getObjectId()) << c.name;
        EXPECT_EQ(c.dialogueId, t.getDialogueId()) << c.name;
    }
    Trigger text("object_use");
    // Strings, booleans and vectors under the id names set neither id, even when the string holds
    // digits.
    text.addVariable("_id", std::string("9"));
    text.addVariable("_dialog", true);
    text.addVariable("_dialogue", Vector(1, 1));
    EXPECT_EQ(0, text.getObjectId());
    EXPECT_EQ(0, text.getDialogueId());
}

TEST_F(EventTest, EveryStringArrivesUnchanged)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    // "1\0002" is '1', a zero byte and then '2'. The escape written for the zero byte must not run
    // together with the following '2' into a different decimal escape.
    all += "1\0002"; // an escape followed by digits
    Trigger t("any");
    t.addVariable("text", all);
    // NaN and infinity must still produce Lua that loads. After the run, nan is unequal to itself
    // and inf prints as "inf".
    t.addVariable("nan", 0.0f / 0.0f);
    t.addVariable("inf", 1.0f / 0.0f);
    EventSystem::doString(t.getLuaVariables().c_str());
    EXPECT_EQ(all, eval("return trigger.text"));
    EXPECT_EQ("true inf", eval("return tostring(trigger.nan ~= trigger.nan) .. ' ' .. tostring(trigger.inf)"));
}

TEST_F(EventTest, EachEventSeesTheTriggerAsItWasRaised)
{
    Trigger hit("unit_hit");
    hit.addVariable("damage", 15.5f);
    hit.addVariable("attacker", 7);
    std::list<Event> events;
    // The condition passes because 15.5 > 10. The effect then overwrites trigger.attacker, which
    // the next event must not see.
    events.push_back(makeEvent("return trigger.damage > 10", "seen = trigger.attacker trigger.attacker = 0"));
    events.push_back(makeEvent(nullptr, "seen = seen .. ',' .. trigger.attacker"));
    events.push_back(makeEvent(nullptr, "once = (once or 0) + 1", true));
    dispatch(hit, events);
    EXPECT_EQ("7,7", eval("return seen"));
    // The once-event is gone after the first dispatch, so the second dispatch runs only two events
    // and "once" stays at 1.
    EXPECT_EQ(2u, events.size());
    dispatch(hit, events);
    EXPECT_EQ("1", eval("return once"));
    EXPECT_EQ(0, lua_gettop(L()));
}

TEST_F(EventTest, AFailedOnceEventStaysRegistered)
{
    std::list<Event> events;
    // The condition always raises an error, so this event never counts as run and stays
    // registered.
    events.push_back(makeEvent("error('broken')", nullptr, true));
    // The first attempt raises an error and the second succeeds. That leaves one event and
    // attempts equal to 2.
    events.push_back(
        makeEvent(nullptr, "attempts = (attempts or 0) + 1 if attempts < 2 then error('not yet') end", true));
    testing::internal::CaptureStdout();
    dispatch(Trigger("enter_region"), events);
    EXPECT_EQ(2u, events.size());
    dispatch(Trigger("enter_region"), events);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, events.size());
    EXPECT_EQ("2", eval("return attempts"));
}
