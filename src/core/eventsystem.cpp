/*
 * Keeps one Lua state per process in statics. init closes any earlier state and opens a new one
 * with the standard libraries and every function handed to registerFunction, then sets up the
 * script tables. Lua text is either run at once or compiled into a registry reference, and its
 * source is kept by reference number so errors can print it line by line. -2 stands for "no code"
 * and runs as success. Beside the state, the class holds a stack of gettext domains and pointers
 * to the current script context, which callers set before running code.
 */
#include "eventsystem.h"

#include "event.h"
#include "logger.h"
#include "translatablestring.h"

#include <lua.hpp>

#include <cstdio>

lua_State* EventSystem::s_luaState = nullptr;
Region* EventSystem::s_region = nullptr;
Trigger* EventSystem::s_trigger = nullptr;
Dialogue* EventSystem::s_dialogue = nullptr;
Damage* EventSystem::s_damage = nullptr;
BaseAttributesMod* EventSystem::s_baseMod = nullptr;
DynAttributesMod* EventSystem::s_dynMod = nullptr;
Event* EventSystem::s_event = nullptr;
CharConv* EventSystem::s_charConv = nullptr;
Item* EventSystem::s_item = nullptr;
bool EventSystem::s_itemPlaced = false;
std::map<int, std::string> EventSystem::s_codeSources;
std::map<int, std::string> EventSystem::s_playerUpdateCodes;
std::vector<std::string> EventSystem::s_domainStack;

std::map<std::string, lua_CFunction>& EventSystem::functions()
{
    // The map is built on first use, so functions can be registered during any static
    // initialization; only later init calls see them.
    static std::map<std::string, lua_CFunction> registered;
    return registered;
}

void EventSystem::registerFunction(const std::string& name, lua_CFunction function)
{
    functions()[name] = function;
}

void EventSystem::init()
{
    if (s_luaState != nullptr)
    {
        // References made in the old state mean nothing in the new one.
        lua_close(s_luaState);
        s_luaState = nullptr;
    }
    s_luaState = luaL_newstate();
    luaL_openlibs(s_luaState);
    for (const auto& entry : functions())
        lua_register(s_luaState, entry.first.c_str(), entry.second);
    // Only these three context pointers are reset; damage, both mods, event, conversion and item
    // keep their values.
    s_region = nullptr;
    s_trigger = nullptr;
    s_dialogue = nullptr;
    pushGettextDomain("velmora-events");
    // quests.private_vars and private_vars are one table, and the random seed is taken from the
    // clock at each init.
    doString("private_vars = {}; quests = {private_vars = private_vars} ; playervars = {}; scriptobjectvar = {}; "
             "math.randomseed( os.time() );");
}

void EventSystem::cleanup()
{
    if (s_luaState != nullptr)
        lua_close(s_luaState);
    s_luaState = nullptr;
}

void EventSystem::doString(const char* lua)
{
    if (s_luaState == nullptr)
        return;
    int status = luaL_loadstring(s_luaState, lua);
    // With LUA_MULTRET the results stay on the stack; getReturnValue pops the top one.
    if (status == 0)
        status = lua_pcall(s_luaState, 0, LUA_MULTRET, 0);
    reportErrors(s_luaState, status, lua);
}

void EventSystem::doFile(const char* file)
{
    if (s_luaState == nullptr)
        return;
    int status = luaL_loadfile(s_luaState, file);
    if (status == 0)
        status = lua_pcall(s_luaState, 0, LUA_MULTRET, 0);
    // For a file only the message is logged, with no numbered source.
    reportErrors(s_luaState, status, nullptr);
}

int EventSystem::createCodeReference(const std::string& lua)
{
    if (s_luaState == nullptr)
        return -2;
    int status = luaL_loadstring(s_luaState, lua.c_str());
    if (status != 0)
    {
        reportErrors(s_luaState, status, lua.c_str());
        return -2;
    }
    // luaL_ref pops the compiled chunk into the registry, and its number becomes the key for the
    // stored source.
    int ref = luaL_ref(s_luaState, LUA_REGISTRYINDEX);
    s_codeSources[ref] = lua;
    return ref;
}

bool EventSystem::executeCodeReference(int ref)
{
    if (ref == -2)
        return true;
    if (s_luaState == nullptr)
        return false;
    lua_rawgeti(s_luaState, LUA_REGISTRYINDEX, ref);
    // Results are left on the stack, so callers such as Event record its height and restore it.
    int status = lua_pcall(s_luaState, 0, LUA_MULTRET, 0);
    if (status != 0)
    {
        auto it = s_codeSources.find(ref);
        reportErrors(s_luaState, status, it != s_codeSources.end() ? it->second.c_str() : nullptr);
        return false;
    }
    return true;
}

void EventSystem::clearCodeReference(int& ref)
{
    if (ref == -2)
        return;
    if (s_luaState != nullptr)
        luaL_unref(s_luaState, LUA_REGISTRYINDEX, ref);
    // The reference is set to -2 even without a state, so a second clear does nothing.
    ref = -2;
}

int EventSystem::reportErrors(lua_State* L, int status, const char* source)
{
    if (status == 0)
        return status;
    // An error object that is neither string nor number, such as a table, gets a placeholder text.
    const char* message = lua_tostring(L, -1);
    LOG_ERROR("lua error %s \n", message != nullptr ? message : "(error object is not a string)");
    // The error object is popped so the stack has the height it had before the failed call.
    lua_pop(L, 1);
    if (source != nullptr)
    {
        int line = 1;
        const char* start = source;
        // Each line is printed with its number, so "a()\nb()" prints "  1 a()" and "  2 b()"; the
        // last line is printed when the terminator is reached.
        for (const char* p = source;; ++p)
        {
            if (*p == '\n' || *p == '\0')
            {
                std::printf("%3i %.*s\n", line++, static_cast<int>(p - start), start);
                if (*p == '\0')
                    break;
                start = p + 1;
            }
        }
    }
    return status;
}

std::string EventSystem::getReturnValue()
{
    if (s_luaState == nullptr || lua_gettop(s_luaState) == 0)
        return "";
    std::string result;
    // lua_isstring is also true for numbers, so 5 comes back as "5"; the top is popped either way.
    if (lua_isstring(s_luaState, -1))
        result = lua_tostring(s_luaState, -1);
    lua_pop(s_luaState, 1);
    return result;
}

Vector EventSystem::getVector(lua_State* L, int index)
{
    Vector v;
    // Positions 1 and 2 give x and y; a missing or non-number entry, or a value that is not a
    // table, keeps Vector's default.
    if (lua_istable(L, index))
    {
        lua_rawgeti(L, index, 1);
        if (lua_isnumber(L, -1))
            v.m_x = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        lua_rawgeti(L, index, 2);
        if (lua_isnumber(L, -1))
            v.m_y = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return v;
}

void EventSystem::pushVector(lua_State* L, const Vector& v)
{
    lua_newtable(L);
    lua_pushnumber(L, v.m_x);
    // The new table is left on the stack for the caller.
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, v.m_y);
    lua_rawseti(L, -2, 2);
}

void EventSystem::getTranslatableString(lua_State* L, TranslatableString& text, int index)
{
    if (lua_isstring(L, index))
    {
        text.setTextWithArgs(lua_tostring(L, index), {});
    }
    else if (lua_istable(L, index))
    {
        std::vector<std::string> args;
        std::string msg;
        // Index 0 holds the message; arguments follow from 1 up and stop at the first non-string,
        // so { [0]="m", "a", nil, "c" } gives only "a".
        lua_rawgeti(L, index, 0);
        if (lua_isstring(L, -1))
            msg = lua_tostring(L, -1);
        lua_pop(L, 1);
        for (int i = 1; i <= TranslatableString::MAX_ARGUMENTS; ++i)
        {
            lua_rawgeti(L, index, i);
            bool present = lua_isstring(L, -1);
            if (present)
                args.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
            if (!present)
                break;
        }
        text.setTextWithArgs(msg, args);
    }
    // The domain is taken from the top of the stack in every case, even when the value was neither
    // string nor table and the text was left as it was.
    text.setDomain(getGettextDomain());
}

bool EventSystem::executeEvent(Event* event)
{
    if (!event->checkCondition())
        return false;
    event->doEffect();
    return true;
}

void EventSystem::pushGettextDomain(const std::string& domain)
{
    s_domainStack.push_back(domain);
}

void EventSystem::popGettextDomain()
{
    // Popping an empty stack is ignored, and getGettextDomain then returns "".
    if (!s_domainStack.empty())
        s_domainStack.pop_back();
}

std::string EventSystem::getGettextDomain()
{
    return s_domainStack.empty() ? "" : s_domainStack.back();
}
