// Creature: script access to its values by key.

#include "creature.h"
#include "eventsystem.h"
#include "scriptvalue.h"

#include <lua.hpp>

#include <cstdlib>

namespace
{
const std::string TIMER_PREFIX = "timer";
const std::string BASE_PREFIX = "base:";

// True when key begins with prefix; a key shorter than the prefix compares unequal, so "time" does
// not start with "timer".
bool startsWith(const std::string& key, const std::string& prefix)
{
    return key.compare(0, prefix.size(), prefix) == 0;
}

/// The timer number of a "timer<n>" key; 0 when the rest is not a number.
int timerNumber(const std::string& key)
{
    // std::atoi reads the leading digits after "timer": "timer3" gives 3, "timer12x" gives 12, and
    // "timer" alone gives 0.
    return std::atoi(key.c_str() + TIMER_PREFIX.size());
}
} // namespace

// Pushes the value of key onto the script stack and returns how many values it pushed, 0 for none;
// the keys are tried as emotionset, timers, ignored_by_ai, "base:" keys, modified attributes,
// dynamic attributes, then the world object's keys.
int Creature::getValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    if (key == "emotionset")
    {
        scriptvalue::pushString(L, m_emotionSet);
        return 1;
    }
    if (startsWith(key, TIMER_PREFIX))
    {
        int n = timerNumber(key);
        // A timer key out of range, such as "timer0", returns 0 without trying the attribute
        // lookups below.
        if (n < 1 || n > NR_TIMERS)
            return 0;
        scriptvalue::pushNumber(L, m_timers[n - 1]);
        return 1;
    }
    if (key == "ignored_by_ai")
    {
        // Reads the flag of the modified attributes, while setValue writes the base flag and then
        // calls recalcAttributes.
        scriptvalue::pushBool(L, (m_modifiedAttributes.m_specialFlags & BaseAttributes::IGNORED_BY_AI) != 0);
        return 1;
    }
    if (startsWith(key, BASE_PREFIX))
    {
        // "base:strength" asks the base attributes for "strength"; when they push nothing, the
        // full key goes on to the lookups below.
        int pushed = m_baseAttributes.getValue(key.substr(BASE_PREFIX.size()));
        if (pushed > 0)
            return pushed;
    }
    int pushed = m_modifiedAttributes.getValue(key);
    if (pushed > 0)
        return pushed;
    pushed = m_dynAttributes.getValue(key);
    if (pushed > 0)
        return pushed;
    return WorldObject::getValue(key);
}

// Takes the value from the top of the script stack and returns true when a branch handled the key.
bool Creature::setValue(const std::string& key)
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr || lua_gettop(L) == 0)
        return false;
    if (key == "emotionset")
    {
        m_emotionSet = scriptvalue::toString(L, -1);
        scriptvalue::pop(L);
        addToNetEventMask(NETEVENT_SPEECH);
        return true;
    }
    if (startsWith(key, TIMER_PREFIX))
    {
        int n = timerNumber(key);
        // An out-of-range timer returns false with the value still on the stack, and no other
        // lookup is tried.
        if (n < 1 || n > NR_TIMERS)
            return false;
        m_timers[n - 1] = scriptvalue::toFloat(L, -1);
        scriptvalue::pop(L);
        addToNetEventMask(NETEVENT_TIMERS);
        return true;
    }
    if (key == "ignored_by_ai")
    {
        if (scriptvalue::toBool(L, -1))
            m_baseAttributes.m_specialFlags |= BaseAttributes::IGNORED_BY_AI;
        else
            m_baseAttributes.m_specialFlags &= ~static_cast<unsigned int>(BaseAttributes::IGNORED_BY_AI);
        scriptvalue::pop(L);
        recalcAttributes();
        return true;
    }
    // The attribute setters fill bits with the net-event bits their change needs.
    int bits = 0;
    if (m_baseAttributes.setValue(key, bits))
    {
        addToNetEventMask(bits);
        // The base attributes changed, so the modified ones are recalculated from them.
        recalcAttributes();
        return true;
    }
    if (m_dynAttributes.setValue(key, bits))
    {
        addToNetEventMask(bits);
        checkReviveAndLevel();
        return true;
    }
    return WorldObject::setValue(key);
}
