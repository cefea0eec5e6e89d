#ifndef VELMORA_SCRIPTAPITESTUTIL_H
#define VELMORA_SCRIPTAPITESTUTIL_H

#include "scriptapi.h"
#include "worldtestutil.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace scriptapitest
{
/// The script context as a function saw it during a run.
struct ContextProbe
{
    Event* event = nullptr;
    Trigger* trigger = nullptr;
    Damage* damage = nullptr;
    Item* item = nullptr;
    bool itemPlaced = false;
};

inline ContextProbe& probe()
{
    static ContextProbe seen;
    return seen;
}

/// Lua: probe() records the context of the run it is called in.
inline int probeContext(lua_State* /*L*/)
{
    probe().event = EventSystem::getEvent();
    probe().trigger = EventSystem::getTrigger();
    probe().damage = EventSystem::getDamage();
    probe().item = EventSystem::getItem();
    probe().itemPlaced = EventSystem::getItemPlaced();
    return 0;
}

/// A call with wrong arguments, the member that logs its usage text, and the result.
struct UsageCase
{
    const char* call;
    const char* member;
    const char* usage;
    /// What the call gives, as tostring shows it.
    const char* result = "nil";
};

/// The server World with its region "testregion" (id 1, 64 x 64 units), every
/// script function registered; scripts run with the region as their context.
class ScriptApiTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ScriptApi::registerAll();
        EventSystem::registerFunction("probe", &probeContext);
        probe() = ContextProbe();
    }

    void TearDown() override
    {
        WorldFixture::TearDown();
        ObjectFactory::reset();
    }

    /// Runs the text in the region (none when region is null).
    void run(const std::string& lua, Region* region)
    {
        EventSystem::setRegion(region);
        EventSystem::doString(lua.c_str());
    }
    void run(const std::string& lua) { run(lua, m_region); }

    /// The first result of the expression as Lua's tostring gives it ("nil" for none).
    std::string value(const std::string& expression, Region* region)
    {
        EventSystem::setRegion(region);
        return worldtest::luaValue("(" + expression + ")");
    }
    std::string value(const std::string& expression) { return value(expression, m_region); }

    /// The call logs its usage text under the member's name and gives its result.
    void expectUsage(const UsageCase& c)
    {
        LogCapture log;
        EXPECT_EQ(value(c.call), c.result) << c.call;
        EXPECT_TRUE(log.contains(std::string("EventSystem::") + c.member + " > " + c.usage)) << c.call << "\n"
                                                                                             << log.text();
    }

    /// A second region "other" (id 2).
    Region* addOtherRegion()
    {
        Region* other = new Region(16, 16, 2, "other");
        World::getWorld()->insertRegion(2, other);
        return other;
    }
};
} // namespace scriptapitest

#endif
