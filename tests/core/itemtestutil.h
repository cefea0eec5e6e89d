#ifndef VELMORA_ITEMTESTUTIL_H
#define VELMORA_ITEMTESTUTIL_H

// Helpers shared by the combat and item tests: a packet that is
// written and then read back, and a Lua state for the script keys.

#include "charconv.h"
#include "eventsystem.h"
#include "logcapture.h"
#include "logger.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tinyxml.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

/// An outgoing packet that can be read back as a received one.
class PacketPipe
{
public:
    explicit PacketPipe(int version = DATA_VERSION)
    {
        zephPacketWriteInt(m_out.getRawPacket(), version);
        m_out.setVersion(version);
    }
    ~PacketPipe()
    {
        zephPacketFree(m_out.getRawPacket());
        if (m_raw != nullptr)
            zephPacketFree(m_raw);
    }
    PacketPipe(const PacketPipe&) = delete;
    PacketPipe& operator=(const PacketPipe&) = delete;

    CharConv* writer() { return &m_out; }

    /// The written bytes as a received packet (valid until the pipe goes).
    CharConv* reader()
    {
        ZEPHRawPacket* written = m_out.getRawPacket();
        m_raw = zephPacketCreate();
        zephPacketWriteInt(m_raw, ZEPH_MSG_DATA);
        zephPacketWriteBytes(m_raw, written->buffer, written->position);
        m_raw->size = m_raw->position;
        m_raw->position = 4;
        m_in = std::make_unique<ZEPHNetworkPacket>(m_raw);
        return m_in.get();
    }

private:
    ZEPHNetworkPacket m_out;
    ZEPHRawPacket* m_raw = nullptr;
    std::unique_ptr<ZEPHNetworkPacket> m_in;
};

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
