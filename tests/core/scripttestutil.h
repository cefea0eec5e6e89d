/*
 * Helpers for script tests. LogCapture routes every log line into its own string stream for as
 * long as it lives. LuaStateTest opens the event system's Lua state for one test, closes it
 * afterwards, and turns a chunk's first result into text.
 */
#ifndef VELMORA_SCRIPTTESTUTIL_H
#define VELMORA_SCRIPTTESTUTIL_H

#include "eventsystem.h"
#include "logger.h"

#include <lua.hpp>

#include <sstream>
#include <string>

/// Collects every log line while alive.
class LogCapture
{
public:
    LogCapture()
    {
        // The sink writes at every level into m_out, a member, so the stream lives exactly as long
        // as the capture.
        Sink* sink = new Sink(m_out);
        LogDispatcher::getInstance().addLog("capture", sink);
    }
    ~LogCapture() { LogDispatcher::getInstance().cleanup(); }
    // Copying is deleted because the registered sink points at this object's stream.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return m_out.str(); }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    size_t count(const std::string& part) const
    {
        size_t n = 0;
        const std::string all = text();
        // Restarting the search at at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1))
            ++n;
        return n;
    }

private:
    class Sink : public Log
    {
    public:
        explicit Sink(std::ostringstream& out) : Log(LOGLEVEL_ALL, FLUSH) { m_stream = &out; }
    };
    std::ostringstream m_out;
};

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
        // Any values doString leaves above the saved top are the chunk's results, and the first
        // sits at top + 1. A result that is neither a string nor a number gives "". Resetting the
        // top drops them all, leaving the stack as it was.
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
