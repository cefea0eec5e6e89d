#include "scriptapi.h"

#include "eventsystem.h"
#include "options.h"
#include "scriptapitestutil.h"

#include <lua.hpp>

#include <set>
#include <string>

using namespace scriptapitest;

namespace
{
/// The global names through which the game's scripts reach the game, one line
/// per topic; names that share a member are listed under both names.
const char* const GLOBAL_NAMES[] = {
    // Region, item, command and renderer utilities.
    "getRegion", "deleteItem", "clearUnitCommands", "clearMusicList", "clearOgreStatistics", "getOgreStatistics",
    // Objects, values, records, areas, projectiles and timed code.
    "getObjectValue", "get", "setObjectValue", "set", "moveObject", "objectIsInRegion", "pointIsInArea", "unitIsInArea",
    "objectIsInArea", "setObjectNameRef", "getObjectByNameRef", "setDamageValue", "getDamageValue", "setBaseModValue",
    "getBaseModValue", "setDynModValue", "getDynModValue", "createProjectile", "timedExecute",
    // Creation, commands, animations, flags and script object events.
    "createObject", "createScriptObject", "deleteObject", "createObjectGroup", "createMonsterGroup", "getObjectAt",
    "getObjectsInArea", "addUnitCommand", "setUnitAction", "setObjectAnimation", "setScriptObjectFlag",
    "getScriptObjectFlag", "setObjectFlag", "getObjectFlag", "createScriptObjectEvent",
    // Items.
    "dropItem", "createItem", "createRandomItem", "getItemValue", "setItemValue", "addItemMagicMods",
    "searchPlayerItem", "getPlayerItem", "removePlayerItem", "insertPlayerItem", "getInventoryPosition",
    // Places, timers, triggers, camera, light and floating texts.
    "getLocation", "addLocation", "setLocation", "addArea", "startTimer", "insertTrigger", "addTriggerVariable",
    "setCutsceneMode", "addCameraPosition", "setLight", "createFloatingText",
    // World, events, relations, messages, sound, options, the log and data reload.
    "teleportPlayer", "createEvent", "addCondition", "addEffect", "setCondition", "setEffect", "getRelation",
    "setRelation", "printQuestMessage", "printMessage", "translate", "addMusic", "playSound", "getOption", "setOption",
    "writeLog", "reloadData"};

/// The names of the functions among the globals of the live Lua state.
std::set<std::string> globalFunctions()
{
    lua_State* L = EventSystem::getLuaState();
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
            names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}
} // namespace

TEST_F(ScriptApiTest, EveryGlobalNameIsAFunctionOfAFreshLuaState)
{
    // The options register their two functions when they are first used.
    Options::getInstance();
    ScriptApi::registerAll();
    EventSystem::init();
    std::set<std::string> registered = globalFunctions();
    std::set<std::string> expected(std::begin(GLOBAL_NAMES), std::end(GLOBAL_NAMES));
    EXPECT_EQ(expected.size(), std::size(GLOBAL_NAMES)) << "a name is listed twice";
    for (const std::string& name : expected)
        EXPECT_EQ(registered.count(name), 1u) << name;
}
