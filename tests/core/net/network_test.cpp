#include "nettest.h"
#include "zephclientnetwork.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"
#include "zephservernetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

using namespace nettest;

namespace
{
/// A packet of some other transport.
class ForeignPacket : public NetworkPacket
{
public:
    void writeBool(bool) override {}
    void writeChar(char) override {}
    void writeShort(short) override {}
    void writeInt(int) override {}
    void writeFloat(float) override {}
    void writeDouble(double) override {}
    void writeString(const std::string&) override {}
    void writeBytes(const char*, int) override {}
    void readBool(bool&) override {}
    void readChar(char&) override {}
    void readShort(short&) override {}
    void readInt(int&) override {}
    void readFloat(float&) override {}
    void readDouble(double&) override {}
    void readString(std::string&) override {}
    void readBytes(char*, int) override {}
    int readBits() override { return 0; }
    int writeBits() override { return 0; }
    float getDelay() override { return 0; }
};

NetworkPacket* receivedOfSize(int bytes)
{
    std::vector<unsigned char> datagram(bytes, 0);
    datagram[3] = 100;
    return receive(datagram);
}
} // namespace

TEST(NetworkTest, ReliabilityMapsToTransportFlags)
{
    LogCapture log;
    ZEPHClientNetwork net;
    struct Case
    {
        int reliability;
        int flags;
    };
    for (Case c : {Case{0, ZEPH_FLAG_UNSEQUENCED}, Case{1, ZEPH_FLAG_RELIABLE}, Case{2, ZEPH_FLAG_RELIABLE},
                   Case{3, -7}, Case{-1, -7}})
    {
        NetworkPacket* packet = net.createPacket();
        ZEPHRawPacket* raw = static_cast<ZEPHNetworkPacket*>(packet)->getRawPacket();
        zephPacketSetFlags(raw, -7);
        net.pushSlotMessage(packet, 0, c.reliability);
        EXPECT_EQ(c.flags, raw->flags) << c.reliability;
        net.deallocatePacket(packet);
    }
    EXPECT_TRUE(log.contains("invalid value for reliability"));
}

TEST(NetworkTest, PacketsOfAnotherKindAreRefused)
{
    LogCapture log;
    ZEPHClientNetwork client;
    ZEPHServerNetwork server(2);
    for (Network* net : std::vector<Network*>{&client, &server})
    {
        ForeignPacket* packet = new ForeignPacket();
        net->pushSlotMessage(packet, 0, 1);
        net->deallocatePacket(packet);
    }
    // The server refuses before looking at the packet: slot 0 is not connected.
    EXPECT_TRUE(log.contains("Tried to send a NetworkPacket that is not a ZEPHNetworkPacket"));
    EXPECT_TRUE(log.contains("Tried to delete a NetworkPacket that is not a ZEPHNetworkPacket"));
}

TEST(NetworkTest, CreatedPacketCarriesTheNetworkVersion)
{
    ZEPHServerNetwork net(1);
    net.setVersion(DATA_VERSION);
    NetworkPacket* packet = net.createPacket();
    EXPECT_EQ(0, packet->writeBits());
    std::vector<unsigned char> d = datagramOf(static_cast<ZEPHNetworkPacket*>(packet)->getRawPacket());
    EXPECT_EQ(std::vector<unsigned char>({0, 0, 0, DATA_VERSION}), std::vector<unsigned char>(d.begin() + 9, d.end()));
    net.deallocatePacket(packet);
}

TEST(NetworkTest, SlotQueueIsCapped)
{
    LogCapture log;
    ZEPHServerNetwork net(1);
    {
        NetworkSlot slot(&net);
        for (int i = 0; i < NetworkSlot::MAX_QUEUED_PACKETS; ++i)
            ASSERT_TRUE(slot.push(receivedOfSize(20)));
        EXPECT_FALSE(slot.push(receivedOfSize(20)));
        EXPECT_EQ(NetworkSlot::MAX_QUEUED_PACKETS, slot.size());
        NetworkPacket* first = slot.pop();
        EXPECT_EQ(20, first->getLength());
        net.deallocatePacket(first);
        EXPECT_TRUE(slot.push(receivedOfSize(20)));
    }
    {
        NetworkSlot slot(&net);
        const int big = ZEPH_MAX_PACKET_SIZE;
        int fits = static_cast<int>(NetworkSlot::MAX_QUEUED_BYTES / big);
        for (int i = 0; i < fits; ++i)
            ASSERT_TRUE(slot.push(receivedOfSize(big)));
        EXPECT_FALSE(slot.push(receivedOfSize(big)));
        EXPECT_EQ(fits, slot.size());
    }
    EXPECT_TRUE(log.contains("receive queue full"));
}

TEST(NetworkTest, DropsAreLoggedAtABoundedRateWithTheirCount)
{
    LogCapture log;
    ZEPHServerNetwork net(1);
    const int drops = 20000;
    const auto start = std::chrono::steady_clock::now();
    {
        NetworkSlot slot(&net);
        for (int i = 0; i < NetworkSlot::MAX_QUEUED_PACKETS; ++i)
            ASSERT_TRUE(slot.push(receivedOfSize(20)));
        for (int i = 0; i < drops; ++i)
            EXPECT_FALSE(slot.push(receivedOfSize(20)));
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // Every drop is counted once; the lines are one per interval and one at the end.
    const std::regex counted("([0-9]+) (more )?packets dropped");
    long reported = 0;
    size_t lines = 0;
    for (const std::string& line : log.lines())
    {
        std::smatch match;
        if (!std::regex_search(line, match, counted))
            continue;
        EXPECT_EQ(0u, line.find("[W]")) << line;
        reported += std::stol(match[1]);
        ++lines;
    }
    EXPECT_EQ(drops, reported) << log.text();
    EXPECT_GE(lines, 2u);
    EXPECT_LE(lines, static_cast<size_t>(seconds.count()) + 3) << log.text();
}

TEST(NetworkTest, ServerWithoutClients)
{
    LogCapture log;
    ZEPHServerNetwork net(2, "127.0.0.1");
    EXPECT_TRUE(log.contains("Max slots 2"));
    ASSERT_EQ(0, net.init(0));
    EXPECT_EQ(-2, net.popNewLogin());
    for (int slot : {-1, 0, 1, 2})
    {
        EXPECT_EQ(-1, net.getSlotStatus(slot)) << slot;
        EXPECT_EQ(0, net.numberSlotMessages(slot)) << slot;
        NetworkPacket* packet = reinterpret_cast<NetworkPacket*>(1);
        net.popSlotMessage(packet, slot);
        EXPECT_EQ(nullptr, packet) << slot;
        net.setSlotStatus(1, slot);
        EXPECT_EQ(-1, net.getSlotStatus(slot)) << slot;
        net.kickSlot(slot);
    }

    // A port that is taken cannot be listened on.
    int port = net.getPort();
    ZEPHServerNetwork second(2, "127.0.0.1");
    net.kill();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    ENetHost* holder = enet_host_create(&address, 1, 1, 0, 0);
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(-1, second.init(port));
    enet_host_destroy(holder);
    EXPECT_TRUE(log.contains("could not create the server host"));
}

TEST(NetworkTest, ClientStatusAndHostRelease)
{
    LogCapture log;
    {
        ZEPHClientNetwork net;
        EXPECT_EQ(-2, net.getSlotStatus(0));
        net.serverConnect("", 5331); // a name that cannot be resolved
        EXPECT_EQ(-1, net.getSlotStatus(0));
        EXPECT_TRUE(log.contains("error connecting to server"));
        net.setSlotStatus(-4, 0);
        EXPECT_EQ(-4, net.getSlotStatus(0));
    }
    // The host of a client that never connected is released with it.
    EXPECT_EQ(0, zephConnect("127.0.0.1", 5331));

    ZEPHClientNetwork net;
    net.serverDisconnect();
    EXPECT_TRUE(log.contains("closing connection"));
    EXPECT_EQ(-2, net.getSlotStatus(0));
    // No host any more: connecting cannot even start.
    net.serverConnect("127.0.0.1", 5331);
    EXPECT_EQ(-1, net.getSlotStatus(0));
}

TEST(NetworkTest, PeersBehindOneSocketHoldSlotsOfTheirOwn)
{
    LogCapture log;
    ZEPHServerNetwork net(3, "127.0.0.1");
    ASSERT_EQ(0, net.init(0)) << log.text();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    // One host, one UDP socket, two peers: the server sees one address and port twice.
    ENetHost* client = enet_host_create(&address, 2, 1, 0, 0);
    ASSERT_NE(nullptr, client);
    ASSERT_TRUE(TransportCompressor::install(client));
    address.port = static_cast<enet_uint16>(net.getPort());
    ENetPeer* peers[2] = {enet_host_connect(client, &address, 1, 0), enet_host_connect(client, &address, 1, 0)};
    auto service = [&]()
    {
        net.update();
        ENetEvent event;
        while (enet_host_service(client, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    };
    auto send = [&](ENetPeer* peer)
    {
        const unsigned char data[] = {0x00, 0x00, 0x00, 0x64, 0x17};
        enet_peer_send(peer, 0, enet_packet_create(data, sizeof(data), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client);
    };

    std::vector<int> slots;
    ASSERT_TRUE(within2s(
        [&]()
        {
            service();
            for (int slot = net.popNewLogin(); slot != -2; slot = net.popNewLogin())
                slots.push_back(slot);
            return slots.size() == 2 && peers[0]->state == ENET_PEER_STATE_CONNECTED &&
                   peers[1]->state == ENET_PEER_STATE_CONNECTED;
        }));
    ASSERT_NE(slots[0], slots[1]);

    // Data reaches the slot of the peer that sent it.
    send(peers[1]);
    ASSERT_TRUE(within2s(
        [&]()
        {
            service();
            return net.numberSlotMessages(slots[0]) + net.numberSlotMessages(slots[1]) == 1;
        }));
    const int second = net.numberSlotMessages(slots[0]) == 1 ? slots[0] : slots[1];
    const int first = second == slots[0] ? slots[1] : slots[0];

    // One peer's disconnect frees its own slot, not the other's.
    enet_peer_disconnect(peers[0], 0);
    ASSERT_TRUE(within2s(
        [&]()
        {
            service();
            return net.getSlotStatus(first) != NET_CONNECTED;
        }));
    EXPECT_EQ(NET_CONNECTED, net.getSlotStatus(second));
    send(peers[1]);
    EXPECT_TRUE(within2s(
        [&]()
        {
            service();
            return net.numberSlotMessages(second) == 2;
        }));
    enet_host_destroy(client);
    net.kill();
}
