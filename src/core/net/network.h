#ifndef VELMORA_NETWORK_H
#define VELMORA_NETWORK_H

#include "networkpacket.h"

#include <chrono>
#include <deque>
#include <memory>

/// State of a connection (of a server slot, or of the client's connection to the server).
enum ConnectionStatus
{
    NET_CONNECTED = 1,
    NET_CONNECTING = 0,
    NET_CONNECT_ERROR = -1,
    NET_DISCONNECTED = -2,
    NET_TIMEOUT = -3,
    NET_SAVEGAME_REJECTED = -4,
    /// The host runs another protocol version (ClientNetwork::getHostVersion), or this one refused it.
    NET_VERSION_MISMATCH = -5,
};

/// How a packet is sent; every packet goes on channel 0.
enum Reliability
{
    NET_UNRELIABLE = 0,
    NET_RELIABLE = 1,
    NET_RELIABLE_ORDERED = 2,
};

/// The World's view of the transport: slots with queues of received packets.
/// A client has one implicit slot, the server; the slot argument is ignored there.
class Network
{
public:
    virtual ~Network() = default;

    /// Shuts the transport down.
    virtual void kill() = 0;
    /// Sends what was pushed since the last update, then polls the transport and queues what arrived.
    virtual void update() = 0;
    virtual int numberSlotMessages(int slot) = 0;
    /// Takes the oldest packet of the slot, or gives null.
    virtual void popSlotMessage(NetworkPacket*& data, int slot) = 0;
    /// Queues the packet for the next update, which sends the packets of a frame together; the
    /// caller keeps the packet and releases it afterwards.
    virtual void pushSlotMessage(NetworkPacket* data, int slot, int reliability) = 0;
    /// A new outgoing packet with its prefix written.
    virtual NetworkPacket* createPacket() = 0;
    virtual void deallocatePacket(NetworkPacket* packet) { delete packet; }
    virtual int getSlotStatus(int slot) = 0;
    virtual void setSlotStatus(int status, int slot) = 0;

    int getVersion() const { return m_version; }
    /// The data version written into every packet this network creates.
    void setVersion(int version) { m_version = version; }

protected:
    int m_version = 0;
};

/// One connection's queue of received packets and its status. The queue is
/// capped so that a peer that sends faster than the World reads cannot exhaust memory.
class NetworkSlot
{
public:
    static constexpr int MAX_QUEUED_PACKETS = 4096;
    static constexpr long MAX_QUEUED_BYTES = 16L * 1024 * 1024;
    /// Drops of one slot are logged at most once per interval, with their count.
    static constexpr std::chrono::seconds DROP_REPORT_INTERVAL{1};

    explicit NetworkSlot(Network* network) : m_network(network) {}
    virtual ~NetworkSlot();
    NetworkSlot(const NetworkSlot&) = delete;
    NetworkSlot& operator=(const NetworkSlot&) = delete;

    /// Appends the packet, or releases it and returns false when the queue is full.
    bool push(NetworkPacket* packet);
    /// The oldest packet, null when the queue is empty.
    NetworkPacket* pop();
    int size() const { return static_cast<int>(m_queue.size()); }
    /// Releases every queued packet through the owning network.
    void clear();

    int getStatus() const { return m_status; }
    void setStatus(int status) { m_status = status; }

private:
    /// Queued packets go back to the network that made them.
    struct Release
    {
        Network* network;
        void operator()(NetworkPacket* packet) const { network->deallocatePacket(packet); }
    };

    std::deque<std::unique_ptr<NetworkPacket, Release>> m_queue;
    long m_queuedBytes = 0;
    long m_unreportedDrops = 0;
    bool m_dropReported = false;
    std::chrono::steady_clock::time_point m_lastDropReport;
    int m_status = NET_CONNECTED;
    Network* m_network;
};

#endif
