#ifndef VELMORA_FUZZSUPPORT_H
#define VELMORA_FUZZSUPPORT_H

// Helpers of the fuzz targets.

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

/// Largest input a target reads: a savegame record or a snapshot is far smaller.
constexpr size_t MAX_INPUT = 1 << 16;
} // namespace fuzz

#endif
