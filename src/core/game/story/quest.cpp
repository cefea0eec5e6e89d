#include "quest.h"

#include "charconv.h"
#include "eventsystem.h"

#include <lua.hpp>

#include <cstdlib>

Quest::Quest(const TranslatableString& name, const std::string& tableName) : m_name(name), m_tableName(tableName) {}

Quest::~Quest()
{
    EventSystem::clearCodeReference(m_init);
    EventSystem::clearCodeReference(m_description);
}

void Quest::toString(CharConv* cv) const
{
    m_name.toString(cv);
    cv->writeString(m_tableName);
    cv->writeString(m_descriptionSource);
}

void Quest::fromString(CharConv* cv)
{
    std::string source;
    cv->readString(source);
    // The text comes from a peer: it runs restricted and sees only the quest's own tables.
    EventSystem::clearCodeReference(m_description);
    m_description = EventSystem::createRestrictedCodeReference(source, {m_tableName, m_tableName + "_tmp", "quests"});
    if (m_description != -2)
        m_descriptionSource = source;
}

void Quest::setInit(const std::string& lua)
{
    EventSystem::clearCodeReference(m_init);
    m_init = EventSystem::createCodeReference(lua);
}

void Quest::setDescription(const std::string& lua)
{
    EventSystem::clearCodeReference(m_description);
    m_description = EventSystem::createCodeReference(lua);
    if (m_description != -2)
        m_descriptionSource = lua;
}

std::string Quest::tableCreationText(const std::string& t)
{
    return "if (" + t + "==nil ) then \n" + t + " = {}; \n" + t + "_tmp = {}; \n" + t + ".started = false; \n" + t +
           ".finished = false; \n" + t + ".failed = false; \n" + "quests." + t + " = " + t + "\n end;";
}

void Quest::init()
{
    EventSystem::doString(tableCreationText(m_tableName).c_str());
    if (m_init != -2)
        EventSystem::executeCodeReference(m_init);
}

int Quest::getState() const
{
    lua_State* L = EventSystem::getLuaState();
    if (L == nullptr)
        return 0;
    const std::string& t = m_tableName;
    std::string lua = "if " + t + ".failed then return 3\n else if " + t + ".finished then return 2\n else if " + t +
                      ".started then return 1\n else return 0 end end end\n ";
    int top = lua_gettop(L);
    EventSystem::doString(lua.c_str());
    // A failed run (no such table) leaves nothing of its own to read.
    if (lua_gettop(L) <= top)
        return 0;
    return std::atoi(EventSystem::getReturnValue().c_str());
}

std::string Quest::getDescription() const
{
    EventSystem::pushGettextDomain(m_domain);
    lua_State* L = EventSystem::getLuaState();
    TranslatableString text("", m_domain);
    if (L != nullptr && m_description != -2)
    {
        int top = lua_gettop(L);
        if (EventSystem::executeCodeReference(m_description) && lua_gettop(L) > top)
            EventSystem::getTranslatableString(L, text, -1);
        lua_settop(L, top);
    }
    EventSystem::popGettextDomain();
    return text.getTranslation();
}
