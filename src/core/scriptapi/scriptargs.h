#ifndef VELMORA_SCRIPTARGS_H
#define VELMORA_SCRIPTARGS_H

// Argument tests shared by the script functions: Lua's own string and number
// tests (numbers pass as text, numeric text as numbers).

#include <lua.hpp>

namespace scriptargs
{
inline bool isText(lua_State* L, int index)
{
    return lua_isstring(L, index) != 0;
}

inline bool isNumber(lua_State* L, int index)
{
    return lua_isnumber(L, index) != 0;
}

/// The argument as a float when it passes the number test, else the fallback.
inline float numberOr(lua_State* L, int index, float fallback)
{
    return isNumber(L, index) ? static_cast<float>(lua_tonumber(L, index)) : fallback;
}
} // namespace scriptargs

#endif
