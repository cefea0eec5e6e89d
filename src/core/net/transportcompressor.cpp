/*
 * Adapts zlib raw deflate to the transport's compressor hook. install creates one compressor per
 * host and registers three callbacks with the host. The compress callback turns the transport's
 * buffers into parts and leaves datagrams that open or close a connection uncompressed. Each call
 * resets its stream and primes it with the shared dictionary, so every datagram decodes on its
 * own. The compressor reuses one deflate and one inflate stream across datagrams, and the host's
 * destroy callback deletes it.
 */
#include "transportcompressor.h"

#include "logger.h"
#include "transportdictionary.h"

#include <enet/enet.h>
#include <zlib.h>

#include <climits>

namespace
{
/// Raw deflate (no header or checksum: the transport checks its datagrams) with a window that
/// holds the dictionary and the largest datagram.
constexpr int WINDOW_BITS = -15;
constexpr int MEMORY_LEVEL = 9;
constexpr int LEVEL = 9;

size_t compressCallback(void* context, const ENetBuffer* buffers, size_t count, size_t, enet_uint8* out, size_t limit)
{
    TransportCompressor::Part parts[ENET_BUFFER_MAXIMUM];
    // More buffers than the array holds leave the datagram uncompressed.
    if (count > ENET_BUFFER_MAXIMUM)
        return 0;
    for (size_t i = 0; i < count; ++i)
        parts[i] = {static_cast<const unsigned char*>(buffers[i].data), buffers[i].dataLength};
    // Returning 0 makes the transport send this datagram as it is.
    if (TransportCompressor::opensOrClosesConnection(parts, count))
        return 0;
    return static_cast<TransportCompressor*>(context)->compress(parts, count, out, limit);
}

size_t decompressCallback(void* context, const enet_uint8* data, size_t length, enet_uint8* out, size_t limit)
{
    return static_cast<TransportCompressor*>(context)->decompress(data, length, out, limit);
}

void destroyCallback(void* context)
{
    delete static_cast<TransportCompressor*>(context);
}
} // namespace

struct TransportCompressor::Streams
{
    z_stream deflater{};
    z_stream inflater{};
    bool deflaterReady = false;
    bool inflaterReady = false;
};

// A setup failure is only logged here. install discards such a compressor, and compress and
// decompress return 0 while either flag is false.
TransportCompressor::TransportCompressor() : m_streams(new Streams())
{
    m_streams->deflaterReady =
        deflateInit2(&m_streams->deflater, LEVEL, Z_DEFLATED, WINDOW_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
    m_streams->inflaterReady = inflateInit2(&m_streams->inflater, WINDOW_BITS) == Z_OK;
    if (!m_streams->deflaterReady || !m_streams->inflaterReady)
        LOG_ERROR("could not set up the datagram compression");
}

TransportCompressor::~TransportCompressor()
{
    if (m_streams->deflaterReady)
        deflateEnd(&m_streams->deflater);
    if (m_streams->inflaterReady)
        inflateEnd(&m_streams->inflater);
}

size_t TransportCompressor::compress(const Part* parts, size_t count, unsigned char* out, size_t limit)
{
    z_stream& stream = m_streams->deflater;
    // zlib counts in uInt, so a limit above UINT_MAX is refused. The reset and the dictionary make
    // this datagram independent of the one before.
    if (!m_streams->deflaterReady || limit == 0 || limit > UINT_MAX || deflateReset(&stream) != Z_OK ||
        deflateSetDictionary(&stream, TRANSPORT_DICTIONARY, static_cast<uInt>(TRANSPORT_DICTIONARY_SIZE)) != Z_OK)
        return 0;
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(limit);
    for (size_t i = 0; i < count; ++i)
    {
        if (parts[i].length > UINT_MAX)
            return 0;
        stream.next_in = const_cast<Bytef*>(parts[i].data);
        stream.avail_in = static_cast<uInt>(parts[i].length);
        const bool last = i + 1 == count;
        // Deflate makes no progress on an empty piece and says so.
        if (!last && parts[i].length == 0)
            continue;
        // Parts before the last are fed with no flush and must be consumed whole. The last one
        // finishes the block, and Z_STREAM_END comes only when everything fitted into limit bytes.
        const int result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        if (last ? result != Z_STREAM_END : (result != Z_OK || stream.avail_in != 0))
            return 0;
    }
    // With no parts the loop never finishes the stream, so an empty block is finished here.
    if (count == 0 && deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return 0;
    // Bytes written: a limit of 1400 with 1100 left unused gives 300.
    return limit - stream.avail_out;
}

size_t TransportCompressor::decompress(const unsigned char* data, size_t length, unsigned char* out, size_t limit)
{
    z_stream& stream = m_streams->inflater;
    if (!m_streams->inflaterReady || length == 0 || length > UINT_MAX || limit == 0 || limit > UINT_MAX ||
        inflateReset(&stream) != Z_OK ||
        inflateSetDictionary(&stream, TRANSPORT_DICTIONARY, static_cast<uInt>(TRANSPORT_DICTIONARY_SIZE)) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(limit);
    // Output is bounded by the buffer; anything but one whole block that ends with the data is refused.
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.avail_in != 0)
        return 0;
    return limit - stream.avail_out;
}

bool TransportCompressor::opensOrClosesConnection(const Part* parts, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (parts[i].length == 0)
            continue;
        // The masked first byte of a part names its command.
        switch (parts[i].data[0] & ENET_PROTOCOL_COMMAND_MASK)
        {
            case ENET_PROTOCOL_COMMAND_CONNECT:
            case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT:
            case ENET_PROTOCOL_COMMAND_DISCONNECT:
                return true;
            // For a send, the next part is its payload, which does not start with a command byte,
            // so it is skipped.
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                // The data of the send follows as a part of its own.
                ++i;
                break;
            default:
                break;
        }
    }
    return false;
}

uint32_t transportDictionaryId()
{
    // Computed once, on the first call, as the CRC-32 of the dictionary bytes;
    // protocolversion::own reports it.
    static const uint32_t id =
        static_cast<uint32_t>(crc32(0L, TRANSPORT_DICTIONARY, static_cast<uInt>(TRANSPORT_DICTIONARY_SIZE)));
    return id;
}

bool TransportCompressor::install(_ENetHost* host)
{
    if (host == nullptr)
        return false;
    TransportCompressor* compressor = new TransportCompressor();
    // A compressor whose streams failed to set up is not installed, so the host goes on without
    // compression.
    if (!compressor->m_streams->deflaterReady || !compressor->m_streams->inflaterReady)
    {
        delete compressor;
        return false;
    }
    // The host keeps the context and frees it through destroyCallback.
    ENetCompressor callbacks;
    callbacks.context = compressor;
    callbacks.compress = compressCallback;
    callbacks.decompress = decompressCallback;
    callbacks.destroy = destroyCallback;
    enet_host_compress(host, &callbacks);
    return true;
}
