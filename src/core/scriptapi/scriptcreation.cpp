// EventSystem: the script functions that create and delete objects, events and effects.

#include "scriptapi.h"

#include "action.h"
#include "command.h"
#include "creature.h"
#include "event.h"
#include "eventsystem.h"
#include "logger.h"
#include "region.h"
#include "scriptargs.h"
#include "scriptobject.h"
#include "scriptvalue.h"
#include "world.h"
#include "worldobject.h"

#include <lua.hpp>

#include <list>
#include <string>

using ScriptApi::isNumber;
using ScriptApi::isText;
using ScriptApi::numberOr;

namespace
{
/// Degrees to radians with the factor the game's data was made with.
const float DEGREES = 3.14159f / 180.0f;
/// The state code that gives each type its usual start state.
const int STATE_USUAL = 31;

/// "base", "air", "normal", "dead"; the fallback for any other value.
short layerOf(lua_State* L, int index, short fallback)
{
    // Non-text values, including nil for a missing argument, fall back before any name is
    // compared; numbers pass the text test, so a number is compared in its text form and lands on
    // the fallback.
    if (!isText(L, index))
        return fallback;
    std::string name = lua_tostring(L, index);
    if (name == "base")
        return GameObject::LAYER_BASE;
    if (name == "air")
        return GameObject::LAYER_AIR;
    if (name == "normal")
        return GameObject::LAYER_NORMAL;
    if (name == "dead")
        return GameObject::LAYER_DEAD;
    return fallback;
}

// Maps a group name to a WorldObject group constant; "unit" and "creature" give the same group,
// and a missing, non-text or unknown argument gives 15.
short groupOf(lua_State* L, int index)
{
    const short every = 15;
    if (!isText(L, index))
        return every;
    std::string name = lua_tostring(L, index);
    if (name == "unit" || name == "creature")
        return WorldObject::GROUP_CREATURE;
    if (name == "player")
        return WorldObject::GROUP_PLAYER;
    if (name == "monster")
        return WorldObject::GROUP_MONSTER;
    if (name == "fixed")
        return WorldObject::GROUP_FIXED;
    return every;
}

/// The object of the current region whose id is the argument; null without region or object.
WorldObject* regionObject(lua_State* L, int index)
{
    Region* region = EventSystem::getRegion();
    // The id goes through scriptvalue::toInt, and the lookup is made only in the EventSystem's
    // current region, so objects of other regions are never found.
    return region != nullptr ? region->getObject(scriptvalue::toInt(L, index)) : nullptr;
}

/// The creature of that id in the current region, or null.
Creature* creatureAt(lua_State* L, int index)
{
    WorldObject* object = regionObject(L, index);
    // The isCreature test comes before the cast, so an object that is not a creature gives null.
    if (object == nullptr || !object->isCreature())
        return nullptr;
    return dynamic_cast<Creature*>(object);
}

/// The creature of the first argument and the action type of the second; null when
/// either is missing ("noaction").
Creature* commandedCreature(lua_State* L, std::string& type)
{
    Creature* creature = creatureAt(L, 1);
    // The action type is looked up even when no creature was found; a null creature still gives
    // null, so callers need only one check.
    type = Action::getActionType(lua_tostring(L, 2));
    return type != "noaction" ? creature : nullptr;
}

/// A goal argument: a number names an object (the goal point is the creature's
/// own position), a table or name is a point. False for anything else.
bool readGoal(lua_State* L, int index, const Creature* creature, float& x, float& y, int& objectId)
{
    // A missing goal argument leaves x, y and objectId untouched, so the caller's earlier values
    // stand.
    if (lua_gettop(L) < index)
        return false;
    // Only a real Lua number counts as an object id here, not numeric text; numeric text goes to
    // the point branch below.
    if (lua_type(L, index) == LUA_TNUMBER)
    {
        objectId = scriptvalue::toInt(L, index);
        x = creature->getPosition().m_x;
        y = creature->getPosition().m_y;
        return true;
    }
    if (lua_istable(L, index) || lua_type(L, index) == LUA_TSTRING)
    {
        Vector goal = EventSystem::getVector(L, index);
        objectId = 0;
        x = goal.m_x;
        y = goal.m_y;
        return true;
    }
    return false;
}

/// Any value as text without failing: nil and tables give "".
std::string anyText(lua_State* L, int index)
{
    // Guards lua_tostring, which would give null for nil or a table and could not build a
    // std::string.
    return isText(L, index) ? lua_tostring(L, index) : "";
}
} // namespace

int EventSystem::createObject(lua_State* L)
{
    // Pushes 0 as the id on a syntax error or without a current region, so scripts can test the
    // result for 0.
    int argc = lua_gettop(L);
    int id = 0;
    if (argc < 2 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: createObject( string subtype, {float x, float y}, [angle],[height])");
    }
    else if (getRegion() != nullptr)
    {
        std::string subtype = lua_tostring(L, 1);
        Vector pos = getVector(L, 2);
        // The angle argument is in degrees: 90 gives 90 * 3.14159 / 180, about 1.5708.
        float angle = numberOr(L, 3, 0.0f) * DEGREES;
        float height = numberOr(L, 4, 0.0f);
        // STATE_USUAL lets the region choose the subtype's usual start state.
        id = getRegion()->createObject(subtype, pos.m_x, pos.m_y, angle, height, STATE_USUAL);
    }
    lua_pushnumber(L, id);
    return 1;
}

// Returns no values; the ids of the created objects are not reported back to the script.
int EventSystem::createObjectGroup(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: createObjectGroup( string type, {float x, float y}, [float angle])");
        return 0;
    }
    if (getRegion() == nullptr)
        return 0;
    std::string group = lua_tostring(L, 1);
    Vector pos = getVector(L, 2);
    float angle = numberOr(L, 3, 0.0f) * DEGREES;
    // The empty string is passed where createObjectGroup takes its next argument.
    getRegion()->createObjectGroup(group, pos.m_x, pos.m_y, angle, "", STATE_USUAL);
    return 0;
}

int EventSystem::createScriptObject(lua_State* L)
{
    // All four arguments must be present, though the layer may be any value: an unknown layer name
    // falls back to LAYER_NOCOLLISION.
    if (lua_gettop(L) < 4)
    {
        LOG_ERROR("Syntax: createScriptObject( string subtype, string renderinfo, {'circle' | 'rect',{float posx, "
                  "float posx}, {float extentx, float extentx} | radius}, [layer]");
        lua_pushnumber(L, 0);
        return 1;
    }
    Region* region = getRegion();
    if (region == nullptr)
    {
        lua_pushnumber(L, 0);
        return 1;
    }
    // The object gets a fresh world id before it is inserted; this function owns it until
    // insertObject accepts it.
    ScriptObject* object = new ScriptObject(World::newObjectId());
    object->setRenderInfo(anyText(L, 2));
    // The area is read once and copied into the object's shape; its centre then gives the
    // insertion point.
    Shape area = getArea(L, 3);
    *object->getShape() = area;
    object->setLayer(layerOf(L, 4, GameObject::LAYER_NOCOLLISION));
    object->setSubtype(anyText(L, 1));
    int id = object->getId();
    // The object is inserted at the centre of its area with angle 0.
    if (!region->insertObject(object, area.m_center.m_x, area.m_center.m_y, 0.0f))
    {
        // A refused object may still be filed (outside the region): take it out before deleting it.
        if (region->getObject(id) == object)
            region->removeObject(object);
        // After a refusal the object is deleted here and 0 goes back to the script in place of its
        // id.
        delete object;
        id = 0;
    }
    lua_pushnumber(L, id);
    return 1;
}

int EventSystem::deleteObject(lua_State* L)
{
    // isNumber also accepts numeric text, so "12" names object 12.
    if (lua_gettop(L) < 1 || !isNumber(L, 1))
    {
        LOG_ERROR("Syntax: deleteObject( int objectID)");
        return 0;
    }
    Region* region = getRegion();
    if (region == nullptr)
        return 0;
    WorldObject* object = region->getObject(scriptvalue::toInt(L, 1));
    if (object == nullptr)
        return 0;
    // Players are refused by their type kind; every other object kind can be marked.
    if (object->getTypeKind() == ObjectTypeName::KIND_PLAYER)
    {
        LOG_ERROR("deleteObject must not be called on a player");
        return 0;
    }
    // The object may be the one whose update runs this script: it is only marked here
    // and leaves the region at the region's removal step.
    object->setDestroyed(true);
    return 0;
}

int EventSystem::createMonsterGroup(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !isText(L, 1))
    {
        LOG_ERROR("Syntax: createMonsterGroup( string monstergroup, {float x, float y}[, float radius])");
        return 0;
    }
    Region* region = getRegion();
    if (region == nullptr)
        return 0;
    std::string group = lua_tostring(L, 1);
    Vector pos = getVector(L, 2);
    // The radius defaults to 3 when no third argument is given.
    float radius = argc >= 3 && isText(L, 3) ? static_cast<float>(lua_tonumber(L, 3)) : 3.0f;
    std::list<int> ids;
    region->createMonsterGroup(group, pos.m_x, pos.m_y, radius, &ids);
    // The result is an array with keys 1..n in the order the region listed the new monsters; it is
    // empty when none were made.
    lua_newtable(L);
    int key = 1;
    for (int id : ids)
    {
        lua_pushnumber(L, id);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int EventSystem::getObjectAt(lua_State* L)
{
    if (lua_gettop(L) < 1 || !(lua_istable(L, 1) || isText(L, 1)))
    {
        LOG_ERROR("Syntax: getObjectAt({float x, float y})");
        return 0;
    }
    Region* region = getRegion();
    if (region == nullptr)
        return 0;
    Vector pos = getVector(L, 1);
    // The lookup passes 15 for both of its last two arguments.
    WorldObject* object = region->getObjectAt(pos.m_x, pos.m_y, 15, 15);
    LOG_DEBUG("pos %f %f wo %p", pos.m_x, pos.m_y, static_cast<void*>(object));
    // Nothing is pushed when no object is there, so the script gets nil, not 0.
    if (object == nullptr)
        return 0;
    lua_pushnumber(L, object->getId());
    return 1;
}

int EventSystem::getObjectsInArea(lua_State* L)
{
    int argc = lua_gettop(L);
    // The result table is pushed before the checks, so every return, even on a syntax error or
    // without a region, hands the script a table, empty in those cases.
    lua_newtable(L);
    int result = lua_gettop(L);
    if (argc < 1 || !(isText(L, 1) || lua_istable(L, 1)))
    {
        LOG_ERROR("Syntax: getObjectsInArea(string areaname, string objectgroup, string layer)");
        return 1;
    }
    Region* region = getRegion();
    if (region == nullptr)
        return 1;
    Shape area = getArea(L, 1);
    // The layer is the third argument and the group the second; a missing layer means LAYER_NORMAL
    // and a missing group means 15.
    short layer = layerOf(L, 3, GameObject::LAYER_NORMAL);
    short group = groupOf(L, 2);
    WorldObjectList found;
    region->getObjectsInShape(&area, &found, layer, group);
    int key = 1;
    for (WorldObject* object : found)
    {
        lua_pushnumber(L, object->getId());
        lua_rawseti(L, result, key++);
    }
    // Sets the stack top back to the result table so that it is the single returned value.
    lua_settop(L, result);
    return 1;
}

int EventSystem::addUnitCommand(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !isNumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: :addUnitCommand(int unitid, string command,  [goal_unitid | {goal_x,goal_y}], "
                  "[range], [flags], [float time])");
        return 0;
    }
    std::string type;
    Creature* creature = commandedCreature(L, type);
    if (creature == nullptr)
        return 0;

    Command command;
    command.m_type = type;
    // The range starts at the creature's attack range; "use" and "walk" replace it, and a positive
    // fourth argument overrides all three.
    command.m_range = creature->getBaseAttrMod().m_attackRange;
    if (type == "use")
        command.m_range = 1.0f;
    if (type == "walk")
        command.m_range = creature->getShape()->m_radius;
    // The result is ignored: without a usable third argument the goal fields keep what Command was
    // built with.
    readGoal(L, 3, creature, command.m_goalX, command.m_goalY, command.m_goalObjectId);
    if (argc >= 4 && isNumber(L, 4) && lua_tonumber(L, 4) > 0)
        command.m_range = static_cast<float>(lua_tonumber(L, 4));
    if (argc >= 5 && isText(L, 5))
    {
        // Flags are found by substring, so "repeat secondary" sets both; any text argument first
        // clears the old flags, so "" gives no flags.
        std::string flags = lua_tostring(L, 5);
        command.m_flags = 0;
        if (flags.find("repeat") != std::string::npos)
            command.m_flags |= Command::REPEAT;
        if (flags.find("secondary") != std::string::npos)
            command.m_flags |= Command::SECONDARY;
    }
    // Without a sixth argument the command gets 50000 as its time.
    float time = numberOr(L, 6, 50000.0f);
    creature->addCommand(command, time);
    return 0;
}

int EventSystem::setUnitAction(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !isNumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: :setUnitAction(int unitid, string command,  [goal_unitid | {goal_x,goal_y}], [float time])");
        return 0;
    }
    std::string type;
    Creature* creature = commandedCreature(L, type);
    if (creature == nullptr)
        return 0;

    Action action(type);
    action.m_elapsedTime = 0;
    // The action time defaults to 1000 when the fourth argument is not a number.
    action.m_time = numberOr(L, 4, 1000.0f);
    // The goal starts at the creature's own position with no object, so an action without a goal
    // argument is aimed where the creature stands.
    action.m_goalX = creature->getPosition().m_x;
    action.m_goalY = creature->getPosition().m_y;
    action.m_goalObjectId = 0;
    readGoal(L, 3, creature, action.m_goalX, action.m_goalY, action.m_goalObjectId);
    creature->setAction(action);
    return 0;
}

int EventSystem::setObjectAnimation(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 3 || !isNumber(L, 1) || !isText(L, 2) || !isNumber(L, 3))
    {
        LOG_ERROR("Syntax: setObjectAnimation(int objid, string action, float time, [bool repeat])");
        return 0;
    }
    WorldObject* object = regionObject(L, 1);
    if (object == nullptr)
        return 0;
    bool repeat = false;
    // A boolean fourth argument is used as it is; the string "true" also turns repeat on, and any
    // other value leaves it off.
    if (argc >= 4 && lua_isboolean(L, 4))
        repeat = lua_toboolean(L, 4) != 0;
    else if (argc >= 4 && lua_type(L, 4) == LUA_TSTRING)
        repeat = std::string(lua_tostring(L, 4)) == "true";
    object->setAnimation(lua_tostring(L, 2), static_cast<float>(lua_tonumber(L, 3)), repeat);
    return 0;
}

int EventSystem::setScriptObjectFlag(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !isNumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: setScriptObjectFlag(int objid, string flagname [,bool set])");
        return 0;
    }
    WorldObject* object = regionObject(L, 1);
    if (object == nullptr)
        return 0;
    bool set = true;
    // The flag is set unless a boolean false is passed; a non-boolean third argument still sets
    // it.
    if (argc >= 3 && lua_isboolean(L, 3))
        set = lua_toboolean(L, 3) != 0;
    object->setFlag(lua_tostring(L, 2), set);
    return 0;
}

int EventSystem::getScriptObjectFlag(lua_State* L)
{
    if (lua_gettop(L) < 2 || !isNumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: getScriptObjectFlag(int objid, string flagname)");
        return 0;
    }
    WorldObject* object = regionObject(L, 1);
    if (object == nullptr)
        return 0;
    // All of the object's flags are copied into a set, and the answer is whether the named flag is
    // among them.
    std::set<std::string> flags;
    object->getFlags(flags);
    lua_pushboolean(L, flags.count(lua_tostring(L, 2)) != 0);
    return 1;
}

int EventSystem::createScriptObjectEvent(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !isNumber(L, 1) || !isText(L, 2))
    {
        LOG_ERROR("Syntax: createScriptObjectEvent(objectid id, string triggername [,bool once])");
        return 0;
    }
    // The cast returns null for region objects that are not ScriptObjects, so only those can get
    // an event.
    ScriptObject* object = dynamic_cast<ScriptObject*>(regionObject(L, 1));
    if (object == nullptr)
        return 0;
    Event* event = new Event;
    // Once is on only for a boolean true third argument; anything else makes a repeating event.
    event->setOnce(argc >= 3 && lua_isboolean(L, 3) && lua_toboolean(L, 3) != 0);
    // The new event becomes the EventSystem's current event before it is attached under the
    // trigger name.
    setEvent(event);
    object->addEvent(lua_tostring(L, 2), event);
    return 0;
}

void ScriptApi::registerCreationFunctions()
{
    EventSystem::registerFunction("createObject", &EventSystem::createObject);
    EventSystem::registerFunction("createScriptObject", &EventSystem::createScriptObject);
    EventSystem::registerFunction("deleteObject", &EventSystem::deleteObject);
    EventSystem::registerFunction("createObjectGroup", &EventSystem::createObjectGroup);
    EventSystem::registerFunction("createMonsterGroup", &EventSystem::createMonsterGroup);
    EventSystem::registerFunction("getObjectAt", &EventSystem::getObjectAt);
    EventSystem::registerFunction("getObjectsInArea", &EventSystem::getObjectsInArea);
    EventSystem::registerFunction("addUnitCommand", &EventSystem::addUnitCommand);
    EventSystem::registerFunction("setUnitAction", &EventSystem::setUnitAction);
    EventSystem::registerFunction("setObjectAnimation", &EventSystem::setObjectAnimation);
    EventSystem::registerFunction("setScriptObjectFlag", &EventSystem::setScriptObjectFlag);
    EventSystem::registerFunction("getScriptObjectFlag", &EventSystem::getScriptObjectFlag);
    // setObjectFlag and getObjectFlag are second names for the same two functions.
    EventSystem::registerFunction("setObjectFlag", &EventSystem::setScriptObjectFlag);
    EventSystem::registerFunction("getObjectFlag", &EventSystem::getScriptObjectFlag);
    EventSystem::registerFunction("createScriptObjectEvent", &EventSystem::createScriptObjectEvent);
}
