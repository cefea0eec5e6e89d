#ifndef VELMORA_SCRIPTARGS_H
#define VELMORA_SCRIPTARGS_H

#include "region.h"
#include "world.h"

#include <lua.hpp>

#include <string>

/// Argument helpers shared by the script functions.
namespace ScriptApi
{
/// A position argument: a table {x, y} or a location name.
inline bool isPosition(lua_State* L, int index)
{
    return lua_istable(L, index) || lua_isstring(L, index);
}

/// The World's region of that name; null without a World or for an unknown name.
inline Region* namedRegion(const std::string& name)
{
    World* world = World::getWorld();
    if (world == nullptr)
        return nullptr;
    short id = world->getRegionId(name);
    return id < 0 ? nullptr : world->getRegion(id);
}

/// Lua's own text test: numbers pass as text.
inline bool isText(lua_State* L, int index)
{
    return lua_isstring(L, index) != 0;
}

/// Lua's own number test: numeric text passes as a number.
inline bool isNumber(lua_State* L, int index)
{
    return lua_isnumber(L, index) != 0;
}

/// The argument as a float when it passes the number test, else the fallback.
inline float numberOr(lua_State* L, int index, float fallback)
{
    return isNumber(L, index) ? static_cast<float>(lua_tonumber(L, index)) : fallback;
}
} // namespace ScriptApi

#endif
