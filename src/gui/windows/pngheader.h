#ifndef VELMORA_PNGHEADER_H
#define VELMORA_PNGHEADER_H

#include <cstdint>
#include <string>

/// What the start of a PNG file says about its picture, read before any decoder sees the file.
namespace pngheader
{
/// Bytes from the start of a file that hold the picture's size.
constexpr size_t SIZE_BYTES = 24;

/// Reads the width and height of the picture from the start of a PNG file: the signature,
/// then a header chunk of 13 bytes. False when the bytes are no PNG file or the size is 0 or
/// beyond the format's 2^31 - 1.
bool readSize(const std::string& start, std::uint32_t& width, std::uint32_t& height);
} // namespace pngheader

#endif
