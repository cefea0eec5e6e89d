#ifndef VELMORA_SCRIPTAPITESTUTIL_H
#define VELMORA_SCRIPTAPITESTUTIL_H

#include "creature.h"
#include "eventsystem.h"
#include "scriptapi.h"
#include "worldtestutil.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace scriptapitest
{
/// A creature of the type ("MONSTER", "PLAYER") with a circle of radius 0.5.
class TestUnit : public Creature
{
public:
    TestUnit(int id, const std::string& type) : Creature(id)
    {
        m_type = type;
        m_subtype = "unit";
        m_layer = LAYER_NORMAL;
        m_fraction = 0;
        m_shape.m_type = Shape::CIRCLE;
        m_shape.m_radius = 0.5f;
        recalcAttributes();
        clearNetEventMask();
    }

    void setFraction(short fraction) { m_fraction = fraction; }
};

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
        m_run.reset();
        WorldFixture::TearDown();
        ObjectFactory::reset();
    }

    /// Keeps one script run open until the test ends or m_run is reset, so that
    /// the context the scripts set (event, item) lives from one text to the next.
    void keepContext()
    {
        m_run = std::make_unique<EventSystem::ScriptRun>();
        EventSystem::setRegion(m_region);
    }

    /// Runs the text in the region (none when region is null) and gives its
    /// first result as text: "nil" for none or nil, "table" for a table.
    std::string run(const std::string& lua, Region* region)
    {
        EventSystem::setRegion(region);
        lua_State* L = EventSystem::getLuaState();
        int top = lua_gettop(L);
        EventSystem::doString(lua.c_str());
        std::string result = "nil";
        if (lua_gettop(L) > top && !lua_isnil(L, top + 1))
        {
            if (lua_type(L, top + 1) == LUA_TBOOLEAN)
                result = lua_toboolean(L, top + 1) ? "true" : "false";
            else if (lua_isstring(L, top + 1))
                result = lua_tostring(L, top + 1);
            else
                result = lua_typename(L, lua_type(L, top + 1));
        }
        lua_settop(L, top);
        return result;
    }
    std::string run(const std::string& lua) { return run(lua, m_region); }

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
        World::getWorld()->insertRegion(2, std::unique_ptr<Region>(other));
        return other;
    }

    std::unique_ptr<EventSystem::ScriptRun> m_run;
};
} // namespace scriptapitest

#endif
