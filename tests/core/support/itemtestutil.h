#ifndef VELMORA_ITEMTESTUTIL_H
#define VELMORA_ITEMTESTUTIL_H

// Helpers shared by the combat and item tests: a packet that is
// written and then read back, and a Lua state for the script keys.

#include "charconv.h"
#include "eventsystem.h"
#include "logcapture.h"
#include "logger.h"
#include "packettestutil.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tinyxml.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

/// Opens the Lua state for a test and closes it afterwards.
class LuaState
{
public:
    LuaState() { EventSystem::init(); }
    ~LuaState() { EventSystem::cleanup(); }
    lua_State* get() const { return EventSystem::getLuaState(); }
    /// Runs a chunk that returns one value and leaves it on the stack.
    void push(const char* expression)
    {
        std::string chunk = std::string("return ") + expression;
        luaL_loadstring(get(), chunk.c_str());
        lua_pcall(get(), 0, 1, 0);
    }
};

/// A script key and the Lua text of a value written under it.
struct KeyCase
{
    const char* key;
    const char* value;
};

/// Every key takes the value of its text from the stack's top, pops it, and reads back the same
/// value. set(key) and get(key) are the record's setValue and getValue.
template <class Set, class Get, std::size_t N>
void expectKeysReadBack(LuaState& lua, Set set, Get get, const KeyCase (&cases)[N])
{
    lua_State* L = lua.get();
    for (const KeyCase& c : cases)
    {
        lua.push(c.value);
        ASSERT_TRUE(set(c.key)) << c.key;
        ASSERT_EQ(0, lua_gettop(L)) << c.key;
        ASSERT_EQ(1, get(c.key)) << c.key;
        lua.push(c.value);
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.key << " reads back " << lua_tostring(L, -2);
        lua_settop(L, 0);
    }
}

/// Both parts absent, or both present and equal.
template <typename T>
void expectSamePart(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b, const std::string& what)
{
    ASSERT_EQ(static_cast<bool>(a), static_cast<bool>(b)) << what;
    if (a)
    {
        EXPECT_EQ(*a, *b) << what;
    }
}

/// The fields an Item takes from its ItemBasicData (all but the size): compares two items
/// or two registered records.
template <typename T> void expectSameItemFields(const T& a, const T& b, const std::string& what)
{
    EXPECT_EQ(a.m_type, b.m_type) << what;
    EXPECT_EQ(a.m_subtype, b.m_subtype) << what;
    EXPECT_EQ(a.m_price, b.m_price) << what;
    EXPECT_EQ(a.m_levelRequirement, b.m_levelRequirement) << what;
    EXPECT_EQ(a.m_charRequirement, b.m_charRequirement) << what;
    expectSamePart(a.m_useupEffect, b.m_useupEffect, what + ": use-up effect");
    expectSamePart(a.m_equipEffect, b.m_equipEffect, what + ": equip effect");
    expectSamePart(a.m_weaponAttribute, b.m_weaponAttribute, what + ": weapon attribute");
}

/// An element as one line of XML text.
inline std::string printXml(const TiXmlElement& e)
{
    TiXmlPrinter p;
    p.SetIndent("");
    p.SetLineBreak("");
    e.Accept(&p);
    return p.CStr();
}

#endif
