// Feeds arbitrary XML to every reader of the game data files: monsters,
// player classes, objects, projectiles, object groups and templates, world,
// NPC and quest files. Each run starts from empty registries and a fresh World.

#include "eventsystem.h"
#include "logger.h"
#include "objectfactory.h"
#include "objectloader.h"
#include "templateloader.h"
#include "world.h"
#include "worldloader.h"

#include <lua.hpp>
#include <tinyxml.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        LogDispatcher::getInstance().cleanup();
        started = true;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    if (doc.Error())
        return 0;
    // The starting World opens a fresh Lua state.
    World::createWorld(true, 0, true, 1);
    EventSystem::pushGettextDomain("velmora");
    // Quest init code runs while the files load: no way out of the process, no endless loops.
    EventSystem::doString("os = nil; io = nil");
    lua_sethook(
        EventSystem::getLuaState(), [](lua_State* L, lua_Debug*) { luaL_error(L, "too long"); }, LUA_MASKCOUNT,
        1000000);
    ObjectLoader::loadMonster(&doc, false);
    ObjectLoader::loadPlayer(&doc);
    ObjectLoader::loadObject(&doc, false);
    ObjectLoader::loadProjectile(&doc);
    TemplateLoader::loadObjectTemplate(&doc);
    TemplateLoader::loadObjectGroup(&doc);
    WorldLoader::loadWorldNode(&doc);
    WorldLoader::loadNPC(&doc);
    WorldLoader::loadQuestsNode(&doc);
    for (const char* kind : {"object templates", "object group templates"})
    {
        for (const std::string& name : ObjectFactory::getRegisteredNames(kind))
        {
            ObjectFactory::resolveObjectTemplate("meadow#1", name);
            ObjectFactory::resolveGroupTemplate("meadow#1", name);
            ObjectFactory::getObjectGroupShape(name);
        }
    }
    EventSystem::popGettextDomain();
    World::deleteWorld();
    ObjectFactory::reset();
    return 0;
}
