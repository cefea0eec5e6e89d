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
        m_raw = zephPacketFromDatagram(bytes.data(), static_cast<int>(bytes.size()));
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

// Writes into an outgoing packet and reads the same bytes back as a received
// one; also gives the payload bytes written.
class PacketRoundTrip
{
public:
    // The network writes the protocol version after the send time.
    explicit PacketRoundTrip(int version = DATA_VERSION)
    {
        m_out.writeInt(version);
        m_out.setVersion(version);
        m_headerLength = m_out.getRawPacket()->position;
    }
    ~PacketRoundTrip()
    {
        zephPacketFree(m_out.getRawPacket());
        releaseIn();
    }
    PacketRoundTrip(const PacketRoundTrip&) = delete;
    PacketRoundTrip& operator=(const PacketRoundTrip&) = delete;

    ZEPHNetworkPacket& out() { return m_out; }

    // Rewrites the send time in the written header (seconds, as the network keeps them).
    void setSendTime(int seconds)
    {
        unsigned char* time = m_out.getRawPacket()->buffer + 1;
        for (int i = 0; i < 4; ++i)
            time[i] = static_cast<unsigned char>(seconds >> (24 - 8 * i));
    }

    std::vector<unsigned char> payload()
    {
        ZEPHRawPacket* raw = m_out.getRawPacket();
        return std::vector<unsigned char>(raw->buffer + m_headerLength, raw->buffer + raw->position);
    }

    // The received packet (valid until the next call or the round trip goes); keep only the
    // first count payload bytes to cut the record short.
    ZEPHNetworkPacket& in(int count = -1)
    {
        releaseIn();
        std::vector<unsigned char> datagram(zephPacketDatagramSize(m_out.getRawPacket()));
        zephPacketToDatagram(m_out.getRawPacket(), datagram.data());
        if (count >= 0)
            datagram.resize(4 + m_headerLength + count);
        m_raw = zephPacketFromDatagram(datagram.data(), static_cast<int>(datagram.size()));
        m_in.reset(new ZEPHNetworkPacket(m_raw));
        return *m_in;
    }

private:
    void releaseIn()
    {
        m_in.reset();
        zephPacketFree(m_raw);
        m_raw = nullptr;
    }

    ZEPHNetworkPacket m_out;
    int m_headerLength = 0;
    ZEPHRawPacket* m_raw = nullptr;
    std::unique_ptr<ZEPHNetworkPacket> m_in;
};

#endif
