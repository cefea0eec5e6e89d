#include "logcapture.h"
#include "transportcompressor.h"
#include "transportdictionary.h"
#include "zephnetworkpacket.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <zdict.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

/// A datagram like the game's: commands with small numbers and object names.
Bytes gameLike()
{
    Bytes bytes;
    const std::string names[] = {"goblin", "goblin_archer", "warrior", "archer", "arrow"};
    for (int i = 0; i < 30; ++i)
    {
        const unsigned char command[] = {0x86, 0, 0, static_cast<unsigned char>(i), 0, 20, 0, 0, 0, 0x64};
        bytes.insert(bytes.end(), command, command + sizeof(command));
        const std::string& name = names[i % 5];
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(static_cast<unsigned char>(i * 7));
    }
    return bytes;
}

/// Bytes without repetition to find: a fixed pseudo-random sequence.
Bytes noise(size_t size)
{
    Bytes bytes(size);
    unsigned state = 12345;
    for (unsigned char& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

void append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes bigEndian(uint32_t value, int size)
{
    Bytes bytes;
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    return bytes;
}

/// A game packet as the network sends it: message id 100, marker, send time, version 7, the body.
Bytes gamePacket(uint32_t time, const std::string& body)
{
    Bytes packet = {0, 0, 0, 100, ZEPH_PACKET_MARKER};
    append(packet, bigEndian(time, 4));
    append(packet, bigEndian(7, 4));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

/// A command of the transport carrying the bytes: its header (sequence numbers 1) and the data.
Bytes send(int command, const Bytes& data, uint32_t fragmentOffset = 0)
{
    Bytes bytes = {static_cast<unsigned char>(command | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE), 0, 0, 1};
    if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
        append(bytes, bigEndian(static_cast<uint32_t>(data.size()), 2));
    else if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT)
    {
        append(bytes, bigEndian(1, 2));
        append(bytes, bigEndian(static_cast<uint32_t>(data.size()), 2));
        append(bytes, bigEndian(2, 4));
        append(bytes, bigEndian(fragmentOffset == 0 ? 0 : 1, 4));
        append(bytes, bigEndian(2000, 4));
        append(bytes, bigEndian(fragmentOffset, 4));
    }
    else
    {
        append(bytes, bigEndian(1, 2));
        append(bytes, bigEndian(static_cast<uint32_t>(data.size()), 2));
    }
    append(bytes, data);
    return bytes;
}

/// A host's datagram of every kind of send, its packets sent at the time given and a second
/// later. A later fragment and a packet of other data are not game packets that start there.
Bytes timedDatagram(uint32_t time)
{
    const unsigned char acknowledge[] = {ENET_PROTOCOL_COMMAND_ACKNOWLEDGE, 0, 0, 3, 0, 3, 0x12, 0x34};
    Bytes datagram(acknowledge, acknowledge + sizeof(acknowledge));
    append(datagram, send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, gamePacket(time, "goblin walks")));
    append(datagram, send(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE, gamePacket(time, "goblin attacks")));
    append(datagram, send(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED, gamePacket(time + 1, "warrior walks")));
    append(datagram, send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, gamePacket(time, "region data, first part")));
    append(datagram, send(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT, gamePacket(0x01020304, "second part"), 1000));
    Bytes other = gamePacket(0x01020304, "no marker");
    other[4] = 0;
    append(datagram, send(ENET_PROTOCOL_COMMAND_SEND_RELIABLE, other));
    return datagram;
}

Bytes compress(TransportCompressor& compressor, const Bytes& bytes, size_t limit)
{
    Bytes out(limit);
    const TransportCompressor::Part part{bytes.data(), bytes.size()};
    out.resize(compressor.compress(&part, 1, out.data(), limit));
    return out;
}

Bytes decompress(TransportCompressor& compressor, const Bytes& bytes, size_t limit)
{
    Bytes out(limit);
    out.resize(compressor.decompress(bytes.data(), bytes.size(), out.data(), limit));
    return out;
}

/// Raw deflate, as builds before this coder compressed their datagrams.
Bytes deflated(const Bytes& bytes, int level)
{
    z_stream stream{};
    Bytes out(bytes.size() + 64);
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return done ? out : Bytes();
}

TEST(TransportCompressorTest, DatagramsRoundTripEachOnItsOwn)
{
    TransportCompressor sender;
    TransportCompressor receiver;
    const Bytes first = gameLike();
    const Bytes second = Bytes(first.rbegin(), first.rend());
    const Bytes a = compress(sender, first, first.size());
    const Bytes b = compress(sender, second, second.size());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_LT(a.size(), first.size() / 2);
    // The second decodes without the first: nothing carries over from one datagram to the next.
    EXPECT_EQ(second, decompress(receiver, b, 1400));
    EXPECT_EQ(first, decompress(receiver, a, 1400));
    // Pieces compress as their concatenation does.
    const TransportCompressor::Part parts[] = {
        {first.data(), 7}, {first.data() + 7, 0}, {first.data() + 7, first.size() - 7}};
    Bytes pieces(first.size());
    pieces.resize(sender.compress(parts, 3, pieces.data(), pieces.size()));
    EXPECT_EQ(a, pieces);
}

TEST(TransportCompressorTest, SendTimesStayOutOfTheBlock)
{
    TransportCompressor sender;
    TransportCompressor receiver;
    const uint32_t recorded = 1767225600;
    const Bytes then = timedDatagram(recorded);
    // A hundred days later, at the turn of a second.
    const Bytes later = timedDatagram(recorded + 100 * 86400 + 1);
    const Bytes a = compress(sender, then, then.size());
    const Bytes b = compress(sender, later, later.size());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // Only the first send time, which leads the datagram, differs.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(Bytes(a.begin() + 5, a.end()), Bytes(b.begin() + 5, b.end()));
    EXPECT_EQ(bigEndian(recorded, 4), Bytes(a.begin() + 1, a.begin() + 5));
    const TransportCompressor::Part thenPart{then.data(), then.size()};
    const TransportCompressor::Part laterPart{later.data(), later.size()};
    EXPECT_EQ(TransportCompressor::blockBytes(&thenPart, 1), TransportCompressor::blockBytes(&laterPart, 1));
    // Every time comes back as it was, the other bytes untouched.
    EXPECT_EQ(then, decompress(receiver, a, 1400));
    EXPECT_EQ(later, decompress(receiver, b, 1400));

    // A datagram cut within a command: the whole commands before it are still walked.
    Bytes cut = timedDatagram(recorded);
    append(cut, {ENET_PROTOCOL_COMMAND_SEND_RELIABLE, 0, 0, 9, 0, 40, 0, 0, 0, 100, ZEPH_PACKET_MARKER});
    EXPECT_EQ(cut, decompress(receiver, compress(sender, cut, cut.size()), 1400));
}

TEST(TransportCompressorTest, WhatDoesNotFitIsRefused)
{
    TransportCompressor compressor;
    // Bytes without repetition do not pay: the transport sends them as they are.
    const Bytes random = noise(600);
    EXPECT_TRUE(compress(compressor, random, random.size() + 64).empty());
    const Bytes bytes = gameLike();
    const Bytes packed = compress(compressor, bytes, bytes.size());
    ASSERT_FALSE(packed.empty());
    EXPECT_TRUE(compress(compressor, bytes, packed.size() - 1).empty());
    EXPECT_EQ(bytes, decompress(compressor, packed, bytes.size()));
    // One byte less room than the original takes is refused, not cut short.
    EXPECT_TRUE(decompress(compressor, packed, bytes.size() - 1).empty());
}

TEST(TransportCompressorTest, BrokenOrHostileDataIsRefused)
{
    TransportCompressor compressor;
    const Bytes original = gameLike();
    const Bytes whole = compress(compressor, original, original.size());
    ASSERT_GT(whole.size(), 8u);
    const Bytes timed = compress(compressor, timedDatagram(1000), 1400);
    ASSERT_GT(timed.size(), 8u);
    const unsigned char plainFormat = whole[0];
    ASSERT_NE(plainFormat, timed[0]);
    Bytes flipped = whole;
    for (size_t i = 1; i < flipped.size(); i += 3)
        flipped[i] ^= 0xa5;
    Bytes trailing = whole;
    trailing.push_back(0x00);
    // Expands beyond the largest datagram of the transport.
    const Bytes bomb = compress(compressor, Bytes(8000, 'x'), 4096);
    ASSERT_FALSE(bomb.empty());
    // Literals stored as they are that claim more bytes than follow them.
    const Bytes stored = {plainFormat, 0xf4, 0xff, 'a', 'b'};
    struct Case
    {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {{"empty", {}},
                          {"format byte alone", Bytes(whole.begin(), whole.begin() + 1)},
                          {"send time cut short", Bytes(timed.begin(), timed.begin() + 4)},
                          {"half", Bytes(whole.begin(), whole.begin() + whole.size() / 2)},
                          {"one byte short", Bytes(whole.begin(), whole.end() - 1)},
                          {"flipped bytes", flipped},
                          {"trailing byte", trailing},
                          {"bomb", bomb},
                          {"stored literals too short", stored},
                          {"reserved bits of the sequences' modes", {plainFormat, 0x00, 0x01, 0x03, 0x00}},
                          {"unknown format byte", {0x07, 0x00}},
                          {"noise", noise(1000)}};
    for (const Case& c : cases)
    {
        Bytes out(1400, 0xcc);
        EXPECT_EQ(0u, compressor.decompress(c.data.data(), c.data.size(), out.data(), out.size())) << c.name;
    }
    // A refusal leaves the compressor as it was.
    EXPECT_EQ(original, decompress(compressor, whole, 1400));
    EXPECT_EQ(timedDatagram(1000), decompress(compressor, timed, 1400));
}

TEST(TransportCompressorTest, DatagramsOfTheEarlierCoderAreRefusedWithAThrottledLine)
{
    LogCapture log;
    TransportCompressor compressor;
    // Whatever deflate made of it, its first block never has the reserved type the format byte has.
    std::vector<Bytes> earlier;
    for (int level : {1, 6, 9})
        for (const Bytes& bytes : {gameLike(), noise(300), timedDatagram(1767225600), Bytes(1, 'x')})
            earlier.push_back(deflated(bytes, level));
    for (const Bytes& datagram : earlier)
    {
        ASSERT_FALSE(datagram.empty());
        EXPECT_EQ(0u, decompress(compressor, datagram, 1400).size());
    }
    // Without a host its clock stands: the first lines of the interval go out, the rest are held back.
    EXPECT_EQ(static_cast<size_t>(logging::LogThrottle::LINES_PER_INTERVAL),
              log.count("a datagram from a peer is not in this build's compressed format"));
}

TEST(TransportCompressorTest, TheDictionaryHoldsEntropyTablesAndContent)
{
    // A zstd dictionary: its tables spare every datagram's block tables of its own.
    const size_t header = ZDICT_getDictHeaderSize(TRANSPORT_DICTIONARY, TRANSPORT_DICTIONARY_SIZE);
    ASSERT_FALSE(ZDICT_isError(header));
    EXPECT_GT(header, 64u);
    EXPECT_GT(TRANSPORT_DICTIONARY_SIZE - header, 8192u);
}
} // namespace
