#include "transportcompressor.h"
#include "transportdictionary.h"

#include <gtest/gtest.h>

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

TEST(TransportCompressorTest, WhatDoesNotFitIsRefused)
{
    TransportCompressor compressor;
    const Bytes bytes = noise(600);
    EXPECT_TRUE(compress(compressor, bytes, bytes.size()).empty());
    const Bytes packed = compress(compressor, bytes, bytes.size() + 64);
    ASSERT_FALSE(packed.empty());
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
    Bytes flipped = whole;
    for (size_t i = 1; i < flipped.size(); i += 3)
        flipped[i] ^= 0xa5;
    Bytes trailing = whole;
    trailing.push_back(0x00);
    // Expands far beyond any datagram.
    const Bytes bomb = compress(compressor, Bytes(1 << 20, 'x'), 4096);
    ASSERT_FALSE(bomb.empty());
    // A stored block that claims more bytes than follow it.
    const Bytes stored = {0x01, 0xff, 0x00, 0x00, 0xff, 'a', 'b'};
    struct Case
    {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {{"empty", {}},
                          {"first byte", Bytes(whole.begin(), whole.begin() + 1)},
                          {"half", Bytes(whole.begin(), whole.begin() + whole.size() / 2)},
                          {"one byte short", Bytes(whole.begin(), whole.end() - 1)},
                          {"flipped bytes", flipped},
                          {"trailing byte", trailing},
                          {"bomb", bomb},
                          {"stored block too short", stored},
                          {"invalid block type", {0x07, 0x00}},
                          {"noise", noise(1000)}};
    for (const Case& c : cases)
    {
        Bytes out(1400, 0xcc);
        EXPECT_EQ(0u, compressor.decompress(c.data.data(), c.data.size(), out.data(), out.size())) << c.name;
    }
    // A refusal leaves the compressor as it was.
    EXPECT_EQ(original, decompress(compressor, whole, 1400));
}

TEST(TransportCompressorTest, TheDictionaryIsFilled)
{
    // Deflate reaches back at most 32 KiB, the window both ends use.
    EXPECT_GT(TRANSPORT_DICTIONARY_SIZE, 1024u);
    EXPECT_LE(TRANSPORT_DICTIONARY_SIZE, 32768u - 1400u);
}
} // namespace
