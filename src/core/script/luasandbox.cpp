#include "luasandbox.h"

#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <utility>

size_t LuaSandbox::s_memoryUsed = 0;

namespace
{
size_t s_memoryLimit = 0; // 0: no limit
long s_instructionLimit = 0;
long s_instructions = 0;
int s_depth = 0;
std::chrono::steady_clock::time_point s_deadline;

struct Budget
{
    long instructions;
    size_t memory;
    std::chrono::milliseconds time;
};
// By kind of run.
Budget s_budgets[] = {
    {1000000, 32u << 20, std::chrono::milliseconds(1000)},
    {LuaSandbox::TOOL_INSTRUCTIONS, LuaSandbox::TOOL_MEMORY, std::chrono::milliseconds(LuaSandbox::TOOL_MILLISECONDS)},
};
LuaSandbox::Clock s_clock;

std::chrono::steady_clock::time_point now()
{
    return s_clock ? s_clock() : std::chrono::steady_clock::now();
}

bool pastDeadline()
{
    return now() > s_deadline;
}

lua_Hook s_savedHook = nullptr;
int s_savedHookMask = 0;
int s_savedHookCount = 0;
int s_savedStringIndex = LUA_NOREF;

// How often the count hook looks at the budget and the clock.
const int HOOK_INTERVAL = 100;

// Registry key of the table the sandbox keeps: the safe functions and the standard names.
char s_templateKey;

const char* const SAFE_BASE[] = {"assert", "error",  "ipairs",   "next",     "pairs", "rawequal", "rawget",
                                 "rawset", "select", "tonumber", "tostring", "type",  "unpack"};
const char* const SAFE_STRING[] = {"byte", "char", "format", "len", "lower", "rep", "reverse", "sub", "upper"};
const char* const SAFE_TABLE[] = {"concat", "insert", "maxn", "remove", "sort"};

// string.rep of an empty text loops in C without end and without instructions; refuse it.
int safeRep(lua_State* L)
{
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    lua_Integer count = luaL_checkinteger(L, 2);
    if (length == 0 || count <= 0)
    {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// Copies the named fields of the table at index from into the table on top of the stack.
template <size_t N> void copyFields(lua_State* L, int from, const char* const (&names)[N])
{
    for (const char* name : names)
    {
        lua_getfield(L, from, name);
        lua_setfield(L, -2, name);
    }
}

// Pushes a new table with the fields of the table at index.
void pushCopy(lua_State* L, int index)
{
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
}

void pushTemplate(lua_State* L)
{
    lua_pushlightuserdata(L, &s_templateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Whether the key (argument 2) is a shared name: upvalue 1 holds the shared names.
bool isSharedKey(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    bool shared = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return shared;
}

// __index of a restricted environment; upvalue 2 holds the main globals.
int sharedIndex(lua_State* L)
{
    if (!isSharedKey(L))
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    return 1;
}

// __newindex of a restricted environment.
int sharedNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    if (!isSharedKey(L))
    {
        lua_rawset(L, 1);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (lua_isfunction(L, -1))
        return luaL_error(L, "global %s cannot be replaced", lua_tostring(L, 2));
    lua_pop(L, 1);
    lua_rawset(L, lua_upvalueindex(2));
    return 0;
}

// Ends the run with the reason. The message needs memory, which a run past its deadline no
// longer gets: without it the run would end as out of memory instead.
int stopRun(lua_State* L, const char* reason)
{
    const size_t limit = s_memoryLimit;
    s_memoryLimit = 0;
    luaL_where(L, 1);
    lua_pushstring(L, reason);
    lua_concat(L, 2);
    s_memoryLimit = limit;
    return lua_error(L);
}

void countHook(lua_State* L, lua_Debug*)
{
    s_instructions += HOOK_INTERVAL;
    if (s_instructions >= s_instructionLimit)
        stopRun(L, "instruction limit reached");
    if (pastDeadline())
        stopRun(L, "time limit reached");
}
} // namespace

void* LuaSandbox::allocate(void*, void* ptr, size_t osize, size_t nsize)
{
    // Lua passes osize 0 for a new block.
    if (nsize == 0)
    {
        std::free(ptr);
        s_memoryUsed -= osize;
        return nullptr;
    }
    // A few instructions can each work for long (huge strings, colliding string
    // hashes); past the deadline a restricted run gets no more memory, so it fails
    // at its next allocation if the count hook does not stop it first.
    if (s_memoryLimit != 0 && nsize > osize && (s_memoryUsed - osize + nsize > s_memoryLimit || pastDeadline()))
        return nullptr;
    void* block = std::realloc(ptr, nsize);
    if (block != nullptr)
        s_memoryUsed = s_memoryUsed - osize + nsize;
    return block;
}

void LuaSandbox::prepare(lua_State* L)
{
    lua_newtable(L);
    int tmpl = lua_gettop(L);

    lua_newtable(L);
    copyFields(L, LUA_GLOBALSINDEX, SAFE_BASE);
    lua_setfield(L, tmpl, "base");

    lua_getglobal(L, "string");
    int string = lua_gettop(L);
    lua_newtable(L);
    copyFields(L, string, SAFE_STRING);
    lua_getfield(L, string, "rep");
    lua_pushcclosure(L, safeRep, 1);
    lua_setfield(L, -2, "rep");
    lua_setfield(L, tmpl, "string");
    lua_pop(L, 1);

    lua_getglobal(L, "table");
    lua_newtable(L);
    copyFields(L, -2, SAFE_TABLE);
    lua_setfield(L, tmpl, "table");
    lua_pop(L, 1);

    // math.randomseed would reseed the game's own random generator.
    lua_getglobal(L, "math");
    pushCopy(L, -1);
    lua_pushnil(L);
    lua_setfield(L, -2, "randomseed");
    lua_setfield(L, tmpl, "math");
    lua_pop(L, 1);

    // Every name of a fresh state is a library: never shared into restricted text.
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushboolean(L, 1);
        lua_rawset(L, -4);
    }
    lua_setfield(L, tmpl, "standard");

    lua_pushlightuserdata(L, &s_templateKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void LuaSandbox::setEnvironment(lua_State* L, const std::vector<std::string>& shared)
{
    pushTemplate(L);
    int tmpl = lua_gettop(L);

    lua_getfield(L, tmpl, "base");
    pushCopy(L, -1);
    lua_remove(L, -2);
    int env = lua_gettop(L);
    for (const char* lib : {"string", "table", "math"})
    {
        lua_getfield(L, tmpl, lib);
        pushCopy(L, -1);
        lua_setfield(L, env, lib);
        lua_pop(L, 1);
    }

    lua_getfield(L, tmpl, "standard");
    lua_newtable(L);
    for (const std::string& name : shared)
    {
        lua_getfield(L, -2, name.c_str());
        bool standard = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (standard)
            continue;
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, name.c_str());
    }
    lua_remove(L, -2);
    int names = lua_gettop(L);

    lua_newtable(L);
    lua_pushvalue(L, names);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushcclosure(L, sharedIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, names);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushcclosure(L, sharedNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, env);
    lua_pop(L, 1); // names

    lua_remove(L, tmpl);
    lua_setfenv(L, -2);
}

LuaSandbox::Limits::Limits(lua_State* L, Kind kind)
    : m_state(L), m_outer(s_depth++ == 0), m_restrictStrings(m_outer && kind == RESTRICTED)
{
    if (!m_outer)
        return;
    s_savedHook = lua_gethook(L);
    s_savedHookMask = lua_gethookmask(L);
    s_savedHookCount = lua_gethookcount(L);

    if (m_restrictStrings)
    {
        // String methods ("x"):rep(...) go through the string metatable, not the environment.
        lua_pushliteral(L, "");
        lua_getmetatable(L, -1);
        lua_getfield(L, -1, "__index");
        s_savedStringIndex = luaL_ref(L, LUA_REGISTRYINDEX);
        pushTemplate(L);
        lua_getfield(L, -1, "string");
        pushCopy(L, -1);
        lua_setfield(L, -4, "__index");
        lua_pop(L, 4);
    }

    // The budget counts what this run keeps alive, not garbage left by earlier runs.
    lua_gc(L, LUA_GCCOLLECT, 0);
    const Budget& budget = s_budgets[kind];
    s_instructions = 0;
    s_instructionLimit = budget.instructions;
    lua_sethook(L, countHook, LUA_MASKCOUNT, HOOK_INTERVAL);
    s_memoryLimit = s_memoryUsed + budget.memory;
    s_deadline = now() + budget.time;
}

LuaSandbox::Limits::~Limits()
{
    --s_depth;
    if (!m_outer)
        return;
    s_memoryLimit = 0;
    lua_State* L = m_state;
    lua_sethook(L, s_savedHook, s_savedHookMask, s_savedHookCount);
    if (m_restrictStrings)
    {
        lua_pushliteral(L, "");
        lua_getmetatable(L, -1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, s_savedStringIndex);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 2);
        luaL_unref(L, LUA_REGISTRYINDEX, s_savedStringIndex);
        s_savedStringIndex = LUA_NOREF;
    }
    // What a hostile run built goes now, so the state returns to its size.
    lua_gc(L, LUA_GCCOLLECT, 0);
}

size_t LuaSandbox::liftMemoryLimit()
{
    size_t limit = s_memoryLimit;
    s_memoryLimit = 0;
    return limit;
}

void LuaSandbox::restoreMemoryLimit(size_t limit)
{
    s_memoryLimit = limit;
}

LuaSandbox::Clock LuaSandbox::setClock(Clock clock)
{
    Clock previous = std::move(s_clock);
    s_clock = std::move(clock);
    return previous;
}

void LuaSandbox::setLimits(long instructions, size_t memory, int milliseconds, Kind kind)
{
    s_budgets[kind] = Budget{instructions, memory, std::chrono::milliseconds(milliseconds)};
}
