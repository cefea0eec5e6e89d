/*
 * Keeps each ScriptObject's free script variables in the Lua global table scriptobjectvar, under
 * the object's id. The constructor stores a fresh table there and the destructor clears the slot.
 * getValue and setValue first offer the key to WorldObject, then read or write that table. Events
 * are held as shared pointers in a multimap keyed by trigger name. runEvents executes the events
 * bound to a trigger's type and drops once-only events after they ran. Every Lua call goes through
 * the single state that EventSystem hands out.
 */
#include "scriptobject.h"

#include "event.h"
#include "eventsystem.h"
#include "logger.h"
#include "trigger.h"

#include <lua.hpp>

#include <vector>

ScriptObjectData::ScriptObjectData() = default;

ScriptObjectData::~ScriptObjectData() = default;

namespace
{
// Sets or clears scriptobjectvar[id]; the value is taken from the top of the stack and popped.
void storeVariables(lua_State* L, int id)
{
    // Stack on entry is [value]. After this call it is [value, scriptobjectvar]. If the global is
    // not a table, both are popped, so the caller's value is always consumed.
    lua_getglobal(L, "scriptobjectvar");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 2);
        return;
    }
    // Moving the table below the value gives [table, value]. rawseti then stores value at index id
    // and pops it, leaving only the table for the final pop.
    lua_insert(L, -2);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
}
} // namespace

ScriptObject::ScriptObject(int id) : WorldObject(id)
{
    lua_State* L = EventSystem::getLuaState();
    if (L != nullptr)
    {
        // The new table is consumed by storeVariables. Without a Lua state no table exists, and
        // later lookups see nil.
        lua_newtable(L);
        storeVariables(L, m_id);
    }
    setState(STATE_ACTIVE, true);
    m_type = "SCRIPTOBJECT";
    m_interactionFlags = EXACT_PICKING | USABLE;
}

ScriptObject::~ScriptObject()
{
    lua_State* L = EventSystem::getLuaState();
    if (L != nullptr)
    {
        // Storing nil empties the slot, so the object's variable table is no longer referenced
        // from scriptobjectvar.
        lua_pushnil(L);
        storeVariables(L, m_id);
    }
}

void ScriptObject::pushVariables() const
{
    lua_State* L = EventSystem::getLuaState();
    lua_getglobal(L, "scriptobjectvar");
    if (lua_istable(L, -1))
        lua_rawgeti(L, -1, m_id);
    else
        lua_pushnil(L);
    // Drops scriptobjectvar, or the non-table value in its place. Net effect is exactly one pushed
    // value: the object's table or nil.
    lua_remove(L, -2);
}

bool ScriptObject::update(float time)
{
    WorldObject::update(time);
    // Plain drift with no bounds or collision check. A speed of (0.01, 0) over a time of 100 moves
    // the centre by (1, 0).
    m_shape.m_center += m_speed * time;
    return true;
}

int ScriptObject::getValue(const std::string& key)
{
    // The base class pushes its own values for the keys it knows and returns how many it pushed. A
    // positive count ends the lookup there.
    int pushed = WorldObject::getValue(key);
    if (pushed > 0)
        return pushed;
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    pushVariables();
    if (lua_istable(L, -1))
    {
        lua_pushlstring(L, key.data(), key.size());
        lua_gettable(L, -2);
    }
    else
    {
        lua_pushnil(L);
    }
    // Removes the variables table, or the nil standing for it, so only the looked-up value
    // remains. The method reports 1 even when that value is nil.
    lua_remove(L, -2);
    return 1;
}

bool ScriptObject::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    // The value to store must already be on the stack. An empty stack refuses the key before any
    // branch looks at it.
    if (L == nullptr || lua_gettop(L) == 0)
        return false;
    if (key == "speed")
    {
        // The speed case reads the vector from the top of the stack and pops it itself.
        Vector speed = EventSystem::getVector(L, -1);
        lua_pop(L, 1);
        LOG_DEBUG("speed %f %f", speed.m_x, speed.m_y);
        setSpeed(speed, true);
        return true;
    }
    if (WorldObject::setValue(key))
        return true;

    // The value's text is evaluated as an expression; the key never becomes Lua text.
    std::string value = EventSystem::getReturnValue();
    // The evaluated result is pinned at index top + 1. If doString pushed nothing, nil stands in.
    // Extra returns are cut off, so exactly one result is stored. For a value of "3+4", "return
    // 3+4" leaves 7, stored under key.
    int top = lua_gettop(L);
    EventSystem::doString(("return " + value).c_str());
    if (lua_gettop(L) == top)
        lua_pushnil(L);
    lua_settop(L, top + 1);
    pushVariables();
    if (lua_istable(L, -1))
    {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushvalue(L, top + 1);
        lua_settable(L, -3);
    }
    // Restores the stack to its height before evaluation, which drops the result and the variables
    // table.
    lua_settop(L, top);
    return true;
}

void ScriptObject::addEvent(const std::string& trigger, Event* event)
{
    // The shared pointer takes ownership, so the event must be heap-allocated and owned by nothing
    // else. Several events can share one trigger name.
    m_events.insert(std::make_pair(trigger, std::shared_ptr<Event>(event)));
}

void ScriptObject::runEvents(Trigger* trigger)
{
    if (trigger == nullptr)
        return;
    // Events may come and go while one runs: run a copy of the list, each only
    // while it is still bound.
    std::vector<std::shared_ptr<Event>> events;
    // Executing an event can add or erase entries of m_events and invalidate iterators. So the
    // matching events are copied first, and the copies keep them alive.
    auto range = m_events.equal_range(trigger->getType());
    for (auto it = range.first; it != range.second; ++it)
        events.push_back(it->second);
    for (const std::shared_ptr<Event>& event : events)
    {
        // Looks the event up again because an earlier event in this loop may have removed it. A
        // removed event is skipped.
        auto bound = m_events.equal_range(trigger->getType());
        auto it = bound.first;
        while (it != bound.second && it->second != event)
            ++it;
        if (it == bound.second)
            continue;
        // Each event gets the trigger's variables set in Lua just before it runs.
        EventSystem::doString(trigger->getLuaVariables().c_str());
        bool ran = EventSystem::executeEvent(event.get());
        // Only a once-only event that actually ran is removed. One that failed stays bound for the
        // next trigger.
        if (!event->getOnce() || !ran)
            continue;
        // A fresh range is needed because the event's execution may have changed the multimap.
        bound = m_events.equal_range(trigger->getType());
        for (it = bound.first; it != bound.second; ++it)
        {
            if (it->second == event)
            {
                m_events.erase(it);
                break;
            }
        }
    }
}
