/*
 * Times the packet path without sockets: writeAndRead creates a packet, lets a write lambda fill
 * it, turns it into a datagram, rebuilds a packet from those bytes and lets a read lambda parse
 * it. A small client command and a 64 KiB body both go through it; the last benchmark instead
 * packs twelve packets into one datagram and times TransportCompressor on it.
 */
#include "clientcommand.h"
#include "packetheader.h"
#include "transportcompressor.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <benchmark/benchmark.h>

#include <vector>

// One packet written as the network creates it, turned into its datagram,
// received from that datagram and read back: everything but the socket.
namespace
{
// Both packets are created and released inside each iteration, so their allocation is part of the
// timing.
template <typename Write, typename Read> void writeAndRead(benchmark::State& state, Write write, Read read)
{
    std::vector<unsigned char> datagram;
    for (auto _ : state)
    {
        ZEPHNetworkPacket* out = ZEPHNetworkPacket::create(DATA_VERSION);
        write(*out);
        // The datagram vector is reused across iterations and resized to the size the packet
        // reports before the copy.
        datagram.resize(zephPacketDatagramSize(out->getRawPacket()));
        zephPacketToDatagram(out->getRawPacket(), datagram.data());
        ZEPHNetworkPacket::release(out);

        ZEPHNetworkPacket* in =
            new ZEPHNetworkPacket(zephPacketFromDatagram(datagram.data(), static_cast<int>(datagram.size())));
        read(*in);
        ZEPHNetworkPacket::release(in);
    }
    state.SetItemsProcessed(state.iterations());
    // Uses the last datagram's size; every iteration writes the same content, so each has that
    // size.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(datagram.size()));
}
} // namespace

static void BM_CommandPacketWriteRead(benchmark::State& state)
{
    ClientCommand command(COMMAND_GAMEFIELD_CLICK);
    command.m_action = "attack";
    command.m_goal = Vector(1234.5f, -87.25f);
    command.m_id = 4711;
    writeAndRead(
        state,
        [&](CharConv& cv)
        {
            // The header goes before the command, and the read lambda must read them in that same
            // order.
            PacketHeader(PACKET_CLIENT_COMMAND, 1).toString(&cv);
            command.toString(&cv);
        },
        [](CharConv& cv)
        {
            PacketHeader header;
            ClientCommand back;
            header.fromString(&cv);
            back.fromString(&cv);
            benchmark::DoNotOptimize(back);
        });
}
BENCHMARK(BM_CommandPacketWriteRead);

static void BM_LargeBodyPacketWriteRead(benchmark::State& state)
{
    // 64 * 1024 = 65536 bytes; back is sized to match so readBytes has room for the whole body.
    const std::vector<char> body(64 * 1024, 'x');
    std::vector<char> back(body.size());
    writeAndRead(
        state,
        [&](CharConv& cv)
        {
            PacketHeader(PACKET_REGION_DATA, 0).toString(&cv);
            cv.writeBytes(body.data(), static_cast<int>(body.size()));
        },
        [&](CharConv& cv)
        {
            PacketHeader header;
            header.fromString(&cv);
            cv.readBytes(back.data(), static_cast<int>(back.size()));
            benchmark::DoNotOptimize(back.data());
        });
}
BENCHMARK(BM_LargeBodyPacketWriteRead);

/// One datagram of a fight's size, compressed and decompressed as both ends of a connection do:
/// the transport's cost per datagram.
static void BM_TransportCompressDatagram(benchmark::State& state)
{
    std::vector<unsigned char> datagram;
    for (int i = 0; i < 12; ++i)
    {
        ZEPHNetworkPacket* packet = ZEPHNetworkPacket::create(DATA_VERSION);
        PacketHeader(PACKET_NET_EVENT, 1).toString(packet);
        packet->writeInt(12);
        packet->writeInt(1000 + i);
        packet->writeFloat(130.5f + i);
        packet->writeFloat(250.0f);
        packet->writeString(i % 2 == 0 ? "attack" : "walk");
        const int size = zephPacketDatagramSize(packet->getRawPacket());
        // Six bytes precede each packet: 0x86, two zeros, the packet's index, a zero and its
        // datagram size, of which the cast keeps only the low 8 bits.
        const unsigned char command[] = {
            0x86, 0, 0, static_cast<unsigned char>(i), 0, static_cast<unsigned char>(size)};
        datagram.insert(datagram.end(), command, command + sizeof(command));
        // Grows by the packet's size and writes the packet into those last size bytes.
        datagram.resize(datagram.size() + size);
        zephPacketToDatagram(packet->getRawPacket(), datagram.data() + datagram.size() - size);
        ZEPHNetworkPacket::release(packet);
    }
    TransportCompressor sender;
    TransportCompressor receiver;
    // The compressed buffer is as large as the input; decompression writes into 1400 bytes.
    std::vector<unsigned char> compressed(datagram.size());
    std::vector<unsigned char> out(1400);
    size_t size = 0;
    for (auto _ : state)
    {
        const TransportCompressor::Part part{datagram.data(), datagram.size()};
        // size keeps the last compressed length for the counter after the loop.
        size = sender.compress(&part, 1, compressed.data(), compressed.size());
        benchmark::DoNotOptimize(receiver.decompress(compressed.data(), size, out.data(), out.size()));
    }
    state.counters["bytes"] = static_cast<double>(datagram.size());
    state.counters["compressed_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_TransportCompressDatagram);
