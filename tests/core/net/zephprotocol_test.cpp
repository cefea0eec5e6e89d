/*
 * Tests the raw packet buffer and the host built on the ENet transport. The first tests work on
 * ZEPHRawPacket alone: buffer growth, big-endian writes, end-of-data values, and the datagram form
 * of a 4-byte id plus payload. The others start a server on port 0, connect RawClient peers and
 * check what zephPoll queues and in what order. They also cover what zephSendToPeer delivers after
 * zephFlush, that compressed datagrams arrive intact and corrupt ones are dropped, and that a new
 * init closes the earlier host. ServerRecords frees every record it polled.
 */
#include "nettest.h"
#include "transportcompressor.h"
#include "zephprotocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace nettest;

namespace
{
using Bytes = std::vector<unsigned char>;

struct RawPacket
{
    // Owns a fresh packet from zephPacketCreate, for tests that fill and read a buffer directly.
    RawPacket() : p(zephPacketCreate()) {}
    ~RawPacket() { zephPacketFree(p); }
    ZEPHRawPacket* p;
};

/// What the process's host received, in order; polls and frees them.
struct ServerRecords
{
    ServerRecords() = default;
    // Copying is deleted because each polled record must be freed exactly once, by this object's
    // destructor.
    ServerRecords(const ServerRecords&) = delete;
    ServerRecords& operator=(const ServerRecords&) = delete;
    ~ServerRecords()
    {
        for (ZEPHRawPacket* record : records)
            zephPacketFree(record);
    }
    /// What zephPoll queued.
    int poll()
    {
        // The count from zephPoll is returned as is, while zephNextPacket drains the queue until
        // it yields null, keeping arrival order.
        const int queued = zephPoll();
        while (ZEPHRawPacket* record = zephNextPacket())
            records.push_back(record);
        return queued;
    }
    std::vector<ZEPHRawPacket*> records;
};

struct Received
{
    // The first 4 bytes become the id and the read position starts after them, as the end-of-data
    // tests check.
    explicit Received(const Bytes& bytes) : p(zephPacketFromDatagram(bytes.data(), static_cast<int>(bytes.size()))) {}
    ~Received() { zephPacketFree(p); }
    ZEPHRawPacket* p;
};
} // namespace

TEST(ZephProtocolTest, BufferDoublesFromFiveBytes)
{
    struct Case
    {
        int bytes;
        int size;
    };
    // A buffer starts at 5 bytes and doubles whenever a write needs more: 10 bytes fit in 10, the
    // 11th grows it to 20, and 41 bytes go 5, 10, 20, 40, 80.
    for (Case c : {Case{0, 5}, Case{5, 5}, Case{10, 10}, Case{11, 20}, Case{41, 80}})
    {
        RawPacket raw;
        for (int i = 0; i < c.bytes; ++i)
            zephPacketWriteByte(raw.p, i);
        EXPECT_EQ(c.size, raw.p->size) << c.bytes << " bytes";
        EXPECT_EQ(c.bytes, zephPacketGetPosition(raw.p));
        for (int i = 0; i < c.bytes; ++i)
            ASSERT_EQ(i, raw.p->buffer[i]);
    }
}

TEST(ZephProtocolTest, WritesAreBigEndianAndReadBack)
{
    RawPacket raw;
    // Only the low 8 bits of 0x1FF are kept, so the buffer gets 0xFF.
    zephPacketWriteByte(raw.p, 0x1FF);
    zephPacketWriteShort(raw.p, -2);
    zephPacketWriteInt(raw.p, 0x01020304);
    // The low word is passed first but the high word is written first, as the expected bytes 3F B9
    // ... 9A show.
    zephPacketWriteDouble(raw.p, 0x9999999Au, 0x3FB99999u); // 0.1: low word with its top bit set
    zephPacketWriteBytes(raw.p, "xy", 2);
    Bytes expected{0xFF, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A, 'x', 'y'};
    ASSERT_EQ(Bytes(raw.p->buffer, raw.p->buffer + raw.p->position), expected);

    // Turns the written packet into a readable one: size marks the end of data and position goes
    // back to the start.
    raw.p->size = raw.p->position;
    raw.p->position = 0;
    EXPECT_EQ(255, zephPacketReadByte(raw.p));
    // A short is read back unsigned: -2 written as FF FE comes back as 65534.
    EXPECT_EQ(65534, zephPacketReadShort(raw.p));
    EXPECT_EQ(0x01020304, zephPacketReadInt(raw.p));
    EXPECT_EQ(0.1, zephPacketReadDouble(raw.p));
    char xy[2] = {};
    zephPacketReadBytes(raw.p, xy, 2);
    EXPECT_EQ('y', xy[1]);
}

TEST(ZephProtocolTest, ReadsPastTheEndGiveEndOfDataValues)
{
    // Id 100 takes bytes 0..3, leaving 3 bytes for a 4-byte int.
    Received rec({0, 0, 0, 100, 1, 2, 3});
    ASSERT_EQ(100, zephPacketGetId(rec.p));
    ASSERT_EQ(4, rec.p->position);
    EXPECT_EQ(-1, zephPacketReadInt(rec.p)); // 3 bytes left
    // A short read still moves the position by the full size, to 8 in a 7-byte datagram, so every
    // later read gives -1 too.
    EXPECT_EQ(8, rec.p->position);
    EXPECT_EQ(-1, zephPacketReadByte(rec.p));
    EXPECT_EQ(9, rec.p->position);
    EXPECT_EQ(-1, zephPacketReadShort(rec.p));
    // A float read past the end has all bits set, a NaN, so it is checked through its bits rather
    // than compared.
    float f = zephPacketReadFloat(rec.p);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(0xFFFFFFFFu, bits);

    Received shortOne({0, 0, 0, 100, 1, 2, 3});
    char target[4] = {9, 9, 9, 9};
    // readBytes behaves otherwise: asking for 4 of 3 remaining bytes copies nothing and leaves
    // position at 4, while asking for exactly 3 copies them and moves to 7.
    zephPacketReadBytes(shortOne.p, target, 4);
    EXPECT_EQ(4, shortOne.p->position);
    EXPECT_EQ(9, target[0]);
    zephPacketReadBytes(shortOne.p, target, 3);
    EXPECT_EQ(7, shortOne.p->position);
    EXPECT_EQ(3, target[2]);
}

TEST(ZephProtocolTest, DatagramCarriesIdThenPayload)
{
    RawPacket raw;
    zephPacketSetId(raw.p, ZEPH_MSG_DATA);
    zephPacketWriteByte(raw.p, 7);
    // The datagram size is 4 id bytes plus the payload, 5 here, and ZEPH_MSG_DATA goes out as
    // big-endian 100.
    Bytes datagram(zephPacketDatagramSize(raw.p));
    zephPacketToDatagram(raw.p, datagram.data());
    EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x64, 7}), datagram);

    // A datagram shorter than an id gets id -1, and its position is still set to 4, past its size
    // of 2, so reads give -1.
    Received tiny({0xAB, 0xCD});
    EXPECT_EQ(-1, tiny.p->id);
    EXPECT_EQ(4, tiny.p->position);
    EXPECT_EQ(2, tiny.p->size);
    EXPECT_EQ(-1, zephPacketReadByte(tiny.p));
}

TEST(ZephProtocolTest, PollQueuesEventsInArrivalOrderAndDropsForgedIds)
{
    LogCapture log;
    // Port 0 lets the system choose, read back through zephGetPort; LogCapture collects what the
    // host logs, checked later.
    ASSERT_EQ(1, zephInitServer(0, "127.0.0.1"));
    int port = zephGetPort();
    ASSERT_GT(port, 0);

    ServerRecords server;
    std::vector<ZEPHRawPacket*>& records = server.records;
    int polled = 0;
    // Sums what each poll reports, to compare with the number of records collected.
    auto pollServer = [&]() { polled += server.poll(); };
    {
        RawClient a(port), b(port);
        // Both clients must be serviced while the server polls so the handshakes finish; each
        // connect appears as one record with id 1.
        ASSERT_TRUE(within2s(
            [&]()
            {
                pollServer();
                a.service();
                b.service();
                return a.connected() && b.connected() && records.size() == 2;
            }));
        // The 2-byte datagram is still queued, with id -1. The datagrams claiming ids 1 and 2 are
        // dropped and logged as unknown ids, so 4 records are awaited, not 6.
        a.send({0x12, 0x34});
        a.send({0x00, 0x00, 0x00, 0x01, 0x17});       // forged connect
        a.send({0x00, 0x00, 0x00, 0x02});             // forged disconnect
        a.send({0x00, 0x00, 0x00, 0x64, 0x17, 0x00}); // data
        ASSERT_TRUE(within2s(
            [&]()
            {
                pollServer();
                a.service();
                return records.size() == 4;
            }));
        // The disconnect is queued as the fifth record, with id 2.
        b.disconnect();
        ASSERT_TRUE(within2s(
            [&]()
            {
                pollServer();
                b.service();
                return records.size() == 5;
            }));

        std::vector<int> ids;
        for (ZEPHRawPacket* r : records)
            ids.push_back(r->id);
        // Arrival order: two connects, the short datagram, the data, then the disconnect; the
        // forged ones never appear.
        EXPECT_EQ(std::vector<int>({1, 1, -1, 100, 2}), ids);
        EXPECT_EQ(5, polled);
        // The short record keeps position 4 past its size of 2, as zephPacketFromDatagram leaves
        // it.
        EXPECT_EQ(4, records[2]->position);
        EXPECT_EQ(2, records[2]->size);
        EXPECT_EQ(6, records[3]->size);
        // The data came from one client, the disconnect from the other.
        EXPECT_TRUE(zephPeersEqual(&records[2]->peer, &records[3]->peer));
        EXPECT_FALSE(zephPeersEqual(&records[2]->peer, &records[4]->peer));
        EXPECT_TRUE(zephPeersEqual(&records[0]->peer, &records[4]->peer) ||
                    zephPeersEqual(&records[1]->peer, &records[4]->peer));
        EXPECT_TRUE(log.contains("unknown id: 1\n"));
        EXPECT_TRUE(log.contains("unknown id: 2\n"));

        // Sending to the remaining client: id 100 first, then the bytes. Sends wait for the flush
        // (or the next poll), which takes them out together.
        for (int value : {0x0102, 0x0304})
        {
            ZEPHRawPacket* out = zephPacketCreate();
            zephPacketSetId(out, ZEPH_MSG_DATA);
            zephPacketWriteShort(out, value);
            // records[2] came from client a, so its peer addresses a.
            zephSendToPeer(out, &records[2]->peer);
            zephPacketFree(out);
        }
        // Servicing a for about 20 ms without a flush shows the sends are still held by the
        // server.
        for (int i = 0; i < 20; ++i)
        {
            a.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(a.received().empty());
        zephFlush();
        ASSERT_TRUE(within2s(
            [&]()
            {
                a.service();
                return a.received().size() == 2;
            }));
        // Each datagram is id 100 big-endian followed by the short that was written, in the order
        // of sending.
        EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x64, 0x01, 0x02}), a.received()[0]);
        EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x64, 0x03, 0x04}), a.received()[1]);

        // Shutting down tells the client at once instead of letting it time out.
        zephShutdown();
        // Shutdown forgets the port as well, so zephGetPort gives 0.
        EXPECT_EQ(0, zephGetPort());
        EXPECT_TRUE(within2s(
            [&]()
            {
                a.service();
                return a.disconnected();
            }));
    }
}

TEST(ZephProtocolTest, DatagramsAreCompressedBothWaysAndArriveIntact)
{
    LogCapture log;
    ASSERT_EQ(1, zephInitServer(0, "127.0.0.1"));
    ServerRecords server;
    std::vector<ZEPHRawPacket*>& records = server.records;
    auto pollServer = [&]() { server.poll(); };
    {
        RawClient client(zephGetPort());
        ASSERT_TRUE(within2s(
            [&]()
            {
                pollServer();
                client.service();
                return client.connected() && records.size() == 1;
            }));

        // A packet like the game's: repeated names and small numbers.
        Bytes payload = {0x00, 0x00, 0x00, 0x64};
        // 100 copies of a 10-byte record after the id make a 1004-byte payload that compresses
        // well; the last byte is changed so the end differs.
        const unsigned char record[] = {'g', 'o', 'b', 'l', 'i', 'n', 0x00, 0x00, 0x00, 0x01};
        for (int i = 0; i < 100; ++i)
            payload.insert(payload.end(), record, record + sizeof(record));
        payload.back() = 0x7f;
        const unsigned long sentBefore = client.wireBytesSent();
        client.send(payload);
        ASSERT_TRUE(within2s(
            [&]()
            {
                pollServer();
                return records.size() == 2;
            }));
        // wireBytesSent counts what went out on the socket; the difference must stay under half
        // the payload, 502 bytes, to show compression happened.
        EXPECT_LT(client.wireBytesSent() - sentBefore, payload.size() / 2);
        ASSERT_EQ(ZEPH_MSG_DATA, records[1]->id);
        // The server record holds the whole datagram, id included, so it matches the payload byte
        // for byte.
        EXPECT_EQ(payload, Bytes(records[1]->buffer, records[1]->buffer + records[1]->size));

        ZEPHRawPacket* out = zephPacketCreate();
        zephPacketSetId(out, ZEPH_MSG_DATA);
        // Bytes from 4 on are the body; zephPacketSetId supplies the first four when the datagram
        // is built.
        for (size_t i = 4; i < payload.size(); ++i)
            zephPacketWriteByte(out, payload[i]);
        // records[0] is the client's connect, so its peer reaches the client.
        zephSendToPeer(out, &records[0]->peer);
        zephPacketFree(out);
        const unsigned long receivedBefore = client.wireBytesReceived();
        zephFlush();
        ASSERT_TRUE(within2s(
            [&]()
            {
                client.service();
                return client.received().size() == 1;
            }));
        // The reply is compressed as well: under half the payload arrives on the wire, yet the
        // client gets all 1004 bytes back.
        EXPECT_LT(client.wireBytesReceived() - receivedBefore, payload.size() / 2);
        EXPECT_EQ(payload, client.received()[0]);
        zephShutdown();
    }
}

TEST(ZephProtocolTest, CorruptCompressedDatagramsAreDroppedAndTheConnectionLives)
{
    LogCapture log;
    ASSERT_EQ(1, zephInitServer(0, "127.0.0.1"));
    ServerRecords server;
    std::vector<ZEPHRawPacket*>& records = server.records;
    auto pollServer = [&]() { server.poll(); };
    // Builds datagrams the way the transport compresses them: room for the input plus 64 bytes,
    // trimmed to the size compress returns.
    TransportCompressor compressor;
    auto compressed = [&](const Bytes& bytes)
    {
        Bytes out(bytes.size() + 64);
        const TransportCompressor::Part part{bytes.data(), bytes.size()};
        out.resize(compressor.compress(&part, 1, out.data(), out.size()));
        return out;
    };
    // Reliable sends of a data packet, as the transport writes them.
    Bytes commands;
    // Twenty 14-byte commands that differ in one byte form the input for one valid compressed
    // datagram.
    for (int i = 0; i < 20; ++i)
    {
        const unsigned char command[] = {ENET_PROTOCOL_COMMAND_SEND_RELIABLE | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE,
                                         0,
                                         0,
                                         static_cast<unsigned char>(i + 1),
                                         0,
                                         8,
                                         0,
                                         0,
                                         0,
                                         0x64,
                                         'g',
                                         'o',
                                         'b',
                                         'l'};
        commands.insert(commands.end(), command, command + sizeof(command));
    }
    const Bytes whole = compressed(commands);
    ASSERT_FALSE(whole.empty());
    Bytes flipped = whole;
    // Every fifth byte from the third on is changed by XOR with 0x5a.
    for (size_t i = 2; i < flipped.size(); i += 5)
        flipped[i] ^= 0x5a;
    Bytes trailing = whole;
    trailing.push_back(0);
    // 60000 zero bytes compress to a short datagram that expands to far more than its own size.
    const Bytes bomb = compressed(Bytes(60000, 0));
    ASSERT_FALSE(bomb.empty());
    // Raw deflate of "goblin goblin_archer goblin goblin_archer", as builds before this coder sent.
    const Bytes earlier = {0x4b, 0xcf, 0x4f, 0xca, 0xc9, 0xcc, 0x53, 0x48, 0x07, 0x53, 0xf1,
                           0x89, 0x45, 0xc9, 0x19, 0xa9, 0x45, 0x50, 0x1e, 0xaa, 0x20, 0x00};
    // Each entry goes out as its own compressed datagram: an older format, a half and a
    // one-byte-short cut of a valid one, the flipped one, one with a trailing byte, the expanding
    // one, 300 bytes of 0xff and an empty one.
    const std::vector<Bytes> corrupt = {earlier,
                                        Bytes(whole.begin(), whole.begin() + whole.size() / 2),
                                        Bytes(whole.begin(), whole.end() - 1),
                                        flipped,
                                        trailing,
                                        bomb,
                                        Bytes(300, 0xff),
                                        Bytes()};
    {
        RawClient client(zephGetPort());
        ASSERT_TRUE(within2s(
            [&]()
            {
                pollServer();
                client.service();
                return client.connected() && records.size() == 1;
            }));
        for (const Bytes& datagram : corrupt)
            client.sendCompressedDatagram(datagram);
        const Bytes payload = {0x00, 0x00, 0x00, 0x64, 0x01, 0x02, 0x03};
        client.send(payload);
        // The datagrams arrive in order: once the packet is in, the corrupt ones were dropped.
        ASSERT_TRUE(within2s(
            [&]()
            {
                pollServer();
                return records.size() >= 2;
            }));
        // Exactly two records, the connect and the good payload: none of the eight corrupt
        // datagrams became a record.
        ASSERT_EQ(2u, records.size());
        EXPECT_EQ(payload, Bytes(records[1]->buffer, records[1]->buffer + records[1]->size));
        // After all the drops the client is still connected.
        client.service();
        EXPECT_FALSE(client.disconnected());
        // The host names the sender of what it drops; a datagram of an older build is told apart.
        EXPECT_TRUE(log.contains("a datagram from 127.0.0.1:")) << log.text();
        EXPECT_TRUE(log.contains("is not in this build's compressed format")) << log.text();
        zephShutdown();
    }
}

TEST(ZephProtocolTest, InitReplacesTheEarlierHost)
{
    ASSERT_EQ(1, zephInitServer(0, "127.0.0.1"));
    int port = zephGetPort();
    // Initialising a client replaces the server host, so the new host has a port of its own.
    ASSERT_EQ(1, zephInitClient("127.0.0.1"));
    EXPECT_NE(port, zephGetPort());
    // The server's socket is closed: its port can be bound again.
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    // Binding the old port again succeeds only if the earlier host released its socket.
    ENetHost* again = enet_host_create(&address, 1, 1, 0, 0);
    EXPECT_NE(nullptr, again);
    if (again != nullptr)
        enet_host_destroy(again);
    zephShutdown();
}
