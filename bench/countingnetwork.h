#ifndef VELMORA_COUNTINGNETWORK_H
#define VELMORA_COUNTINGNETWORK_H

// A host network for the benchmarks: every client is connected and nothing is
// sent, only the datagram bytes each packet would take are counted, and the
// datagrams the transport would make of them with their framing, compressed
// as the game's hosts send them.

#include "servernetwork.h"
#include "transportcompressor.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <enet/enet.h>

#include <algorithm>
#include <vector>

namespace bench
{
class CountingNetwork : public ServerNetwork
{
public:
    /// The transport's framing: a reliable command's header, a datagram's header and the
    /// IPv4 and UDP headers around it, and the largest datagram before the IP headers.
    static constexpr int COMMAND_HEADER = 6;
    static constexpr int FRAGMENT_HEADER = 24;
    static constexpr int DATAGRAM_HEADER = 4;
    static constexpr int IP_UDP_HEADERS = 28;
    static constexpr int MTU = 1400;

    /// With perPacket each packet leaves in datagrams of its own, as when every send was flushed;
    /// otherwise the packets of a slot wait for the next update and share datagrams.
    explicit CountingNetwork(int slots, bool perPacket = false)
        : ServerNetwork(slots), m_perPacket(perPacket), m_open(slots), m_sequence(slots, 0)
    {
        for (int i = 0; i < slots; ++i)
            m_slots[i].reset(new NetworkSlot(this));
    }
    ~CountingNetwork() override { kill(); }
    CountingNetwork(const CountingNetwork&) = delete;
    CountingNetwork& operator=(const CountingNetwork&) = delete;

    int init(int) override { return 0; }
    void update() override
    {
        for (std::vector<unsigned char>& open : m_open)
            closeDatagram(open);
    }
    NetworkPacket* createPacket() override { return ZEPHNetworkPacket::create(getVersion()); }
    void deallocatePacket(NetworkPacket* packet) override { ZEPHNetworkPacket::release(packet); }
    void pushSlotMessage(NetworkPacket* data, int slot, int) override
    {
        const ZEPHRawPacket* raw = static_cast<ZEPHNetworkPacket*>(data)->getRawPacket();
        const int size = zephPacketDatagramSize(raw);
        m_bytes += size;
        if (slot < 0 || slot >= static_cast<int>(m_open.size()))
            return;
        m_packet.resize(size);
        zephPacketToDatagram(raw, m_packet.data());
        std::vector<unsigned char>& open = m_open[slot];
        const int sequence = ++m_sequence[slot];
        if (m_perPacket)
            closeDatagram(open);
        const int room = MTU - DATAGRAM_HEADER;
        if (COMMAND_HEADER + size <= room)
        {
            // A command that fits joins the open datagram, or starts a new one.
            if (static_cast<int>(open.size()) + COMMAND_HEADER + size > room)
                closeDatagram(open);
            const unsigned char header[COMMAND_HEADER] = {ENET_PROTOCOL_COMMAND_SEND_RELIABLE |
                                                              ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE,
                                                          0,
                                                          static_cast<unsigned char>(sequence >> 8),
                                                          static_cast<unsigned char>(sequence),
                                                          static_cast<unsigned char>(size >> 8),
                                                          static_cast<unsigned char>(size)};
            open.insert(open.end(), header, header + COMMAND_HEADER);
            open.insert(open.end(), m_packet.begin(), m_packet.end());
            m_framing += COMMAND_HEADER;
            return;
        }
        // A larger packet goes in fragments, each in a datagram of its own.
        closeDatagram(open);
        const int piece = room - FRAGMENT_HEADER;
        const int count = (size + piece - 1) / piece;
        for (int number = 0; number < count; ++number)
        {
            const int offset = number * piece;
            const int length = std::min(piece, size - offset);
            const unsigned char header[FRAGMENT_HEADER] = {ENET_PROTOCOL_COMMAND_SEND_FRAGMENT |
                                                               ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE,
                                                           0,
                                                           static_cast<unsigned char>((sequence + number) >> 8),
                                                           static_cast<unsigned char>(sequence + number),
                                                           static_cast<unsigned char>(sequence >> 8),
                                                           static_cast<unsigned char>(sequence),
                                                           static_cast<unsigned char>(length >> 8),
                                                           static_cast<unsigned char>(length),
                                                           0,
                                                           0,
                                                           static_cast<unsigned char>(count >> 8),
                                                           static_cast<unsigned char>(count),
                                                           0,
                                                           0,
                                                           static_cast<unsigned char>(number >> 8),
                                                           static_cast<unsigned char>(number),
                                                           static_cast<unsigned char>(size >> 24),
                                                           static_cast<unsigned char>(size >> 16),
                                                           static_cast<unsigned char>(size >> 8),
                                                           static_cast<unsigned char>(size),
                                                           static_cast<unsigned char>(offset >> 24),
                                                           static_cast<unsigned char>(offset >> 16),
                                                           static_cast<unsigned char>(offset >> 8),
                                                           static_cast<unsigned char>(offset)};
            open.insert(open.end(), header, header + FRAGMENT_HEADER);
            open.insert(open.end(), m_packet.begin() + offset, m_packet.begin() + offset + length);
            m_framing += FRAGMENT_HEADER;
            closeDatagram(open);
        }
        m_sequence[slot] += count - 1;
    }

    /// The bytes on the wire: the compressed datagrams and their headers.
    long wireBytes() const { return m_wire; }
    /// The bytes on the wire had the datagrams not been compressed: the packets and all framing.
    long uncompressedWireBytes() const { return m_bytes + m_framing; }

    /// Bytes of the packets (their id and content).
    long m_bytes = 0;
    /// Bytes of the commands', datagrams' and IP headers.
    long m_framing = 0;
    long m_datagrams = 0;
    /// When set, every datagram's commands are added to it as they leave, before compression.
    std::vector<std::vector<unsigned char>>* m_record = nullptr;

private:
    /// Sends the open datagram, if any: its commands go compressed when that makes them smaller.
    void closeDatagram(std::vector<unsigned char>& open)
    {
        if (open.empty())
            return;
        ++m_datagrams;
        if (m_record != nullptr)
            m_record->push_back(open);
        m_framing += DATAGRAM_HEADER + IP_UDP_HEADERS;
        m_compressed.resize(open.size());
        const TransportCompressor::Part part{open.data(), open.size()};
        size_t size = m_compressor.compress(&part, 1, m_compressed.data(), open.size());
        if (size == 0 || size >= open.size())
            size = open.size();
        m_wire += DATAGRAM_HEADER + IP_UDP_HEADERS + static_cast<long>(size);
        open.clear();
    }

    bool m_perPacket;
    /// The commands in each slot's open datagram.
    std::vector<std::vector<unsigned char>> m_open;
    /// The last reliable sequence number of each slot.
    std::vector<int> m_sequence;
    TransportCompressor m_compressor;
    long m_wire = 0;
    std::vector<unsigned char> m_packet;
    std::vector<unsigned char> m_compressed;
};
} // namespace bench

#endif
