#ifndef VELMORA_TRANSPORTCOMPRESSOR_H
#define VELMORA_TRANSPORTCOMPRESSOR_H

#include <cstddef>
#include <memory>
#include <vector>

struct _ENetHost;

/// Compresses every datagram of the transport on its own as one zstd block, both sides starting
/// from the same dictionary of the game's typical datagrams (transportdictionary.h), so that a
/// lost datagram takes nothing else with it. Every peer runs this code and must compress the
/// same way.
///
/// A compressed datagram is a format byte, then, when its commands carry game packets, the send
/// time of the first packet (4 bytes), then the block. In the block every packet's send time is
/// its difference to that first one (mostly 0), so that the dictionary matches packets whatever
/// the clock says. The format byte is never the first byte of a deflate stream (its
/// block type bits are the reserved 11), so the datagram of an older build is told apart.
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
    /// when the result would not fit or the parts are larger than a block (the transport then
    /// sends the bytes as they are).
    size_t compress(const Part* parts, size_t count, unsigned char* out, size_t limit);
    /// Decompresses one datagram into at most limit bytes of out: the size, or 0 and a throttled
    /// log line when the data is not in this format or not exactly one whole block that fits
    /// (the transport then drops the datagram).
    size_t decompress(const unsigned char* data, size_t length, unsigned char* out, size_t limit);

    /// The bytes the block of these parts holds: the parts one after the other, each send time
    /// made its difference to the first one. The dictionary is trained on them.
    static std::vector<unsigned char> blockBytes(const Part* parts, size_t count);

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
    struct Coder;
    std::unique_ptr<Coder> m_coder;
};

#endif
