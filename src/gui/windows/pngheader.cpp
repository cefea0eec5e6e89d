/*
 * Checks the first SIZE_BYTES bytes of a PNG file and reads the picture's width and height from
 * fixed places after its signature and the start of its header chunk.
 */
#include "pngheader.h"

namespace
{
const char SIGNATURE[] = "\x89PNG\r\n\x1a\n";
const char HEADER_CHUNK[] = "\0\0\0\x0dIHDR";

std::uint32_t bigEndian(const std::string& bytes, size_t at)
{
    // Reads four bytes with the most significant first: 00 00 01 00 gives 256.
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}
} // namespace

bool pngheader::readSize(const std::string& start, std::uint32_t& width, std::uint32_t& height)
{
    if (start.size() < SIZE_BYTES || start.compare(0, 8, SIGNATURE, 8) != 0 ||
        start.compare(8, 8, HEADER_CHUNK, 8) != 0)
        return false;
    width = bigEndian(start, 16);
    height = bigEndian(start, 20);
    const std::uint32_t largest = 0x7fffffff;
    return width > 0 && height > 0 && width <= largest && height <= largest;
}
