// EventSystem: the scripts' section of a savegame record and the Lua texts the server's
// scripts queue for each player.

#include "charconv.h"
#include "eventsystem.h"
#include "logger.h"

#include <lua.hpp>

#include <map>
#include <string>

namespace
{
/// More lines than this in one section are a malformed record.
constexpr int MAX_SECTION_LINES = 100000;

std::map<int, std::string>& updateCodes()
{
    static std::map<int, std::string> codes;
    return codes;
}

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int luaWriteString(lua_State* L)
{
    CharConv* cv = EventSystem::getCharConv();
    if (cv == nullptr || lua_gettop(L) < 1)
        return 0;
    const char* text = lua_tostring(L, 1);
    cv->writeChar(1);
    cv->writeString(text != nullptr ? text : "");
    return 0;
}

int luaWriteNewline(lua_State* /*L*/)
{
    CharConv* cv = EventSystem::getCharConv();
    if (cv != nullptr)
        cv->writeNewline();
    return 0;
}

int luaWriteUpdateString(lua_State* L)
{
    if (lua_gettop(L) < 2)
        return 0;
    const char* code = lua_tostring(L, 2);
    updateCodes()[static_cast<int>(lua_tonumber(L, 1))] += code != nullptr ? code : "";
    return 0;
}
} // namespace

void EventSystem::registerSavegameFunctions()
{
    registerFunction("writeString", luaWriteString);
    registerFunction("writeNewline", luaWriteNewline);
    registerFunction("writeUpdateString", luaWriteUpdateString);
}

void EventSystem::writeSavegame(CharConv* cv)
{
    CharConv* previous = s_charConv;
    s_charConv = cv;
    doString("writeSavegame();");
    s_charConv = previous;
    cv->writeChar(0);
}

bool EventSystem::readSavegame(CharConv* cv, int playerId, bool local, bool server)
{
    const std::string id = std::to_string(playerId);
    doString(("addPlayer(" + id + ");").c_str());
    const std::string prefix = "playervars[" + id + "].";
    for (int count = 0;; ++count)
    {
        char marker = 0;
        cv->readChar(marker);
        if (cv->failed() || count > MAX_SECTION_LINES)
        {
            LOG_ERROR("the script section of a savegame ends early");
            return false;
        }
        if (marker == 0)
            break;
        std::string line;
        cv->readString(line);
        if (cv->failed())
            return false;
        // A savegame is outside input: its lines run in the restricted environment, so they
        // reach the quest table they name and nothing else.
        if (local)
        {
            const std::string key = trimmed(line.substr(0, line.find('=')));
            if (isIdentifier(key))
            {
                if (doRestrictedString(line, {"quests", key}))
                    doString(("quests." + key + " = " + key).c_str());
            }
            else
            {
                doRestrictedString(line, {"quests"});
            }
        }
        // On the server the lines reach nothing but the player's own variables.
        if (server)
            doRestrictedString(prefix + line, {"playervars"});
        if (marker != 1)
            break;
    }
    if (!local)
        doString(("initPlayerVars(" + id + ");").c_str());
    return true;
}

std::string EventSystem::getPlayerUpdateString(int playerId)
{
    auto it = updateCodes().find(playerId);
    return it != updateCodes().end() ? it->second : "";
}

void EventSystem::clearPlayerUpdateString(int playerId)
{
    updateCodes().erase(playerId);
}
