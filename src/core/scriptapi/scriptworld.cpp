// EventSystem: the script functions of the World: teleports, events, relations, messages, music, sounds, logs and data
// reloads.

#include "scriptapi.h"

#include "clientservices.h"
#include "datareloadbits.h"
#include "event.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logger.h"
#include "player.h"
#include "region.h"
#include "regionlocation.h"
#include "scriptargs.h"
#include "scriptvalue.h"
#include "translatablestring.h"
#include "world.h"
#include "worldobject.h"

#include <lua.hpp>

#include <string>

using ScriptApi::isNumber;
using ScriptApi::isText;
using ScriptApi::numberOr;

namespace
{
/// The fraction of one side of getRelation: an object id of the current region or a fraction name.
short fractionOf(lua_State* L, int index, const World* world)
{
    // A missing argument gives fraction 0. A number is read as an object id in the current region,
    // and an unknown object gives 0. Because lua_isnumber also accepts numeric strings, "3" is
    // treated as id 3, not as a fraction name. Any other type gives 0.
    if (lua_gettop(L) < index)
        return 0;
    if (lua_isnumber(L, index))
    {
        Region* region = EventSystem::getRegion();
        WorldObject* object = region != nullptr ? region->getObject(scriptvalue::toInt(L, index)) : nullptr;
        return object != nullptr ? object->getFraction() : 0;
    }
    if (isText(L, index))
        return world->getFractionId(lua_tostring(L, index));
    return 0;
}

/// Compiles the code argument into the current event's part; false when the argument is no text.
bool setEventCode(lua_State* L, int (Event::*set)(const std::string&))
{
    // Returns true even when there is no current event; the code is then dropped without any log.
    if (lua_gettop(L) < 1 || !isText(L, 1))
        return false;
    if (EventSystem::getEvent() != nullptr)
        (EventSystem::getEvent()->*set)(lua_tostring(L, 1));
    return true;
}

/// The data a script may ask to reload, by name; the script engine itself is not among them.
struct ReloadName
{
    // Compared exactly and case-sensitively with the script's argument.
    const char* name;
    // Passed to World::addDataReloadBits when the name matches.
    int bits;
};

// "projectiles" and "missiles" both select DATA_PROJECTILES.
const ReloadName RELOAD_NAMES[] = {
    {"playerclasses", DATA_PLAYERCLASSES},
    {"monsters", DATA_MONSTERS},
    {"objects", DATA_OBJECTS},
    {"projectiles", DATA_PROJECTILES},
    {"missiles", DATA_PROJECTILES},
    {"items", DATA_ITEMS},
    {"abilities", DATA_ABILITIES},
    {"luacode", DATA_LUA},
    {"events", DATA_EVENTS},
    {"sounds", DATA_SOUNDS},
    {"music", DATA_MUSIC},
    {"renderinfo", DATA_RENDERINFOS},
    {"models", DATA_MODELS},
    {"gui", DATA_GUI},
    {"particlesystems", DATA_PARTICLESYSTEMS},
    {"images", DATA_IMAGES},
};

/// The log level of a writeLog level name.
int logLevelOf(const std::string& name)
{
    // Only all-lower or all-upper names are recognised. Anything else, such as "Warning", logs at
    // info level.
    if (name == "debug" || name == "DEBUG")
        return LOGLEVEL_DEBUG;
    if (name == "warning" || name == "WARNING")
        return LOGLEVEL_WARNING;
    if (name == "error" || name == "ERROR")
        return LOGLEVEL_ERROR;
    return LOGLEVEL_INFO;
}
} // namespace

// Returns true when a teleport to another region was queued and false when the player was moved
// within its region. Nothing is returned when the World, the player or the player's region is
// missing.
int EventSystem::teleportPlayer(lua_State* L)
{
    if (lua_gettop(L) < 3 || !lua_isnumber(L, 1) || !isText(L, 2) || !isText(L, 3))
    {
        LOG_ERROR("Syntax: teleportPlayer(int playerid, string regionname, string locationname)");
        return 0;
    }
    World* world = World::getWorld();
    WorldObject* player = world != nullptr ? world->getPlayer(scriptvalue::toInt(L, 1)) : nullptr;
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr)
        return 0;
    RegionLocation target;
    target.m_region = lua_tostring(L, 2);
    target.m_location = lua_tostring(L, 3);
    // Regions are compared by name. For a different region the teleport is only queued in the
    // player's current region through insertPlayerTeleport.
    if (region->getName() != target.m_region)
    {
        region->insertPlayerTeleport(player->getId(), target);
        lua_pushboolean(L, true);
        return 1;
    }
    // Within the same region the location is looked up and handed to getFreePlace with the
    // player's shape and layer, then the player is moved at once.
    Vector position = region->getLocation(target.m_location);
    region->getFreePlace(*player->getShape(), player->getLayer(), position, player);
    player->moveTo(position.m_x, position.m_y, true);
    lua_pushboolean(L, false);
    return 1;
}

int EventSystem::createEvent(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 1 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: createEvent(string triggername [,bool once [,string regionname]])");
        return 0;
    }
    // The event is one-shot only when the second argument is the boolean true.
    bool once = argc >= 2 && lua_isboolean(L, 2) && lua_toboolean(L, 2) != 0;
    Region* region = getRegion();
    if (argc >= 3 && isText(L, 3))
    {
        World* world = World::getWorld();
        // The region is found by name through getRegionId and then getRegion; a null result logs
        // at debug level and creates nothing.
        region = world != nullptr ? world->getRegion(world->getRegionId(lua_tostring(L, 3))) : nullptr;
    }
    if (region == nullptr)
    {
        LOG_DEBUG("region for createEvent does not exist");
        return 0;
    }
    Event* event = new Event;
    event->setOnce(once);
    // The new event becomes the current event, so addCondition and addEffect that follow act on
    // it.
    setEvent(event);
    // The event is stored in the region under the trigger name given in argument 1.
    region->addEvent(lua_tostring(L, 1), event);
    return 0;
}

int EventSystem::addCondition(lua_State* L)
{
    // Also reached as setCondition, because both names are registered to this function.
    if (!setEventCode(L, &Event::setCondition))
        LOG_ERROR("Syntax: addCondition(string luacode)");
    return 0;
}

int EventSystem::addEffect(lua_State* L)
{
    if (!setEventCode(L, &Event::setEffect))
        LOG_ERROR("Syntax: addEffect(string luacode)");
    return 0;
}

int EventSystem::getRelation(lua_State* L)
{
    // Only the first argument is checked. A missing second argument gives fraction 0 through
    // fractionOf.
    if (lua_gettop(L) < 1 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: getRelation(string fraction1, string fraction2)");
        return 0;
    }
    World* world = World::getWorld();
    int relation = Fraction::NEUTRAL;
    if (world != nullptr)
        relation = world->getRelation(fractionOf(L, 1, world), fractionOf(L, 2, world));
    // ALLIED gives "allied" and HOSTILE gives "hostile". Every other value gives "neutral", and so
    // does a missing World.
    const char* name = relation == Fraction::ALLIED ? "allied" : relation == Fraction::HOSTILE ? "hostile" : "neutral";
    lua_pushstring(L, name);
    return 1;
}

int EventSystem::setRelation(lua_State* L)
{
    if (lua_gettop(L) < 3 || !isText(L, 1) || !isText(L, 2) || !isText(L, 3))
    {
        LOG_ERROR("Syntax: setRelation(string fraction1, string fraction2, 'neutral' | 'allied' | 'hostile')");
        return 0;
    }
    // Any name other than allied or hostile, in all-lower or all-upper case, gives neutral; for
    // example "Allied" gives neutral. Unlike getRelation, both sides are taken only as fraction
    // names.
    std::string name = lua_tostring(L, 3);
    int relation = Fraction::NEUTRAL;
    if (name == "allied" || name == "ALLIED")
        relation = Fraction::ALLIED;
    else if (name == "hostile" || name == "HOSTILE")
        relation = Fraction::HOSTILE;
    if (World::getWorld() != nullptr)
        World::getWorld()->setRelation(std::string(lua_tostring(L, 1)), std::string(lua_tostring(L, 2)), relation);
    return 0;
}

int EventSystem::printMessage(lua_State* L)
{
    // The message may be plain text or a table, both read through getTranslatableString.
    if (lua_gettop(L) < 1 || !(isText(L, 1) || lua_istable(L, 1)))
    {
        LOG_ERROR("Syntax: printMessage(string message)");
        return 0;
    }
    TranslatableString message;
    getTranslatableString(L, message, 1);
    if (World::getWorld() != nullptr)
        World::getWorld()->handleMessage(message, World::NO_SLOT);
    return 0;
}

int EventSystem::translate(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 1 || !(isText(L, 1) || lua_istable(L, 1)))
    {
        LOG_ERROR("Syntax: translate(string message, [string domain])");
        return 0;
    }
    TranslatableString message;
    getTranslatableString(L, message, 1);
    // An optional second string replaces the message's domain before it is translated.
    if (argc >= 2 && isText(L, 2))
        message.setDomain(lua_tostring(L, 2));
    lua_pushstring(L, message.getTranslation().c_str());
    return 1;
}

int EventSystem::addMusic(lua_State* L)
{
    if (lua_gettop(L) < 1 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: addMusic(string oggfile)");
        return 0;
    }
    if (getRegion() != nullptr)
        getRegion()->addMusic(lua_tostring(L, 1));
    return 0;
}

int EventSystem::playSound(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 1 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: playSound(string soundname, float volume=1.0, Vector position=(playerpos))");
        return 0;
    }
    // The volume defaults to 1.0 when argument 2 is not a number.
    float volume = numberOr(L, 2, 1.0f);
    // Any third argument, of whatever type, is read through getVector. Without one, a null
    // position is passed.
    if (argc >= 3)
    {
        Vector position = getVector(L, 3);
        ClientServices::get().playSound(lua_tostring(L, 1), volume, &position);
    }
    else
    {
        ClientServices::get().playSound(lua_tostring(L, 1), volume, nullptr);
    }
    return 0;
}

int EventSystem::writeLog(lua_State* L)
{
    if (lua_gettop(L) < 2 || !isText(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: writeLog(string loglevel, string text)");
        return 0;
    }
    // The log line records this file and function, not the script's location.
    logging::logLine(logLevelOf(lua_tostring(L, 1)), __FILE__, __LINE__, __PRETTY_FUNCTION__, "%s", lua_tostring(L, 2));
    return 0;
}

int EventSystem::reloadData(lua_State* L)
{
    if (lua_gettop(L) < 1 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: reloadData(string dataname)");
        return 0;
    }
    std::string name = lua_tostring(L, 1);
    World* world = World::getWorld();
    // The whole table is scanned, so every entry that matches adds its bits. An unknown name, or a
    // missing World, does nothing and logs nothing.
    for (const ReloadName& entry : RELOAD_NAMES)
    {
        if (name == entry.name && world != nullptr)
            world->addDataReloadBits(entry.bits);
    }
    return 0;
}

void ScriptApi::registerWorldFunctions()
{
    EventSystem::registerFunction("teleportPlayer", &EventSystem::teleportPlayer);
    EventSystem::registerFunction("createEvent", &EventSystem::createEvent);
    EventSystem::registerFunction("addCondition", &EventSystem::addCondition);
    EventSystem::registerFunction("addEffect", &EventSystem::addEffect);
    // setCondition, setEffect and printQuestMessage are second names for addCondition, addEffect
    // and printMessage.
    EventSystem::registerFunction("setCondition", &EventSystem::addCondition);
    EventSystem::registerFunction("setEffect", &EventSystem::addEffect);
    EventSystem::registerFunction("getRelation", &EventSystem::getRelation);
    EventSystem::registerFunction("setRelation", &EventSystem::setRelation);
    EventSystem::registerFunction("printQuestMessage", &EventSystem::printMessage);
    EventSystem::registerFunction("printMessage", &EventSystem::printMessage);
    EventSystem::registerFunction("translate", &EventSystem::translate);
    EventSystem::registerFunction("addMusic", &EventSystem::addMusic);
    EventSystem::registerFunction("playSound", &EventSystem::playSound);
    EventSystem::registerFunction("writeLog", &EventSystem::writeLog);
    EventSystem::registerFunction("reloadData", &EventSystem::reloadData);
}
