/*
 * Wraps an Event's Lua condition and effect as EventSystem code references and keeps its share in
 * each. Copies retain both handles, and destruction or replacement clears them, so the compiled
 * code lives while any holder remains. checkCondition and doEffect each run inside a ScriptRun,
 * which trims the stack and clears the script context when the outermost run ends.
 */
#include "event.h"

#include "eventsystem.h"
#include "logger.h"

#include <lua.hpp>

Event::Event(const Event& other)
    : m_condition(other.m_condition), m_effect(other.m_effect), m_once(other.m_once), m_shared(true),
      m_domain(other.m_domain)
{
    EventSystem::retainCodeReference(m_condition);
    EventSystem::retainCodeReference(m_effect);
}

Event& Event::operator=(const Event& other)
{
    if (this == &other)
        return *this;
    // Retaining the new handles before releasing the old ones means that, when both events share a
    // handle, its count never reaches zero in between.
    EventSystem::retainCodeReference(other.m_condition);
    EventSystem::retainCodeReference(other.m_effect);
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
    // Clears EventSystem's current-event pointer if it points to this object.
    EventSystem::forgetContext(this);
}

void Event::release()
{
    EventSystem::clearCodeReference(m_condition);
    EventSystem::clearCodeReference(m_effect);
}

int Event::setCondition(const std::string& lua)
{
    EventSystem::clearCodeReference(m_condition);
    m_condition = EventSystem::createCodeReference(lua);
    return m_condition;
}

int Event::setEffect(const std::string& lua)
{
    EventSystem::clearCodeReference(m_effect);
    m_effect = EventSystem::createCodeReference(lua);
    return m_effect;
}

bool Event::checkCondition()
{
    if (m_condition == -2)
        return true;
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return false;
    EventSystem::ScriptRun run;
    int top = lua_gettop(L);
    if (!EventSystem::executeCodeReference(m_condition))
        return false;
    // An unchanged stack top means the condition chunk returned nothing.
    if (lua_gettop(L) <= top)
    {
        LOG_ERROR("condition lua code must return bool");
        return false;
    }
    return lua_toboolean(L, -1) != 0;
}

bool Event::doEffect()
{
    EventSystem::ScriptRun run;
    EventSystem::pushGettextDomain(m_domain);
    bool ran = EventSystem::executeCodeReference(m_effect);
    EventSystem::popGettextDomain();
    return ran;
}
