// EventSystem: the script functions of locations, areas and searches.

#include "eventsystem.h"
#include "logger.h"
#include "region.h"
#include "scriptapi.h"
#include "scriptargs.h"
#include "translatablestring.h"
#include "trigger.h"
#include "world.h"

#include <lua.hpp>

#include <string>

using ScriptApi::isPosition;
using ScriptApi::namedRegion;

namespace
{
// Maps a size name to its code: "small" gives 1 and "big" gives 3. Any other text gives 2.
short floatingTextSize(const std::string& size)
{
    if (size == "small")
        return 1;
    if (size == "big")
        return 3;
    return 2;
}
} // namespace

// Shows text at a position in the current region. The text comes from argument 1 through
// getTranslatableString and the position from argument 2. Colour, size, time and offset are
// optional, each with its own default.
int EventSystem::createFloatingText(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc < 1 || !isPosition(L, 1) || !isPosition(L, 2))
    {
        LOG_ERROR("Syntax: createFloatingText(string text,Vector position, [string colour], [string size], [float "
                  "time], [float offset] )");
        return 0;
    }
    TranslatableString text;
    getTranslatableString(L, text, 1);
    Vector position = getVector(L, 2);
    std::string colour = "FFFF5555";
    // A colour of any length other than six is passed on unchanged. Example: "00FF00" becomes
    // "FF00FF00", while an eight-character string is left as it is.
    if (argc >= 3 && lua_isstring(L, 3))
    {
        colour = lua_tostring(L, 3);
        // Six digits are the colour alone: fully opaque.
        if (colour.size() == 6)
            colour = "FF" + colour;
    }
    // A missing or non-string size gives code 2, the same as an unknown size name.
    short size = argc >= 4 && lua_isstring(L, 4) ? floatingTextSize(lua_tostring(L, 4)) : 2;
    // The defaults are a time of 1000 and an offset of 0.1, used when the argument is absent or
    // not a number.
    float time = argc >= 5 && lua_isnumber(L, 5) ? static_cast<float>(lua_tonumber(L, 5)) : 1000.0f;
    float offset = argc >= 6 && lua_isnumber(L, 6) ? static_cast<float>(lua_tonumber(L, 6)) : 0.1f;
    s_region->createFloatingText(text, position.m_x, position.m_y, size, colour, time, offset);
    return 0;
}

int EventSystem::addLocation(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !isPosition(L, 2))
    {
        LOG_ERROR("Syntax: addLocation(string locname, {x, y})");
        return 0;
    }
    s_region->addLocation(lua_tostring(L, 1), getVector(L, 2));
    return 0;
}

int EventSystem::setLocation(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !isPosition(L, 2))
    {
        LOG_ERROR("Syntax: setLocation(string locname, {x, y})");
        return 0;
    }
    s_region->setLocation(lua_tostring(L, 1), getVector(L, 2));
    return 0;
}

int EventSystem::getLocation(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: getLocation( string locationname");
        return 0;
    }
    // A vector is always pushed once the syntax is valid, including whatever the region returns
    // for an unknown name.
    pushVector(L, s_region->getLocation(lua_tostring(L, 1)));
    return 1;
}

int EventSystem::addArea(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !isPosition(L, 2))
    {
        LOG_ERROR("Syntax: addArea(string areaname, 'circle' , {mx, my} ,r) \n \t\t\t\taddArea(string areaname, "
                  "'rect' , {cx, cy} ,{ex, ey}) ");
        return 0;
    }
    std::string name = lua_tostring(L, 1);
    // getArea reads the area's shape and extent from argument 2 onwards.
    s_region->addArea(name, getArea(L, 2));
    return 0;
}

// Schedules a trigger with the given name to fire after the delay. s_trigger points at it, so
// addTriggerVariable calls that follow attach their variables to this trigger.
int EventSystem::startTimer(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !lua_isnumber(L, 2))
    {
        LOG_ERROR("Syntax: startTimer(triggername, time");
        return 0;
    }
    Trigger* trigger = new Trigger(lua_tostring(L, 1));
    s_trigger = trigger;
    s_region->insertTimedEvent(trigger, static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int EventSystem::insertTrigger(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: insertTrigger(triggername, [regionname]");
        return 0;
    }
    // An optional region name picks another region; a null result ends the call silently. The
    // trigger is inserted at once rather than after a delay.
    Region* region = argc >= 2 && lua_isstring(L, 2) ? namedRegion(lua_tostring(L, 2)) : s_region;
    if (region == nullptr)
        return 0;
    Trigger* trigger = new Trigger(lua_tostring(L, 1));
    s_trigger = trigger;
    region->insertTrigger(trigger);
    return 0;
}

// Adds a variable to the latest trigger made by startTimer or insertTrigger, and does nothing if
// there is none. The number test comes first, and lua_isnumber also accepts numeric strings, so
// "5" is stored as the float 5. Other strings are kept as text and tables are read as vectors;
// booleans and nil are ignored.
int EventSystem::addTriggerVariable(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: addTriggerVariable(string varname, value)");
        return 0;
    }
    if (s_trigger == nullptr)
        return 0;
    std::string name = lua_tostring(L, 1);
    if (lua_isnumber(L, 2))
        s_trigger->addVariable(name, static_cast<float>(lua_tonumber(L, 2)));
    else if (lua_isstring(L, 2))
        s_trigger->addVariable(name, std::string(lua_tostring(L, 2)));
    else if (lua_istable(L, 2))
        s_trigger->addVariable(name, getVector(L, 2));
    return 0;
}

int EventSystem::setCutsceneMode(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isboolean(L, 1))
    {
        LOG_ERROR("Syntax: setCutsceneMode(bool mode) ");
        return 0;
    }
    s_region->setCutsceneMode(lua_toboolean(L, 1) != 0);
    return 0;
}

// Queues a camera position reached in the given time. It starts from the last queued position, or
// from the camera's current state when the queue is empty, so every argument left out keeps that
// earlier value. Example: addCameraPosition(2, nil, 45) keeps the position, theta and distance,
// sets phi to 45 and uses a time of 2.
int EventSystem::addCameraPosition(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 1)
    {
        LOG_ERROR("Syntax: addCameraPosition([float time], [Vector position], [float phi], [float theta], [float "
                  "dist])");
        return 0;
    }
    if (s_region == nullptr)
        return 0;
    RegionCamera& camera = s_region->getCamera();
    RegionCamera::Position position;
    if (!camera.getPositions().empty())
    {
        position = camera.getPositions().back();
    }
    else
    {
        position.m_distance = camera.m_distance;
        position.m_theta = camera.m_theta;
        position.m_phi = camera.m_phi;
        position.m_position = camera.m_position;
    }
    // A first argument that is not a number gives a time of 0; it still has to be present.
    float time = lua_isnumber(L, 1) ? static_cast<float>(lua_tonumber(L, 1)) : 0.0f;
    if (argc >= 2 && isPosition(L, 2))
        position.m_position = getVector(L, 2);
    if (argc >= 3 && lua_isnumber(L, 3))
        position.m_phi = static_cast<float>(lua_tonumber(L, 3));
    if (argc >= 4 && lua_isnumber(L, 4))
        position.m_theta = static_cast<float>(lua_tonumber(L, 4));
    if (argc >= 5 && lua_isnumber(L, 5))
        position.m_distance = static_cast<float>(lua_tonumber(L, 5));
    camera.addPosition(position, time);
    return 0;
}

int EventSystem::setLight(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc < 2 || !lua_isstring(L, 1) || !lua_istable(L, 2))
    {
        LOG_ERROR("Syntax: setLight(string lighttype, {red, green,blue} [,time=0])");
        return 0;
    }
    float colour[3];
    // Reads table entries 1 to 3. A missing or non-number entry becomes 0, so {1, 0.5} gives {1,
    // 0.5, 0}. Popping each value keeps the table at stack index 2.
    for (int i = 0; i < 3; ++i)
    {
        lua_rawgeti(L, 2, i + 1);
        colour[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    // The time defaults to 0 when it is absent or not a number.
    float time = argc >= 3 && lua_isnumber(L, 3) ? static_cast<float>(lua_tonumber(L, 3)) : 0.0f;
    s_region->setLight(lua_tostring(L, 1), colour, time);
    return 0;
}

void ScriptApi::registerPlaceFunctions()
{
    // Every function here is registered under one name only.
    EventSystem::registerFunction("getLocation", &EventSystem::getLocation);
    EventSystem::registerFunction("addLocation", &EventSystem::addLocation);
    EventSystem::registerFunction("setLocation", &EventSystem::setLocation);
    EventSystem::registerFunction("addArea", &EventSystem::addArea);
    EventSystem::registerFunction("startTimer", &EventSystem::startTimer);
    EventSystem::registerFunction("insertTrigger", &EventSystem::insertTrigger);
    EventSystem::registerFunction("addTriggerVariable", &EventSystem::addTriggerVariable);
    EventSystem::registerFunction("setCutsceneMode", &EventSystem::setCutsceneMode);
    EventSystem::registerFunction("addCameraPosition", &EventSystem::addCameraPosition);
    EventSystem::registerFunction("setLight", &EventSystem::setLight);
    EventSystem::registerFunction("createFloatingText", &EventSystem::createFloatingText);
}
