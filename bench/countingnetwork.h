#ifndef VELMORA_COUNTINGNETWORK_H
#define VELMORA_COUNTINGNETWORK_H

// A host network for the benchmarks: every client is connected and nothing is
// sent, only the datagram bytes each packet would take are counted, and the
// datagrams the transport would make of them with their framing.

#include "servernetwork.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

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
        : ServerNetwork(slots), m_perPacket(perPacket), m_open(slots, 0)
    {
        for (int i = 0; i < slots; ++i)
            m_slots[i].reset(new NetworkSlot(this));
    }
    ~CountingNetwork() override { kill(); }

    int init(int) override { return 0; }
    void update() override
    {
        for (int& open : m_open)
            open = 0;
    }
    NetworkPacket* createPacket() override { return ZEPHNetworkPacket::create(getVersion()); }
    void deallocatePacket(NetworkPacket* packet) override { ZEPHNetworkPacket::release(packet); }
    void pushSlotMessage(NetworkPacket* data, int slot, int) override
    {
        int size = zephPacketDatagramSize(static_cast<ZEPHNetworkPacket*>(data)->getRawPacket());
        m_bytes += size;
        if (slot < 0 || slot >= static_cast<int>(m_open.size()))
            return;
        int& open = m_open[slot];
        if (m_perPacket)
            open = 0;
        const int room = MTU - DATAGRAM_HEADER;
        if (COMMAND_HEADER + size <= room)
        {
            // A command that fits joins the open datagram, or starts a new one.
            if (open == 0 || open + COMMAND_HEADER + size > room)
                newDatagram(open);
            open += COMMAND_HEADER + size;
            m_framing += COMMAND_HEADER;
            return;
        }
        // A larger packet goes in fragments, each in a datagram of its own.
        const int piece = room - FRAGMENT_HEADER;
        for (int left = size; left > 0; left -= piece)
        {
            newDatagram(open);
            open = room;
            m_framing += FRAGMENT_HEADER;
        }
    }

    /// The bytes on the wire: the packets and all framing.
    long wireBytes() const { return m_bytes + m_framing; }

    /// Bytes of the packets (their id and content).
    long m_bytes = 0;
    /// Bytes of the commands', datagrams' and IP headers.
    long m_framing = 0;
    long m_datagrams = 0;

private:
    void newDatagram(int& open)
    {
        ++m_datagrams;
        m_framing += DATAGRAM_HEADER + IP_UDP_HEADERS;
        open = 0;
    }

    bool m_perPacket;
    /// Bytes of commands in the slot's open datagram; 0 when none is open.
    std::vector<int> m_open;
};
} // namespace bench

#endif
