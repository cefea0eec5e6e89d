#include "transportcompressor.h"

#include "logger.h"
#include "transportdictionary.h"
#include "zephnetworkpacket.h"

// The block functions are offered to static linking only; the build links zstd statically.
#define ZSTD_STATIC_LINKING_ONLY
#include <enet/enet.h>
#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
/// The format byte of a datagram without a game packet and of one with the send time.
constexpr unsigned char FORMAT_PLAIN = 0x16;
constexpr unsigned char FORMAT_TIMED = 0x1e;
constexpr size_t TIME_BYTES = 4;
/// A game packet in a send: its message id (4 bytes), the marker, then the send time.
constexpr size_t MARKER_AT = 4;
constexpr size_t TIME_AT = 5;
/// zstd's level 3, its parameters chosen for a datagram of the transport's largest size.
constexpr int LEVEL = 3;
constexpr size_t DATAGRAM = ENET_PROTOCOL_MAXIMUM_MTU;

size_t readShort(const unsigned char* at)
{
    return static_cast<size_t>(at[0]) << 8 | at[1];
}

uint32_t readInt(const unsigned char* at)
{
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
           at[3];
}

/// Calls visit with the send time of every game packet that starts in the datagram's commands,
/// as far as they are whole. Only command headers, lengths and markers are read, never the
/// times, so that the walk finds the same packets before and after the times change.
template <typename Visit> void forEachSendTime(unsigned char* data, size_t length, Visit visit)
{
    size_t at = 0;
    while (length - at >= sizeof(ENetProtocolCommandHeader))
    {
        const unsigned char command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
        if (command == ENET_PROTOCOL_COMMAND_NONE || command >= ENET_PROTOCOL_COMMAND_COUNT)
            return;
        const size_t size = enet_protocol_command_size(command);
        if (length - at < size)
            return;
        const unsigned char* header = data + at;
        size_t dataLength = 0;
        bool packetStart = true;
        switch (command)
        {
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                dataLength = readShort(header + offsetof(ENetProtocolSendReliable, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                dataLength = readShort(header + offsetof(ENetProtocolSendUnreliable, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                dataLength = readShort(header + offsetof(ENetProtocolSendUnsequenced, dataLength));
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                dataLength = readShort(header + offsetof(ENetProtocolSendFragment, dataLength));
                packetStart = readInt(header + offsetof(ENetProtocolSendFragment, fragmentOffset)) == 0;
                break;
            default:
                break;
        }
        at += size;
        if (length - at < dataLength)
            return;
        if (packetStart && dataLength >= TIME_AT + TIME_BYTES && data[at + MARKER_AT] == ZEPH_PACKET_MARKER)
            visit(data + at + TIME_AT);
        at += dataLength;
    }
}

void writeInt(unsigned char* at, uint32_t value)
{
    for (int i = 3; i >= 0; --i, value >>= 8)
        at[i] = static_cast<unsigned char>(value);
}

/// Makes every send time its difference to the first one, which it returns in base; false
/// without a packet.
bool subtractSendTimes(unsigned char* data, size_t length, uint32_t& base)
{
    bool found = false;
    forEachSendTime(data, length,
                    [&](unsigned char* time)
                    {
                        if (!found)
                            base = readInt(time);
                        found = true;
                        writeInt(time, readInt(time) - base);
                    });
    return found;
}

size_t compressCallback(void* context, const ENetBuffer* buffers, size_t count, size_t, enet_uint8* out, size_t limit)
{
    TransportCompressor::Part parts[ENET_BUFFER_MAXIMUM];
    if (count > ENET_BUFFER_MAXIMUM)
        return 0;
    for (size_t i = 0; i < count; ++i)
        parts[i] = {static_cast<const unsigned char*>(buffers[i].data), buffers[i].dataLength};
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

struct TransportCompressor::Coder
{
    ZSTD_CCtx* compressor = nullptr;
    ZSTD_DCtx* decompressor = nullptr;
    ZSTD_CDict* compressionDictionary = nullptr;
    ZSTD_DDict* decompressionDictionary = nullptr;
    bool ready = false;
    /// The bytes of the block being compressed.
    std::vector<unsigned char> block;
    /// The host the compressor is installed in: its clock and the sender of a datagram.
    _ENetHost* host = nullptr;
    logging::LogThrottle refusals;

    /// Logs, throttled, why a datagram is dropped.
    void refuse(const char* why);
};

void TransportCompressor::Coder::refuse(const char* why)
{
    char sender[32] = "a peer";
    double now = 0.0;
    if (host != nullptr)
    {
        now = host->serviceTime;
        char address[20];
        if (enet_address_get_host_ip(&host->receivedAddress, address, sizeof(address)) == 0)
            std::snprintf(sender, sizeof(sender), "%s:%u", address, host->receivedAddress.port);
    }
    logging::ThrottleScope scope(refusals, now, "datagrams dropped");
    LOG_WARNING("a datagram from %s %s, dropped", sender, why);
}

TransportCompressor::TransportCompressor() : m_coder(new Coder())
{
    Coder& coder = *m_coder;
    const ZSTD_compressionParameters parameters = ZSTD_getCParams(LEVEL, DATAGRAM, TRANSPORT_DICTIONARY_SIZE);
    coder.compressor = ZSTD_createCCtx();
    coder.decompressor = ZSTD_createDCtx();
    // A full dictionary: its entropy tables spare every datagram tables of its own.
    coder.compressionDictionary =
        ZSTD_createCDict_advanced(TRANSPORT_DICTIONARY, TRANSPORT_DICTIONARY_SIZE, ZSTD_dlm_byRef, ZSTD_dct_fullDict,
                                  parameters, ZSTD_defaultCMem);
    coder.decompressionDictionary = ZSTD_createDDict_advanced(TRANSPORT_DICTIONARY, TRANSPORT_DICTIONARY_SIZE,
                                                              ZSTD_dlm_byRef, ZSTD_dct_fullDict, ZSTD_defaultCMem);
    coder.ready = coder.compressor != nullptr && coder.decompressor != nullptr &&
                  coder.compressionDictionary != nullptr && coder.decompressionDictionary != nullptr;
    if (!coder.ready)
        LOG_ERROR("could not set up the datagram compression");
    coder.block.reserve(DATAGRAM);
}

TransportCompressor::~TransportCompressor()
{
    ZSTD_freeCCtx(m_coder->compressor);
    ZSTD_freeDCtx(m_coder->decompressor);
    ZSTD_freeCDict(m_coder->compressionDictionary);
    ZSTD_freeDDict(m_coder->decompressionDictionary);
}

std::vector<unsigned char> TransportCompressor::blockBytes(const Part* parts, size_t count)
{
    std::vector<unsigned char> block;
    for (size_t i = 0; i < count; ++i)
        block.insert(block.end(), parts[i].data, parts[i].data + parts[i].length);
    uint32_t base = 0;
    subtractSendTimes(block.data(), block.size(), base);
    return block;
}

size_t TransportCompressor::compress(const Part* parts, size_t count, unsigned char* out, size_t limit)
{
    Coder& coder = *m_coder;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (parts[i].length > ZSTD_BLOCKSIZE_MAX - total)
            return 0;
        total += parts[i].length;
    }
    if (!coder.ready || total == 0)
        return 0;
    coder.block.resize(total);
    unsigned char* block = coder.block.data();
    for (size_t i = 0; i < count; ++i)
    {
        if (parts[i].length > 0)
            std::memcpy(block, parts[i].data, parts[i].length);
        block += parts[i].length;
    }
    uint32_t base = 0;
    const bool timed = subtractSendTimes(coder.block.data(), total, base);
    const size_t header = timed ? 1 + TIME_BYTES : 1;
    if (limit <= header || ZSTD_isError(ZSTD_compressBegin_usingCDict(coder.compressor, coder.compressionDictionary)))
        return 0;
    // 0 when the block does not pay; an error when it does not fit or is larger than a block.
    const size_t size = ZSTD_compressBlock(coder.compressor, out + header, limit - header, coder.block.data(), total);
    if (ZSTD_isError(size) || size == 0)
        return 0;
    out[0] = timed ? FORMAT_TIMED : FORMAT_PLAIN;
    if (timed)
        writeInt(out + 1, base);
    return header + size;
}

size_t TransportCompressor::decompress(const unsigned char* data, size_t length, unsigned char* out, size_t limit)
{
    Coder& coder = *m_coder;
    if (!coder.ready || limit == 0)
        return 0;
    if (length == 0 || (data[0] != FORMAT_PLAIN && data[0] != FORMAT_TIMED))
    {
        coder.refuse("is not in this build's compressed format (a peer of another version?)");
        return 0;
    }
    const bool timed = data[0] == FORMAT_TIMED;
    const size_t header = timed ? 1 + TIME_BYTES : 1;
    if (length <= header)
    {
        coder.refuse("is cut short");
        return 0;
    }
    if (ZSTD_isError(ZSTD_decompressBegin_usingDDict(coder.decompressor, coder.decompressionDictionary)))
        return 0;
    // The output is bounded by the buffer; a block that does not decode whole into it is refused.
    const size_t size = ZSTD_decompressBlock(coder.decompressor, out, limit, data + header, length - header);
    if (ZSTD_isError(size) || size == 0)
    {
        coder.refuse("does not decompress");
        return 0;
    }
    if (timed)
    {
        const uint32_t base = readInt(data + 1);
        forEachSendTime(out, size, [&](unsigned char* time) { writeInt(time, readInt(time) + base); });
    }
    return size;
}

uint32_t transportDictionaryId()
{
    static const uint32_t id =
        static_cast<uint32_t>(crc32(0L, TRANSPORT_DICTIONARY, static_cast<uInt>(TRANSPORT_DICTIONARY_SIZE)));
    return id;
}

bool TransportCompressor::opensOrClosesConnection(const Part* parts, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (parts[i].length == 0)
            continue;
        switch (parts[i].data[0] & ENET_PROTOCOL_COMMAND_MASK)
        {
            case ENET_PROTOCOL_COMMAND_CONNECT:
            case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT:
            case ENET_PROTOCOL_COMMAND_DISCONNECT:
                return true;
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

bool TransportCompressor::install(_ENetHost* host)
{
    if (host == nullptr)
        return false;
    std::unique_ptr<TransportCompressor> compressor(new TransportCompressor());
    if (!compressor->m_coder->ready)
        return false;
    compressor->m_coder->host = host;
    ENetCompressor callbacks;
    callbacks.context = compressor.release();
    callbacks.compress = compressCallback;
    callbacks.decompress = decompressCallback;
    callbacks.destroy = destroyCallback;
    enet_host_compress(host, &callbacks);
    return true;
}
