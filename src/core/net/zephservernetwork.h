#ifndef VELMORA_ZEPHSERVERNETWORK_H
#define VELMORA_ZEPHSERVERNETWORK_H

#include "logger.h"
#include "servernetwork.h"
#include "zephprotocol.h"

#include <string>

/// A server slot with the transport peer of its client.
class ZEPHNetworkSlot : public NetworkSlot
{
public:
    ZEPHNetworkSlot(Network* network, const ZEPHPeer& peer) : NetworkSlot(network) { zephCopyPeer(&m_peer, &peer); }

    const ZEPHPeer& getPeer() const { return m_peer; }

private:
    ZEPHPeer m_peer;
};

/// ServerNetwork over the datagram layer. A client of another protocol version
/// (protocolversion.h) is refused at its connect, with this host's version in the
/// refusal and a log line; an accepted one gets the hello before anything else.
class ZEPHServerNetwork : public ServerNetwork
{
public:
    /// bindHost: the local IPv4 address to listen on; empty for every address.
    explicit ZEPHServerNetwork(int slotCount, const std::string& bindHost = "");
    ~ZEPHServerNetwork() override;

    int init(int port) override;
    /// Shuts the datagram layer down, then deletes every slot.
    void kill() override;
    void update() override;
    void pushSlotMessage(NetworkPacket* data, int slot, int reliability) override;
    NetworkPacket* createPacket() override;
    void deallocatePacket(NetworkPacket* packet) override;
    /// Also disconnects the client, which then sees its connection close.
    void kickSlot(int slot) override;

    /// The port the host listens on (useful after init with port 0).
    int getPort() const;

private:
    /// The slot of the transport peer, or NO_SLOT.
    int findSlot(const ZEPHPeer& peer) const;
    void handleData(ZEPHRawPacket* record);
    void handleConnect(const ZEPHRawPacket& record);
    void handleDisconnect(const ZEPHPeer& peer);

    std::string m_bindHost;
    /// Whether this network's host is up, so that kill shuts down only its own host.
    bool m_hostUp = false;
    /// Refusals of other versions are logged a few at a time: anyone may ask to connect.
    logging::LogThrottle m_refusalLog;
};

#endif
