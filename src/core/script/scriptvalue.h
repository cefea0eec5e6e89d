#ifndef VELMORA_SCRIPTVALUE_H
#define VELMORA_SCRIPTVALUE_H

#include <string>

struct lua_State;

/// Conversions of a Lua stack value for the records' script keys: a value that is
/// not a number reads as 0; numbers are truncated toward zero and kept finite.
namespace scriptvalue
{
double toNumber(lua_State* L, int index);
/// Truncated toward zero and saturated to the int64 range, so narrowing casts keep the low bits.
long long toInteger(lua_State* L, int index);
int toInt(lua_State* L, int index);
/// Low 16 bits, signed.
short toShort(lua_State* L, int index);
/// Low 8 bits, signed.
signed char toInt8(lua_State* L, int index);
float toFloat(lua_State* L, int index);
bool toBool(lua_State* L, int index);
/// A string as it is, a number as its text, anything else "".
std::string toString(lua_State* L, int index);

void pushNumber(lua_State* L, double value);
void pushString(lua_State* L, const std::string& value);
void pushBool(lua_State* L, bool value);
/// Elements 1 and 2 of a table (0 each when missing or not a table).
void toPair(lua_State* L, int index, float& a, float& b);
void pop(lua_State* L);
} // namespace scriptvalue

#endif
