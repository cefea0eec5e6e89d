#ifndef VELMORA_TESTS_NETTEST_H
#define VELMORA_TESTS_NETTEST_H

// Helpers shared by the network tests.

#include "logcapture.h"
#include "transportcompressor.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nettest
{
/// The datagram that sending the packet puts on the wire.
inline std::vector<unsigned char> datagramOf(const ZEPHRawPacket* raw)
{
    std::vector<unsigned char> bytes(zephPacketDatagramSize(raw));
    zephPacketToDatagram(raw, bytes.data());
    return bytes;
}

/// The packet a receiver builds from that datagram; release it with ZEPHNetworkPacket::release.
inline ZEPHNetworkPacket* receive(const std::vector<unsigned char>& datagram)
{
    return new ZEPHNetworkPacket(zephPacketFromDatagram(datagram.data(), static_cast<int>(datagram.size())));
}

inline ZEPHNetworkPacket* receive(ZEPHNetworkPacket* sent)
{
    return receive(datagramOf(sent->getRawPacket()));
}

/// A bare transport client on 127.0.0.1, beside the process's own host, that connects with the
/// data word; it compresses its datagrams as every host of the game does, or, as a peer of
/// another coder, neither compresses nor reads compressed ones.
class RawClient
{
public:
    explicit RawClient(int port, enet_uint32 connectData = 0, bool compressing = true)
    {
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        m_host = enet_host_create(&address, 1, 1, 0, 0);
        address.port = static_cast<enet_uint16>(port);
        if (m_host != nullptr && (!compressing || TransportCompressor::install(m_host)))
            m_peer = enet_host_connect(m_host, &address, 1, connectData);
    }
    ~RawClient()
    {
        if (m_host != nullptr)
            enet_host_destroy(m_host);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    /// Services the host once without waiting; remembers what happened.
    void service()
    {
        ENetEvent event;
        while (m_host != nullptr && enet_host_service(m_host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                m_connected = true;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                m_disconnected = true;
                m_disconnectData = event.data;
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                m_received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    }

    /// Nothing once the connection ended.
    void send(const std::vector<unsigned char>& bytes)
    {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(m_peer, 0, packet) < 0)
            enet_packet_destroy(packet);
        enet_host_flush(m_host);
    }

    /// Sends bytes as a datagram of this connection marked compressed, past the host's own
    /// framing and compression, as a hostile or broken peer could.
    void sendCompressedDatagram(const std::vector<unsigned char>& bytes)
    {
        const unsigned header =
            m_peer->outgoingPeerID |
            (static_cast<unsigned>(m_peer->outgoingSessionID) << ENET_PROTOCOL_HEADER_SESSION_SHIFT) |
            ENET_PROTOCOL_HEADER_FLAG_COMPRESSED;
        std::vector<unsigned char> datagram(2 + bytes.size());
        datagram[0] = static_cast<unsigned char>(header >> 8);
        datagram[1] = static_cast<unsigned char>(header);
        std::copy(bytes.begin(), bytes.end(), datagram.begin() + 2);
        ENetBuffer buffer;
        buffer.data = datagram.data();
        buffer.dataLength = datagram.size();
        enet_socket_send(m_host->socket, &m_peer->address, &buffer, 1);
    }

    void disconnect()
    {
        enet_peer_disconnect(m_peer, 0);
        enet_host_flush(m_host);
    }

    /// Bytes of datagrams sent and received, as they were on the wire.
    unsigned long wireBytesSent() const { return m_host != nullptr ? m_host->totalSentData : 0; }
    unsigned long wireBytesReceived() const { return m_host != nullptr ? m_host->totalReceivedData : 0; }

    bool connected() const { return m_connected; }
    bool disconnected() const { return m_disconnected; }
    /// The data word of the disconnect: the host's version when it refused this client.
    enet_uint32 disconnectData() const { return m_disconnectData; }
    const std::vector<std::vector<unsigned char>>& received() const { return m_received; }

private:
    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
    bool m_connected = false;
    bool m_disconnected = false;
    enet_uint32 m_disconnectData = 0;
    std::vector<std::vector<unsigned char>> m_received;
};

/// Runs step every millisecond until it returns true or two seconds have passed.
template <typename Step> bool within2s(Step step)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (step())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace nettest

#endif
