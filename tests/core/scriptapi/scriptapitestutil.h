#ifndef VELMORA_SCRIPTAPITESTUTIL_H
#define VELMORA_SCRIPTAPITESTUTIL_H

// A server World with one region, the script functions registered and a
// script run open around each test, so that the context set by the test (the
// region) and by the scripts (event, item) lives from one text to the next.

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

class ScriptApiFixture : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        ScriptApi::registerAll();
        worldtest::WorldFixture::SetUp();
        m_run = std::make_unique<EventSystem::ScriptRun>();
        EventSystem::setRegion(m_region);
    }

    void TearDown() override
    {
        m_run.reset();
        worldtest::WorldFixture::TearDown();
    }

    /// The first result of the text as text: "nil" for none or nil, "table" for a table.
    static std::string run(const std::string& lua)
    {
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

    std::unique_ptr<EventSystem::ScriptRun> m_run;
};
} // namespace scriptapitest

#endif
