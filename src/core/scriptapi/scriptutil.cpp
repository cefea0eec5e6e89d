// EventSystem: the script functions of the region, items held by scripts, commands, music and the renderer's figures.

#include "clientservices.h"
#include "creature.h"
#include "eventsystem.h"
#include "logger.h"
#include "region.h"
#include "scriptapi.h"

#include <lua.hpp>

int EventSystem::getRegion(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    lua_pushstring(L, s_region->getName().c_str());
    return 1;
}

int EventSystem::deleteItem(lua_State* /*L*/)
{
    // A placed item belongs to its container: setItem only forgets it.
    setItem(nullptr);
    s_itemPlaced = false;
    return 0;
}

int EventSystem::clearUnitCommands(lua_State* L)
{
    if (s_region == nullptr || lua_gettop(L) < 1 || !lua_isnumber(L, 1))
        return 0;
    // Not every object of a creature type is a Creature (isCreature goes by the type name).
    Creature* creature = dynamic_cast<Creature*>(s_region->getObject(static_cast<int>(lua_tointeger(L, 1))));
    if (creature != nullptr)
        creature->clearCommands();
    return 0;
}

int EventSystem::clearMusicList(lua_State* /*L*/)
{
    if (s_region != nullptr)
        s_region->clearMusicList();
    return 0;
}

int EventSystem::clearOgreStatistics(lua_State* /*L*/)
{
    ClientServices::get().clearRenderStatistics();
    return 0;
}

int EventSystem::getOgreStatistics(lua_State* L)
{
    RenderStatistics statistics = ClientServices::get().getRenderStatistics();
    lua_newtable(L);
    lua_pushnumber(L, statistics.m_averageFps);
    lua_setfield(L, -2, "avgFPS");
    lua_pushnumber(L, statistics.m_worstFps);
    lua_setfield(L, -2, "worstFPS");
    lua_pushnumber(L, statistics.m_worstFrameTime);
    lua_setfield(L, -2, "worstFrameTime");
    lua_pushnumber(L, statistics.m_triangleCount);
    lua_setfield(L, -2, "triangleCount");
    lua_pushnumber(L, statistics.m_batchCount);
    lua_setfield(L, -2, "batchCount");
    return 1;
}

void ScriptApi::registerUtilityFunctions()
{
    EventSystem::registerFunction("getRegion", static_cast<int (*)(lua_State*)>(&EventSystem::getRegion));
    EventSystem::registerFunction("deleteItem", &EventSystem::deleteItem);
    EventSystem::registerFunction("clearUnitCommands", &EventSystem::clearUnitCommands);
    EventSystem::registerFunction("clearMusicList", &EventSystem::clearMusicList);
    EventSystem::registerFunction("clearOgreStatistics", &EventSystem::clearOgreStatistics);
    EventSystem::registerFunction("getOgreStatistics", &EventSystem::getOgreStatistics);
}
