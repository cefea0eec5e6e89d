#ifndef VELMORA_FUZZSUPPORT_H
#define VELMORA_FUZZSUPPORT_H

// Helpers of the fuzz targets.

#include "item.h"
#include "itemfactory.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fuzz
{
/// Stops the run at a broken promise of the code under test.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

/// The bytes as a received packet (message id, marker, send time, version, body),
/// read as the game reads packets from peers and savegames.
class Packet
{
public:
    Packet(const uint8_t* data, size_t size)
        : m_raw(zephPacketFromDatagram(data, static_cast<int>(size))), m_packet(new ZEPHNetworkPacket(m_raw))
    {
    }
    ~Packet()
    {
        m_packet.reset();
        zephPacketFree(m_raw);
    }
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    ZEPHNetworkPacket& cv() { return *m_packet; }

private:
    ZEPHRawPacket* m_raw;
    std::unique_ptr<ZEPHNetworkPacket> m_packet;
};

/// The bytes a writer puts into an outgoing packet of the data version after its prefix.
template <typename Write> std::vector<unsigned char> written(int version, const Write& write)
{
    ZEPHNetworkPacket out;
    out.setVersion(version);
    const int start = out.getRawPacket()->position;
    write(out);
    ZEPHRawPacket* raw = out.getRawPacket();
    std::vector<unsigned char> bytes(raw->buffer + start, raw->buffer + raw->position);
    zephPacketFree(raw);
    return bytes;
}

/// A received datagram of the body bytes, in the data version given.
inline std::vector<unsigned char> datagram(const std::vector<unsigned char>& body, int version)
{
    std::vector<unsigned char> bytes = {0, 0, 0, ZEPH_MSG_DATA, ZEPH_PACKET_MARKER, 0, 0, 0, 0};
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>((static_cast<unsigned>(version) >> shift) & 0xFF));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

/// Registers one subtype of each of several kinds once, so that both the
/// registered and the unknown item paths run.
inline void registerItemSubtypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::pair<int, const char*> kinds[] = {
        {ITEM_WEAPON, "short_sw"}, {ITEM_ARMOR, "leath_arm"}, {ITEM_POTION, "heal_1"}, {ITEM_RING, "ring"}};
    for (const auto& kind : kinds)
    {
        ItemBasicData* data = new ItemBasicData;
        data->m_type = kind.first;
        data->m_subtype = kind.second;
        data->m_size = kind.first == ITEM_POTION ? ITEM_SMALL : ITEM_MEDIUM;
        ItemFactory::registerItem(kind.first, kind.second, data, true);
    }
}

/// Largest input a target reads: a savegame record or a snapshot is far smaller.
constexpr size_t MAX_INPUT = 1 << 16;
} // namespace fuzz

#endif
