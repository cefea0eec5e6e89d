#ifndef VELMORA_FAKECLIENTNETWORK_H
#define VELMORA_FAKECLIENTNETWORK_H

// A client's connection without sockets, connected from the start.

#include "clientcommand.h"
#include "clientnetwork.h"
#include "packetheader.h"
#include "packettestutil.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <string>
#include <vector>

/// The test hands it the host's datagrams; of what the World sends it keeps the content type of
/// every packet and every client command.
class FakeClientNetwork : public ClientNetwork
{
public:
    FakeClientNetwork() { m_server.setStatus(NET_CONNECTED); }
    ~FakeClientNetwork() override { m_server.clear(); }

    void kill() override {}
    void update() override {}
    NetworkPacket* createPacket() override { return ZEPHNetworkPacket::create(getVersion()); }
    void deallocatePacket(NetworkPacket* packet) override { ZEPHNetworkPacket::release(packet); }
    void pushSlotMessage(NetworkPacket* data, int, int) override
    {
        // Read back from the start, as the server would read it.
        ZEPHRawPacket* raw = static_cast<ZEPHNetworkPacket*>(data)->getRawPacket();
        std::vector<unsigned char> datagram(zephPacketDatagramSize(raw));
        zephPacketToDatagram(raw, datagram.data());
        ZEPHRawPacket* copy = zephPacketFromDatagram(datagram.data(), static_cast<int>(datagram.size()));
        {
            ZEPHNetworkPacket packet(copy);
            PacketHeader header;
            header.fromString(&packet);
            m_sent.push_back(header.m_content);
            ClientCommand command;
            if (header.m_content == PACKET_CLIENT_COMMAND && command.fromString(&packet))
                m_commands.push_back(command);
        }
        zephPacketFree(copy);
    }
    void serverConnect(const std::string&, int) override {}
    void serverDisconnect() override {}

    /// The connection ends as a host of that version ends it.
    void refuseAs(const protocolversion::PeerVersion& host)
    {
        m_hostVersion = host;
        m_server.clear();
        m_server.setStatus(NET_VERSION_MISMATCH);
    }

    void feed(const std::vector<unsigned char>& datagram)
    {
        m_server.push(
            new ZEPHNetworkPacket(zephPacketFromDatagram(datagram.data(), static_cast<int>(datagram.size()))));
    }
    /// The packet written into the round trip, as the server would send it.
    void feed(PacketRoundTrip& packet)
    {
        std::vector<unsigned char> datagram(zephPacketDatagramSize(packet.out().getRawPacket()));
        zephPacketToDatagram(packet.out().getRawPacket(), datagram.data());
        feed(datagram);
    }

    /// The content type of every packet sent, in order.
    std::vector<int> m_sent;
    std::vector<ClientCommand> m_commands;
};

#endif
