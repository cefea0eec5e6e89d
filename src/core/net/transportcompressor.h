#ifndef VELMORA_TRANSPORTCOMPRESSOR_H
#define VELMORA_TRANSPORTCOMPRESSOR_H

#include <cstddef>
#include <memory>

struct _ENetHost;

/// Compresses every datagram of the transport on its own with raw deflate, both sides starting
/// from the same dictionary of the game's typical packets (transportdictionary.h), so that a lost
/// datagram takes nothing else with it. Every peer runs this code and must compress the same way.
class TransportCompressor
{
public:
    /// A piece of a datagram to compress.
    struct Part
    {
        const unsigned char* data;
        size_t length;
    };

    TransportCompressor();
    ~TransportCompressor();
    TransportCompressor(const TransportCompressor&) = delete;
    TransportCompressor& operator=(const TransportCompressor&) = delete;

    /// Compresses the parts, one after the other, into at most limit bytes of out: the size, or 0
    /// when the result would not fit (the transport then sends the bytes as they are).
    size_t compress(const Part* parts, size_t count, unsigned char* out, size_t limit);
    /// Decompresses one datagram into at most limit bytes of out: the size, or 0 when the data is
    /// not exactly one whole compressed block that fits (the transport then drops the datagram).
    size_t decompress(const unsigned char* data, size_t length, unsigned char* out, size_t limit);

    /// Makes the host compress its datagrams with a compressor of its own, which the host
    /// destroys with itself; false and a log line when that fails. A datagram that opens or
    /// closes a connection goes as it is (opensOrClosesConnection).
    static bool install(_ENetHost* host);

    /// Whether the commands of a datagram, as the transport hands them over (each command a
    /// part, the data of a send the part after it), ask for a connection, accept it or end it.
    /// Such a datagram is never compressed, so that a peer of another coder or dictionary still
    /// reads them and the versions they carry (protocolversion.h).
    static bool opensOrClosesConnection(const Part* parts, size_t count);

private:
    struct Streams;
    std::unique_ptr<Streams> m_streams;
};

#endif
