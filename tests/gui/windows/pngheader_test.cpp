/*
 * Checks pngheader::readSize, which reads the width and height from the header chunk at the start
 * of a PNG file and returns false for any other start. Broken inputs are made from one good start
 * by changing bytes at fixed offsets, and a size is compared only when the read succeeds.
 */
#include "pngheader.h"

#include <gtest/gtest.h>

namespace
{
std::string bytes(std::uint32_t value)
{
    // Most significant byte first: 256 gives the bytes 0, 0, 1, 0.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

/// The start of a PNG file: signature and header chunk, then the rest of the header and its checksum.
std::string png(std::uint32_t width, std::uint32_t height)
{
    // The lengths are given because the literals hold zero bytes, which would end a plain C
    // string.
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + bytes(width) + bytes(height) +
           std::string("\x08\x02\0\0\0\x12\x34\x56\x78", 9);
}
} // namespace

TEST(PngHeaderTest, TheSizeComesFromTheHeaderChunkAndAnythingElseIsRefused)
{
    struct Case
    {
        const char* what;
        std::string start;
        bool read;
        std::uint32_t width;
        std::uint32_t height;
    };
    const std::string good = png(256, 128);
    std::string noHeaderChunk = good;
    // Offsets 12 to 15 hold the chunk type; the width sits at 16 to 19 and the height at 20 to 23.
    noHeaderChunk.replace(12, 4, "IDAT");
    std::string longHeader = good;
    longHeader[11] = 14;
    std::string textLineEnds = good;
    // Two bytes become one, so every later byte moves back by one.
    textLineEnds.replace(4, 2, "\n");
    const Case cases[] = {
        {"a portrait", good, true, 256, 128},
        {"the size alone", good.substr(0, 24), true, 256, 128},
        {"huge", png(30000, 30000), true, 30000, 30000},
        {"the largest", png(0x7fffffff, 1), true, 0x7fffffff, 1},
        {"cut in the size", good.substr(0, 23), false, 0, 0},
        {"text", "this is no picture", false, 0, 0},
        {"empty", "", false, 0, 0},
        {"another chunk first", noHeaderChunk, false, 0, 0},
        {"a header chunk of another length", longHeader, false, 0, 0},
        {"line ends changed on the way", textLineEnds, false, 0, 0},
        {"no width", png(0, 10), false, 0, 0},
        {"no height", png(10, 0), false, 0, 0},
        {"beyond the format", png(0x80000000, 10), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        EXPECT_EQ(c.read, pngheader::readSize(c.start, width, height)) << c.what;
        if (c.read)
        {
            EXPECT_EQ(c.width, width) << c.what;
            EXPECT_EQ(c.height, height) << c.what;
        }
    }
}
