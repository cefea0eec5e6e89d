/*
 * An Event holds a compiled Lua condition and effect as EventSystem code references, plus a
 * gettext domain. Only an event that is not shared frees its references; a copy or an assigned-to
 * event is marked shared and never frees them, so the references stay with the original.
 * checkCondition runs the condition and reads the top of the Lua stack as the answer, and doEffect
 * runs the effect under the event's domain. Both put the stack back at the height they found.
 */
#include "event.h"

#include "eventsystem.h"
#include "logger.h"

#include <lua.hpp>

Event::Event(const Event& other)
    : m_condition(other.m_condition), m_effect(other.m_effect), m_once(other.m_once), m_shared(true),
      m_domain(other.m_domain)
{
}

Event& Event::operator=(const Event& other)
{
    if (this == &other)
        return *this;
    // The target's own references are freed while it is still unshared, before the other event's
    // are taken over.
    release();
    m_condition = other.m_condition;
    m_effect = other.m_effect;
    m_once = other.m_once;
    m_shared = true;
    m_domain = other.m_domain;
    return *this;
}

Event::~Event()
{
    release();
}

void Event::release()
{
    if (m_shared)
        return;
    EventSystem::clearCodeReference(m_condition);
    EventSystem::clearCodeReference(m_effect);
}

int Event::setCondition(const std::string& lua)
{
    // A shared event leaves the old reference alone, since another event may own it.
    if (!m_shared)
        EventSystem::clearCodeReference(m_condition);
    m_condition = EventSystem::createCodeReference(lua);
    return m_condition;
}

int Event::setEffect(const std::string& lua)
{
    if (!m_shared)
        EventSystem::clearCodeReference(m_effect);
    m_effect = EventSystem::createCodeReference(lua);
    return m_effect;
}

bool Event::checkCondition()
{
    // -2 means no stored condition, so the event always fires.
    if (m_condition == -2)
        return true;
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    // The height is saved so the chunk's results can be cut off again.
    int top = lua_gettop(L);
    if (!EventSystem::executeCodeReference(m_condition))
    {
        lua_settop(L, top);
        return false;
    }
    if (lua_gettop(L) <= top)
    {
        LOG_ERROR("condition lua code must return bool");
        return false;
    }
    // Any Lua value other than nil or false counts as true.
    bool result = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return result;
}

void Event::doEffect()
{
    lua_State* L = EventSystem::getLuaState();
    int top = L != nullptr ? lua_gettop(L) : 0;
    EventSystem::pushGettextDomain(m_domain);
    EventSystem::executeCodeReference(m_effect);
    EventSystem::popGettextDomain();
    // If the effect replaced the Lua state (init closes the old one), the saved height belongs to
    // a closed state and is not applied.
    if (L != nullptr && EventSystem::getLuaState() == L)
        lua_settop(L, top);
}
