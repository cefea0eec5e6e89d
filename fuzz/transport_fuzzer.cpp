// Feeds arbitrary datagrams to the transport's decompression, as a peer's datagram reaches it,
// and compresses the same bytes as the commands of a datagram: what decompresses stays within its
// buffer, and what is compressed comes back unchanged.

#include "transportcompressor.h"

#include <enet/enet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TransportCompressor compressor;
    static unsigned char out[ENET_PROTOCOL_MAXIMUM_MTU];
    static unsigned char packed[ENET_PROTOCOL_MAXIMUM_MTU];
    // The transport's buffer after the smallest datagram header.
    const size_t limit = sizeof(out) - 2;
    check(compressor.decompress(data, size, out, limit) <= limit);
    if (size > limit)
        return 0;
    const TransportCompressor::Part part{data, size};
    const size_t length = compressor.compress(&part, 1, packed, sizeof(packed));
    if (length > 0)
    {
        check(compressor.decompress(packed, length, out, limit) == size);
        check(std::memcmp(out, data, size) == 0);
    }
    return 0;
}
