#ifndef VELMORA_PACKETTESTUTIL_H
#define VELMORA_PACKETTESTUTIL_H

#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The body bytes (after marker, send time and version) that write puts into an outgoing packet.
inline std::vector<unsigned char> packetBody(const std::function<void(CharConv&)>& write)
{
    ZEPHNetworkPacket out;
    out.writeInt(DATA_VERSION);
    const int start = out.getRawPacket()->position;
    write(out);
    ZEPHRawPacket* raw = out.getRawPacket();
    std::vector<unsigned char> body(raw->buffer + start, raw->buffer + raw->position);
    zephPacketFree(raw);
    return body;
}

// A packet as the network hands it over: message id 100, marker, send time, version, then body.
class ReceivedPacket
{
public:
    explicit ReceivedPacket(const std::vector<unsigned char>& body)
    {
        std::vector<unsigned char> bytes = {0, 0, 0, ZEPH_MSG_DATA, ZEPH_PACKET_MARKER, 0, 0, 0, 0,
                                            0, 0, 0, DATA_VERSION};
        bytes.insert(bytes.end(), body.begin(), body.end());
        m_raw = new ZEPHRawPacket();
        m_raw->id = ZEPH_MSG_DATA;
        m_raw->size = static_cast<int>(bytes.size());
        m_raw->buffer = static_cast<unsigned char*>(std::malloc(bytes.size()));
        std::memcpy(m_raw->buffer, bytes.data(), bytes.size());
        m_raw->position = 4;
        m_packet.reset(new ZEPHNetworkPacket(m_raw));
    }
    ~ReceivedPacket() { zephPacketFree(m_raw); }
    ReceivedPacket(const ReceivedPacket&) = delete;
    ReceivedPacket& operator=(const ReceivedPacket&) = delete;

    CharConv& cv() { return *m_packet; }

private:
    ZEPHRawPacket* m_raw;
    std::unique_ptr<ZEPHNetworkPacket> m_packet;
};

#endif
