#include "nettest.h"
#include "protocolversion.h"
#include "transportdictionary.h"
#include "zephclientnetwork.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"
#include "zephservernetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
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
    // Every override does nothing; the tests only need an object whose dynamic type is not
    // ZEPHNetworkPacket, so the networks log and refuse it.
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

// Builds a zeroed datagram of the given length with byte 3 set to 100, the same id GAME_DATA
// carries, and hands it to receive; bytes must be at least 4 or the index runs past the end.
NetworkPacket* receivedOfSize(int bytes)
{
    std::vector<unsigned char> datagram(bytes, 0);
    datagram[3] = 100;
    return receive(datagram);
}
} // namespace

// Each case presets the flags to the sentinel -7; reliabilities 0 to 2 must overwrite it, while 3
// and -1 must leave it as it was and log the invalid value.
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
        // Each case frees its packet through the network that created it.
        net.deallocatePacket(packet);
    }
    EXPECT_TRUE(log.contains("invalid value for reliability"));
}

// Both network kinds get a foreign packet; the send refusal is only expected from the client,
// while deleting one logs on any network that checks the type.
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

// Bytes 9 to the end of a fresh packet's datagram, its last four, must be the network version in
// big-endian order, for example 0, 0, 0, DATA_VERSION; nothing has been written yet, so writeBits
// is 0.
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

// The queue is capped twice: by packet count, tested with small packets, and by total bytes,
// tested with packets of the largest transport size.
TEST(NetworkTest, SlotQueueIsCapped)
{
    LogCapture log;
    ZEPHServerNetwork net(1);
    {
        NetworkSlot slot(&net);
        for (int i = 0; i < NetworkSlot::MAX_QUEUED_PACKETS; ++i)
            ASSERT_TRUE(slot.push(receivedOfSize(20)));
        // One past the count cap is refused, and the queue size stays at the cap.
        EXPECT_FALSE(slot.push(receivedOfSize(20)));
        EXPECT_EQ(NetworkSlot::MAX_QUEUED_PACKETS, slot.size());
        // Popping the oldest packet, which keeps its 20 bytes, frees room for exactly one more
        // push.
        NetworkPacket* first = slot.pop();
        EXPECT_EQ(20, first->getLength());
        net.deallocatePacket(first);
        EXPECT_TRUE(slot.push(receivedOfSize(20)));
    }
    {
        NetworkSlot slot(&net);
        const int big = ZEPH_MAX_PACKET_SIZE;
        // Rounded down: if the byte cap held 3.5 maximal packets, fits would be 3 and the fourth
        // push is refused.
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
    // Enough drops to span more than one logging interval if they take long, while the count must
    // still add up exactly.
    const int drops = 20000;
    const auto start = std::chrono::steady_clock::now();
    {
        NetworkSlot slot(&net);
        for (int i = 0; i < NetworkSlot::MAX_QUEUED_PACKETS; ++i)
            ASSERT_TRUE(slot.push(receivedOfSize(20)));
        for (int i = 0; i < drops; ++i)
            EXPECT_FALSE(slot.push(receivedOfSize(20)));
    }
    // Whole elapsed seconds, rounded down, give the upper bound on the number of drop lines.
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
        // Drop lines must be warnings, so the captured line starts with the level tag.
        EXPECT_EQ(0u, line.find("[W]")) << line;
        reported += std::stol(match[1]);
        ++lines;
    }
    // The summed counts equal the drops, so no drop is reported twice or lost.
    EXPECT_EQ(drops, reported) << log.text();
    // At least the first line of the interval and the closing line at the end of the slot.
    EXPECT_GE(lines, 2u);
    // At most about one line per elapsed second, with slack of three for the first line, the
    // closing one and the rounding down.
    EXPECT_LE(lines, static_cast<size_t>(seconds.count()) + 3) << log.text();
}

TEST(NetworkTest, ServerWithoutClients)
{
    LogCapture log;
    ZEPHServerNetwork net(2, "127.0.0.1");
    // The constructor logs its slot count before init is called.
    EXPECT_TRUE(log.contains("Max slots 2"));
    ASSERT_EQ(0, net.init(0));
    // -2 means no login is waiting.
    EXPECT_EQ(-2, net.popNewLogin());
    // Slots -1 and 2 are out of range and 0 and 1 have no peer; all four must answer alike.
    for (int slot : {-1, 0, 1, 2})
    {
        EXPECT_EQ(-1, net.getSlotStatus(slot)) << slot;
        EXPECT_EQ(0, net.numberSlotMessages(slot)) << slot;
        // A non-null sentinel, never dereferenced, shows that popSlotMessage clears the pointer
        // when there is nothing to pop.
        NetworkPacket* packet = reinterpret_cast<NetworkPacket*>(1);
        net.popSlotMessage(packet, slot);
        EXPECT_EQ(nullptr, packet) << slot;
        // Setting a status on a slot without a peer has no effect, as the next check shows.
        net.setSlotStatus(1, slot);
        EXPECT_EQ(-1, net.getSlotStatus(slot)) << slot;
        net.kickSlot(slot);
    }

    // A port that is taken cannot be listened on.
    int port = net.getPort();
    ZEPHServerNetwork second(2, "127.0.0.1");
    // Killing the first server frees its port so the bare enet host below can bind it while the
    // second server tries to.
    net.kill();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    ENetHost* holder = enet_host_create(&address, 1, 1, 0, 0);
    ASSERT_NE(nullptr, holder);
    // init returns -1 when the port is held and logs the failure checked below.
    EXPECT_EQ(-1, second.init(port));
    enet_host_destroy(holder);
    EXPECT_TRUE(log.contains("could not create the server host"));
}

TEST(NetworkTest, ClientStatusAndHostRelease)
{
    LogCapture log;
    {
        ZEPHClientNetwork net;
        // -2 before any connect is tried.
        EXPECT_EQ(-2, net.getSlotStatus(0));
        // A failed connect leaves status -1 and logs the error.
        net.serverConnect("", 5331); // a name that cannot be resolved
        EXPECT_EQ(-1, net.getSlotStatus(0));
        EXPECT_TRUE(log.contains("error connecting to server"));
        // Unlike an empty server slot, the client's slot takes the status it is given.
        net.setSlotStatus(-4, 0);
        EXPECT_EQ(-4, net.getSlotStatus(0));
    }
    // The host of a client that never connected is released with it.
    EXPECT_EQ(0, zephConnect("127.0.0.1", 5331, 0));

    ZEPHClientNetwork net;
    net.serverDisconnect();
    // Disconnecting a client that never connected still logs and returns the status to -2.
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
    // The client host must use the same transport coder as the server, or its datagrams are
    // refused.
    ASSERT_TRUE(TransportCompressor::install(client));
    address.port = static_cast<enet_uint16>(net.getPort());
    // The connect data carries this build's version word, so the server accepts both peers.
    const enet_uint32 version = protocolversion::toWord(protocolversion::own());
    ENetPeer* peers[2] = {enet_host_connect(client, &address, 1, version),
                          enet_host_connect(client, &address, 1, version)};
    // Advances the server, then drains the client's events without waiting, destroying received
    // packets since enet hands their ownership to the caller.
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
        // Message id 100 in big-endian order followed by one body byte.
        const unsigned char data[] = {0x00, 0x00, 0x00, 0x64, 0x17};
        enet_peer_send(peer, 0, enet_packet_create(data, sizeof(data), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(client);
    };

    std::vector<int> slots;
    ASSERT_TRUE(within2s(
        [&]()
        {
            service();
            // Drains every waiting login until -2 says none is left.
            for (int slot = net.popNewLogin(); slot != -2; slot = net.popNewLogin())
                slots.push_back(slot);
            return slots.size() == 2 && peers[0]->state == ENET_PEER_STATE_CONNECTED &&
                   peers[1]->state == ENET_PEER_STATE_CONNECTED;
        }));
    // Two peers at the same address and port must get distinct slots.
    ASSERT_NE(slots[0], slots[1]);

    // Data reaches the slot of the peer that sent it.
    send(peers[1]);
    ASSERT_TRUE(within2s(
        [&]()
        {
            service();
            return net.numberSlotMessages(slots[0]) + net.numberSlotMessages(slots[1]) == 1;
        }));
    // The slot that got the message belongs to peers[1], the only sender.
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
            // The first message was never popped, so the second send brings the count to 2.
            return net.numberSlotMessages(second) == 2;
        }));
    // The client host is destroyed before the server is killed.
    enet_host_destroy(client);
    net.kill();
}

namespace
{
/// A word of this build's version with other dictionary bits.
enet_uint32 otherDictionaryWord()
{
    protocolversion::PeerVersion other = protocolversion::own();
    // The XOR touches only the low 16 bits, which toWord keeps, so the word's version half stays
    // that of this build while its dictionary half differs.
    other.dictionary ^= 0x5a5a;
    return protocolversion::toWord(other);
}

/// A bare transport host on 127.0.0.1 that stands for a host of another build: it accepts every
/// connection, then does what the case asks of it.
class RawHost
{
public:
    // Port 0 lets the system pick one; if installing the coder fails the host is dropped and
    // port() answers 0, which the tests assert against.
    RawHost()
    {
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        m_host = enet_host_create(&address, 1, 1, 0, 0);
        if (m_host != nullptr && !TransportCompressor::install(m_host))
        {
            enet_host_destroy(m_host);
            m_host = nullptr;
        }
    }
    ~RawHost()
    {
        if (m_host != nullptr)
            enet_host_destroy(m_host);
    }
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    int port() const { return m_host != nullptr ? m_host->address.port : 0; }

    // Drains events without waiting, keeping the last peer to connect and its connect data, noting
    // any disconnect and freeing received packets.
    void service()
    {
        ENetEvent event;
        while (m_host != nullptr && enet_host_service(m_host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
            {
                m_peer = event.peer;
                m_connectData = event.data;
            }
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                m_disconnected = true;
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }

    // Needs a connected peer; when enet_peer_send fails the packet was not taken, so it is
    // destroyed here, and the flush sends it without waiting for the next service.
    void send(const std::vector<unsigned char>& bytes)
    {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(m_peer, 0, packet) < 0)
            enet_packet_destroy(packet);
        enet_host_flush(m_host);
    }

    // The disconnect data carries the host's version word to the client.
    void refuse(enet_uint32 word)
    {
        enet_peer_disconnect(m_peer, word);
        enet_host_flush(m_host);
    }

    bool connected() const { return m_peer != nullptr; }
    bool disconnected() const { return m_disconnected; }
    enet_uint32 connectData() const { return m_connectData; }

private:
    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
    enet_uint32 m_connectData = 0;
    bool m_disconnected = false;
};

/// A hello datagram of the version and dictionary.
std::vector<unsigned char> hello(uint32_t version, uint32_t dictionary)
{
    // The message id in byte 3, then the version and the dictionary as four big-endian bytes each;
    // hello(9, 0x1234) gives 0, 0, 0, ZEPH_MSG_VERSION, 0, 0, 0, 9, 0, 0, 0x12, 0x34.
    std::vector<unsigned char> bytes = {0, 0, 0, ZEPH_MSG_VERSION};
    for (uint32_t value : {version, dictionary})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    return bytes;
}

/// A game data datagram, as a host sends in answer to a savegame.
const std::vector<unsigned char> GAME_DATA = {0x00, 0x00, 0x00, 0x64, 0x17, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

TEST(ProtocolVersionTest, TheDataWordCarriesTheVersionAndTheDictionary)
{
    const protocolversion::PeerVersion own = protocolversion::own();
    EXPECT_EQ(protocolversion::CURRENT, own.version);
    EXPECT_EQ(transportDictionaryId(), own.dictionary);
    // The word is the version shifted into the high half with the low 16 dictionary bits below;
    // version 3 with dictionary 0xABCD1234 gives 0x00031234.
    EXPECT_EQ((protocolversion::CURRENT << 16) | (transportDictionaryId() & 0xFFFF), protocolversion::toWord(own));
    const std::string current = std::to_string(protocolversion::CURRENT);
    char bits[8];
    // Four lowercase hex digits, as describe shows the dictionary.
    std::snprintf(bits, sizeof(bits), "%04x", (transportDictionaryId() ^ 0x5a5a) & 0xFFFF);
    char ownBits[8];
    std::snprintf(ownBits, sizeof(ownBits), "%04x", transportDictionaryId() & 0xFFFF);
    const struct
    {
        uint32_t word;
        uint32_t version;
        bool matches;
        std::string shown;
    } cases[] = {
        {protocolversion::toWord(own), protocolversion::CURRENT, true, current + ", dictionary " + ownBits},
        // The connect data of every build before the check.
        {1, 1, false, "1"},
        {0, 0, false, "0"},
        {protocolversion::toWord(protocolversion::PeerVersion{9, own.dictionary, 0}), 9, false, "9"},
        // Where the numbers agree, the dictionaries tell the versions apart.
        {otherDictionaryWord(), protocolversion::CURRENT, false, current + ", dictionary " + bits},
    };
    for (const auto& c : cases)
    {
        // Words 0 and 1, with an empty high half, must decode as those plain numbers, while
        // describe adds dictionary bits only where the version equals this build's.
        const protocolversion::PeerVersion version = protocolversion::fromWord(c.word);
        EXPECT_EQ(c.version, version.version) << c.word;
        EXPECT_EQ(c.matches, protocolversion::matches(version)) << c.word;
        EXPECT_EQ(c.shown, protocolversion::describe(version, own)) << c.word;
    }
    // A test program may report another version.
    protocolversion::setReportedVersion(9);
    EXPECT_EQ(9u, protocolversion::own().version);
    EXPECT_EQ(9u << 16, protocolversion::toWord(protocolversion::own()) & 0xFFFF0000u);
    protocolversion::setReportedVersion(0);
    EXPECT_EQ(protocolversion::CURRENT, protocolversion::own().version);
}

TEST(ProtocolVersionTest, AHostRefusesAClientOfAnotherVersionWithItsOwnInTheRefusal)
{
    // The host's own word is what the refused client must find in the disconnect data.
    const enet_uint32 own = protocolversion::toWord(protocolversion::own());
    const std::string current = std::to_string(protocolversion::CURRENT);
    const struct
    {
        const char* name;
        enet_uint32 word;
        std::string logged;
    } cases[] = {
        {"a build before the check", 1, "a client of version 1 was refused: this host runs version " + current},
        {"a later version", 9u << 16, "a client of version 9 was refused: this host runs version " + current},
        {"another dictionary", otherDictionaryWord(), "a client of version " + current + ", dictionary "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ZEPHServerNetwork net(2, "127.0.0.1");
        ASSERT_EQ(0, net.init(0));
        // A peer of another coder reads only what goes uncompressed: the refusal must.
        RawClient client(net.getPort(), c.word, false);
        ASSERT_TRUE(within2s(
            [&]()
            {
                net.update();
                client.service();
                // The refusal can arrive before the connection is seen, so either state ends the
                // wait.
                return client.connected() || client.disconnected();
            }));
        // What it sends before it learns of the refusal is dropped without a word.
        client.send(GAME_DATA);
        EXPECT_TRUE(within2s(
            [&]()
            {
                net.update();
                client.service();
                return client.disconnected();
            }));
        // The refusal names the host's version, so the client can report it.
        EXPECT_EQ(own, client.disconnectData());
        EXPECT_EQ(-2, net.popNewLogin());
        // Neither a hello nor an answer to the game data reached the refused client.
        EXPECT_TRUE(client.received().empty());
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_FALSE(log.contains("unknown sender")) << log.text();
        net.kill();
    }
}

TEST(ProtocolVersionTest, AHostGreetsAClientOfItsVersionBeforeAnythingElse)
{
    LogCapture log;
    ZEPHServerNetwork net(2, "127.0.0.1");
    ASSERT_EQ(0, net.init(0));
    // A matching version word, so the host accepts and greets it.
    RawClient client(net.getPort(), protocolversion::toWord(protocolversion::own()));
    int slot = -2;
    ASSERT_TRUE(within2s(
        [&]()
        {
            net.update();
            client.service();
            // Polls for the login only until one is found, so a later -2 cannot overwrite the
            // slot.
            if (slot == -2)
                slot = net.popNewLogin();
            return slot != -2 && client.connected();
        }));
    NetworkPacket* packet = net.createPacket();
    packet->writeInt(42);
    // One data packet is sent, yet two arrive: the hello the host queued on accepting, then the
    // data.
    net.pushSlotMessage(packet, slot, NET_RELIABLE);
    net.deallocatePacket(packet);
    ASSERT_TRUE(within2s(
        [&]()
        {
            net.update();
            client.service();
            return client.received().size() == 2;
        }));
    EXPECT_EQ(hello(protocolversion::CURRENT, transportDictionaryId()), client.received()[0]);
    EXPECT_EQ(ZEPH_MSG_DATA, client.received()[1][3]);
    net.kill();
}

/// Connects a client to the raw host and waits until both see the connection; false when they do not.
static bool connectTo(RawHost& host, ZEPHClientNetwork& net)
{
    net.serverConnect("127.0.0.1", host.port());
    return within2s(
        [&]()
        {
            net.update();
            host.service();
            // Both ends must agree before the case acts: the raw host saw the connect and the
            // client reports NET_CONNECTED.
            return host.connected() && net.getSlotStatus(0) == NET_CONNECTED;
        });
}

TEST(ProtocolVersionTest, AClientLeavesAHostOfAnotherVersionAndNamesIt)
{
    const protocolversion::PeerVersion own = protocolversion::own();
    const struct
    {
        const char* name;
        std::function<void(RawHost&)> host;
        uint32_t hostVersion;
    } cases[] = {
        {"a refusal with the host's version", [](RawHost& host) { host.refuse(9u << 16); }, 9},
        {"a hello of another version", [](RawHost& host) { host.send(hello(9, transportDictionaryId())); }, 9},
        {"a hello of another dictionary",
         [](RawHost& host) { host.send(hello(protocolversion::CURRENT, transportDictionaryId() ^ 1)); },
         protocolversion::CURRENT},
        // A build before the check accepts anyone and answers the savegame without a hello.
        {"data without a hello", [](RawHost& host) { host.send(GAME_DATA); }, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RawHost host;
        ASSERT_GT(host.port(), 0);
        ZEPHClientNetwork net;
        ASSERT_TRUE(connectTo(host, net));
        // The client sends this build's version word as its connect data.
        EXPECT_EQ(protocolversion::toWord(own), host.connectData());
        c.host(host);
        ASSERT_TRUE(within2s(
            [&]()
            {
                net.update();
                host.service();
                // Each way of telling another version must end in the mismatch status.
                return net.getSlotStatus(0) == NET_VERSION_MISMATCH;
            }));
        // A refusal word or hello gives the host's version; bare data without a hello is read as
        // version 1.
        EXPECT_EQ(c.hostVersion, net.getHostVersion().version);
        // Whatever the host sent was not queued as a message.
        EXPECT_EQ(0, net.numberSlotMessages(0));
        EXPECT_TRUE(log.contains("the host runs version " + std::to_string(c.hostVersion))) << log.text();
        // The host that accepted it learns at once that it left.
        EXPECT_TRUE(within2s(
            [&]()
            {
                host.service();
                return host.disconnected();
            }));
    }

    // A host of this version: its hello, then its data.
    RawHost host;
    ZEPHClientNetwork net;
    ASSERT_TRUE(connectTo(host, net));
    // The hello must come first so the data that follows is accepted.
    host.send(hello(own.version, own.dictionary));
    host.send(GAME_DATA);
    EXPECT_TRUE(within2s(
        [&]()
        {
            net.update();
            // The hello is not queued as a message; only the game data is counted.
            return net.numberSlotMessages(0) == 1;
        }));
    EXPECT_EQ(NET_CONNECTED, net.getSlotStatus(0));
}
