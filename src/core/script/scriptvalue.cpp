/*
 * Converts Lua stack values into the C++ types the records' script keys hold, and pushes C++
 * values back. toNumber is the base of every numeric read: anything that is not a number, and any
 * infinite or NaN number, reads as 0. toInteger truncates and saturates that result, and the
 * narrow integer readers take its low bits. toPair reads elements 1 and 2 of a table through
 * toFloat.
 */
#include "scriptvalue.h"

#include <cmath>
#include <cstdint>
#include <lua.hpp>

namespace scriptvalue
{
double toNumber(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return 0.0;
    double d = lua_tonumber(L, index);
    return std::isfinite(d) ? d : 0.0;
}

long long toInteger(lua_State* L, int index)
{
    // Truncation goes toward zero, so 3.9 reads as 3 and -3.9 as -3. Saturation makes 1e20 read as
    // INT64_MAX, where a plain cast would be undefined.
    double d = std::trunc(toNumber(L, index));
    if (d >= 9.2e18)
        return INT64_MAX;
    if (d <= -9.2e18)
        return INT64_MIN;
    return static_cast<long long>(d);
}

int toInt(lua_State* L, int index)
{
    // Going through uint32_t keeps only the low 32 bits, so 4294967297 (2^32 + 1) reads as 1.
    return static_cast<int>(static_cast<std::uint32_t>(toInteger(L, index)));
}

short toShort(lua_State* L, int index)
{
    return static_cast<short>(static_cast<std::uint16_t>(toInteger(L, index)));
}

signed char toInt8(lua_State* L, int index)
{
    return static_cast<signed char>(static_cast<std::uint8_t>(toInteger(L, index)));
}

float toFloat(lua_State* L, int index)
{
    return static_cast<float>(toNumber(L, index));
}

bool toBool(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

std::string toString(lua_State* L, int index)
{
    // Booleans, tables and nil would give no text here, so they read as "".
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return "";
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return s != nullptr ? std::string(s, len) : std::string();
}

void pushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
}

void pushString(lua_State* L, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
}

void pushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}

void toPair(lua_State* L, int index, float& a, float& b)
{
    a = 0.0f;
    b = 0.0f;
    if (!lua_istable(L, index))
        return;
    // A negative index is made absolute first, because each lua_rawgeti below pushes a value and
    // shifts relative indices.
    int t = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_rawgeti(L, t, 1);
    a = toFloat(L, -1);
    lua_pop(L, 1);
    lua_rawgeti(L, t, 2);
    b = toFloat(L, -1);
    lua_pop(L, 1);
}

void pop(lua_State* L)
{
    lua_pop(L, 1);
}
} // namespace scriptvalue
