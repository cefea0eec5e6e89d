#include "nettest.h"
#include "zephclientnetwork.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"
#include "zephservernetwork.h"

#include <gtest/gtest.h>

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
