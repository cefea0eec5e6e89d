// EventSystem: the script functions that read and change objects, damage and modifiers by key, move objects and make
// projectiles.

#include "attributes.h"
#include "damage.h"
#include "event.h"
#include "eventsystem.h"
#include "logger.h"
#include "objectfactory.h"
#include "player.h"
#include "projectile.h"
#include "region.h"
#include "scriptapi.h"
#include "scriptargs.h"
#include "trigger.h"
#include "world.h"
#include "worldobject.h"

#include <lua.hpp>

#include <string>

using ScriptApi::isPosition;
using ScriptApi::namedRegion;

namespace
{
/// Numbers the triggers of timed code; never reset, so names stay unique for the process.
int s_timedExecuteCounter = 1;

/// The object of the region, else the World's player of the id wherever it is.
GameObject* findValueObject(Region* region, int id)
{
    // The current region is asked first; only when it has no object of the id, or there is no
    // region, does the World's player table get asked. A player who stands in another region is
    // still found this way. Example: id 7 absent from s_region but a player of the World gives
    // that player.
    GameObject* object = region != nullptr ? region->getObject(id) : nullptr;
    if (object == nullptr && World::getWorld() != nullptr)
        object = World::getWorld()->getPlayer(id);
    return object;
}

/// The record's value of the key, pushed: the number of values (none without a record).
template <typename Record> int pushRecordValue(lua_State* L, const Record* record)
{
    // Without a record nothing is pushed and the call returns 0, so the script receives no value.
    if (record == nullptr)
        return 0;
    std::string key = lua_tostring(L, 1);
    // getValue pushes the record's value for the key and returns how many values it pushed, which
    // becomes the Lua function's result count.
    return record->getValue(key);
}

/// Sets the key of the record to the second argument.
template <typename Record> void setRecordValue(lua_State* L, Record* record)
{
    if (record == nullptr)
        return;
    std::string key = lua_tostring(L, 1);
    // Dropping every argument past the second leaves the value on top of the stack, where setValue
    // reads it. Example: setDamageValue("x", 5, true) is trimmed to "x", 5.
    lua_settop(L, 2);
    record->setValue(key);
}
} // namespace

// Runs Lua code later by building a one-shot event whose effect is the code. The event is added to
// a region under a unique name, and a timed trigger of that same name is scheduled after the
// delay.
int EventSystem::timedExecute(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || !lua_isstring(L, 1) || !lua_isnumber(L, 2))
    {
        LOG_ERROR("Syntax: timedExecute( string luacode, float time, [string regionname])");
        return 0;
    }
    std::string code = lua_tostring(L, 1);
    float delay = static_cast<float>(lua_tonumber(L, 2));
    // A third string argument picks the region by name; otherwise the current region is used. A
    // null result from either path ends the call after a debug log, with nothing scheduled.
    Region* region = argc >= 3 && lua_isstring(L, 3) ? namedRegion(lua_tostring(L, 3)) : s_region;
    if (region == nullptr)
    {
        LOG_DEBUG("region for timedExecute does not exist");
        return 0;
    }
    Event* event = new Event;
    s_event = event;
    event->setOnce(true);
    event->setEffect(code);
    event->setGettextDomain(getGettextDomain());
    // Names run "1_event", "2_event" and so on. The counter is raised only after the event and
    // trigger are in place, so calls that fail earlier use up no number.
    std::string name = std::to_string(s_timedExecuteCounter) + "_event";
    region->addEvent(name, event);
    // The trigger carries the same name as the event just added under that name.
    region->insertTimedEvent(new Trigger(name), delay);
    ++s_timedExecuteCounter;
    return 0;
}

int EventSystem::getObjectValue(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: getObjectValue( int id, string valname)");
        return 0;
    }
    // The id must be numeric and the key a string; the object lookup follows findValueObject's
    // order of region first, then World players.
    int id = static_cast<int>(lua_tointeger(L, 1));
    GameObject* object = findValueObject(s_region, id);
    if (object == nullptr)
    {
        LOG_ERROR("getObjectValue: Object doesnt exist %i", id);
        return 0;
    }
    std::string key = lua_tostring(L, 2);
    // The number of results is whatever the object's getValue pushes for this key, so it can
    // differ from key to key.
    return object->getValue(key);
}

int EventSystem::setObjectValue(lua_State* L)
{
    // Three arguments are needed: id, key and the value to store.
    if (lua_gettop(L) < 3 || !lua_isnumber(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: setObjectValue( int id, string valname, value)");
        return 0;
    }
    GameObject* object = findValueObject(s_region, static_cast<int>(lua_tointeger(L, 1)));
    if (object == nullptr)
    {
        LOG_ERROR("setObjectValue: Object doesnt exist");
        return 0;
    }
    std::string key = lua_tostring(L, 2);
    // The object takes the value from the top of the stack.
    return object->setValue(key) ? 1 : 0;
}

int EventSystem::moveObject(lua_State* L)
{
    // Without a current region the call does nothing and logs nothing.
    if (s_region == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc < 2 || !lua_isnumber(L, 1) || !isPosition(L, 2))
    {
        LOG_ERROR("Syntax: moveObject(int objectid, Vector pos [,bool collision_check])");
        return 0;
    }
    // Only objects of the current region can be moved; an unknown id returns silently.
    WorldObject* object = s_region->getObject(static_cast<int>(lua_tonumber(L, 1)));
    if (object == nullptr)
        return 0;
    Vector position = getVector(L, 2);
    // The collision check stays on unless the third argument is exactly the boolean false.
    // Example: moveObject(5, {1,2}, nil) or moveObject(5, {1,2}, 0) still checks, while
    // moveObject(5, {1,2}, false) does not.
    bool collisionCheck = !(argc >= 3 && lua_isboolean(L, 3) && !lua_toboolean(L, 3));
    if (collisionCheck)
    {
        // The shape is copied and recentred on the target, so getFreePlace tests the target spot
        // while the object's own shape stays as it is until moveTo.
        Shape shape = *object->getShape();
        shape.m_center = position;
        s_region->getFreePlace(shape, object->getLayer(), position, object);
    }
    object->moveTo(position.m_x, position.m_y, true);
    return 0;
}

int EventSystem::objectIsInRegion(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isnumber(L, 1))
    {
        LOG_ERROR("Syntax: objectIsInRegion( int id)");
        return 0;
    }
    // Pushes true only when the current region holds the id; a player of another region gives
    // false.
    lua_pushboolean(L, s_region->getObject(static_cast<int>(lua_tointeger(L, 1))) != nullptr);
    return 1;
}

int EventSystem::getDamageValue(lua_State* L)
{
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: getDamageValue(string valname)");
        return 0;
    }
    // Nothing is pushed while s_damage is null, for example before createProjectile has set it.
    return pushRecordValue(L, s_damage);
}

int EventSystem::setDamageValue(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: setDamageValue(string valname, value)");
        return 0;
    }
    setRecordValue(L, s_damage);
    return 0;
}

int EventSystem::getBaseModValue(lua_State* L)
{
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: getBaseModValue(string valname)");
        return 0;
    }
    return pushRecordValue(L, s_baseMod);
}

int EventSystem::setBaseModValue(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: setBaseModValue(string valname, value)");
        return 0;
    }
    setRecordValue(L, s_baseMod);
    return 0;
}

int EventSystem::getDynModValue(lua_State* L)
{
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: getDynModValue(string valname)");
        return 0;
    }
    return pushRecordValue(L, s_dynMod);
}

int EventSystem::setDynModValue(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: setDynModValue(string valname, value)");
        return 0;
    }
    setRecordValue(L, s_dynMod);
    return 0;
}

// Creates a projectile of the named type at the start point, optionally aims it at a goal with a
// speed and a start offset, and inserts it into the current region. On success s_damage points at
// its damage so later setDamageValue calls fill it in.
int EventSystem::createProjectile(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    int argc = lua_gettop(L);
    if (argc < 2 || !lua_isstring(L, 1) || !isPosition(L, 2))
    {
        LOG_ERROR("Syntax: createProjectile( string type, {startx, starty}, [{goalx, goaly}] , [speed], [dist])");
        return 0;
    }
    std::string type = lua_tostring(L, 1);
    Vector start = getVector(L, 2);
    Projectile* projectile = ObjectFactory::createProjectile(type, 0);
    if (projectile == nullptr)
    {
        LOG_ERROR("could not create projectile with type %s", type.c_str());
        return 0;
    }
    Damage damage;
    projectile->setDamage(&damage);
    if (argc >= 3 && isPosition(L, 3))
    {
        // The direction runs from start to goal and is normalized only when it has length. A goal
        // equal to the start leaves a zero vector and so a projectile with zero speed.
        Vector direction = getVector(L, 3) - start;
        if (direction.getLength() > 0.0f)
            direction.normalize();
        // The default of 10000 becomes 10000 / 1000000 = 0.01 per millisecond. Example: a speed of
        // 5000 gives 0.005 per millisecond.
        float speed = argc >= 4 && lua_isnumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 10000.0f;
        // Scripts give units per second times 1000; the projectile moves per millisecond.
        projectile->setSpeed(direction * (speed / 1000000.0f), true);
        // The fifth argument moves the start along the unit direction, and only when a goal was
        // given. Example: start {0,0}, goal {3,4}, dist 2 gives start {1.2, 1.6}.
        if (argc >= 5 && lua_isnumber(L, 5))
            start += direction * static_cast<float>(lua_tonumber(L, 5));
    }
    // If the region refuses the projectile it is deleted here, and s_damage keeps its old value.
    if (!s_region->insertProjectile(projectile, start.m_x, start.m_y))
    {
        delete projectile;
        return 0;
    }
    // The script fills the new projectile's damage with setDamageValue.
    s_damage = projectile->getDamage();
    return 0;
}

// Always returns one boolean. It is false on bad syntax, when there is no region or when the unit
// is unknown; the unknown unit is also logged.
int EventSystem::unitIsInArea(lua_State* L)
{
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: unitIsInArea( int unitid, string areaname)");
        lua_pushboolean(L, false);
        return 1;
    }
    bool inside = false;
    if (s_region != nullptr)
    {
        WorldObject* object = s_region->getObject(static_cast<int>(lua_tointeger(L, 1)));
        if (object == nullptr)
            LOG_ERROR("unitIsInArea: Unit does not exist");
        else
            inside = object->getShape()->intersects(getArea(L, 2));
    }
    lua_pushboolean(L, inside);
    return 1;
}

int EventSystem::pointIsInArea(lua_State* L)
{
    if (lua_gettop(L) < 2 || !isPosition(L, 1) || !isPosition(L, 2))
    {
        LOG_ERROR("Syntax: pointIsInArea( {float x, float y}, string areaname)");
        lua_pushboolean(L, false);
        return 1;
    }
    bool inside = false;
    if (s_region != nullptr)
    {
        // The point becomes a circle of radius zero so that the same Shape::intersects test can be
        // used.
        Shape point = Shape::circle(getVector(L, 1), 0.0f);
        inside = point.intersects(getArea(L, 2));
    }
    lua_pushboolean(L, inside);
    return 1;
}

int EventSystem::setObjectNameRef(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 2 || !lua_isnumber(L, 1) || !lua_isstring(L, 2))
    {
        LOG_ERROR("Syntax: setObjectNameRef(int id, string name)");
        return 0;
    }
    // Argument 2, the name, is bound to argument 1, the id, in the current region's table of
    // names.
    s_region->setNameRef(lua_tostring(L, 2), static_cast<int>(lua_tointeger(L, 1)));
    return 0;
}

int EventSystem::getObjectByNameRef(lua_State* L)
{
    if (s_region == nullptr)
        return 0;
    if (lua_gettop(L) < 1 || !lua_isstring(L, 1))
    {
        LOG_ERROR("Syntax: getObjectByNameRef(string name)");
        return 0;
    }
    // Whatever id the region returns for the name is pushed as is, including for names never set.
    lua_pushinteger(L, s_region->getIdByNameRef(lua_tostring(L, 1)));
    return 1;
}

void ScriptApi::registerObjectFunctions()
{
    // "get", "set" and "objectIsInArea" are second names for the same functions as getObjectValue,
    // setObjectValue and unitIsInArea.
    EventSystem::registerFunction("getObjectValue", &EventSystem::getObjectValue);
    EventSystem::registerFunction("get", &EventSystem::getObjectValue);
    EventSystem::registerFunction("setObjectValue", &EventSystem::setObjectValue);
    EventSystem::registerFunction("set", &EventSystem::setObjectValue);
    EventSystem::registerFunction("moveObject", &EventSystem::moveObject);
    EventSystem::registerFunction("objectIsInRegion", &EventSystem::objectIsInRegion);
    EventSystem::registerFunction("pointIsInArea", &EventSystem::pointIsInArea);
    EventSystem::registerFunction("unitIsInArea", &EventSystem::unitIsInArea);
    EventSystem::registerFunction("objectIsInArea", &EventSystem::unitIsInArea);
    EventSystem::registerFunction("setObjectNameRef", &EventSystem::setObjectNameRef);
    EventSystem::registerFunction("getObjectByNameRef", &EventSystem::getObjectByNameRef);
    EventSystem::registerFunction("setDamageValue", &EventSystem::setDamageValue);
    EventSystem::registerFunction("getDamageValue", &EventSystem::getDamageValue);
    EventSystem::registerFunction("setBaseModValue", &EventSystem::setBaseModValue);
    EventSystem::registerFunction("getBaseModValue", &EventSystem::getBaseModValue);
    EventSystem::registerFunction("setDynModValue", &EventSystem::setDynModValue);
    EventSystem::registerFunction("getDynModValue", &EventSystem::getDynModValue);
    EventSystem::registerFunction("createProjectile", &EventSystem::createProjectile);
    EventSystem::registerFunction("timedExecute", &EventSystem::timedExecute);
}
