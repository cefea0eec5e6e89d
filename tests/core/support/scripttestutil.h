#ifndef VELMORA_SCRIPTTESTUTIL_H
#define VELMORA_SCRIPTTESTUTIL_H

#include "eventsystem.h"
#include "logcapture.h"

#include <lua.hpp>

#include <string>

/// A fresh Lua state for each test, closed afterwards.
class LuaStateTest
{
public:
    LuaStateTest() { EventSystem::init(); }
    ~LuaStateTest() { EventSystem::cleanup(); }

    static lua_State* L() { return EventSystem::getLuaState(); }

    /// Runs the text and returns its first result as text ("" for none).
    static std::string eval(const std::string& lua)
    {
        int top = lua_gettop(L());
        EventSystem::doString(lua.c_str());
        std::string result;
        if (lua_gettop(L()) > top)
        {
            size_t length = 0;
            const char* text = lua_tolstring(L(), top + 1, &length);
            result = text != nullptr ? std::string(text, length) : "";
        }
        lua_settop(L(), top);
        return result;
    }
};

#endif
