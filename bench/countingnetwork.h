#ifndef VELMORA_COUNTINGNETWORK_H
#define VELMORA_COUNTINGNETWORK_H

// A host network for the benchmarks: every client is connected and nothing is
// sent, only the datagram bytes each packet would take are counted.

#include "servernetwork.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

namespace bench
{
class CountingNetwork : public ServerNetwork
{
public:
    explicit CountingNetwork(int slots) : ServerNetwork(slots)
    {
        for (int i = 0; i < slots; ++i)
            m_slots[i].reset(new NetworkSlot(this));
    }
    ~CountingNetwork() override { kill(); }

    int init(int) override { return 0; }
    void update() override {}
    NetworkPacket* createPacket() override { return ZEPHNetworkPacket::create(getVersion()); }
    void deallocatePacket(NetworkPacket* packet) override { ZEPHNetworkPacket::release(packet); }
    void pushSlotMessage(NetworkPacket* data, int, int) override
    {
        m_bytes += zephPacketDatagramSize(static_cast<ZEPHNetworkPacket*>(data)->getRawPacket());
    }

    long m_bytes = 0;
};
} // namespace bench

#endif
