#ifndef VELMORA_ZEPHCLIENTNETWORK_H
#define VELMORA_ZEPHCLIENTNETWORK_H

#include "clientnetwork.h"

struct ZEPHRawPacket;

/// ClientNetwork over the datagram layer; creates the client host at construction.
/// It sends its protocol version with the connect request and refuses a host that
/// answers with another: by a refusal that names its version, by a hello of another
/// version, or by data before any hello (a build before the version check).
class ZEPHClientNetwork : public ClientNetwork
{
public:
    /// bindHost: the local IPv4 address to send from; empty leaves it to the system.
    explicit ZEPHClientNetwork(const std::string& bindHost = "");
    ~ZEPHClientNetwork() override;

    /// Releases the client host, connected or not.
    void kill() override;
    void update() override;
    void pushSlotMessage(NetworkPacket* data, int slot, int reliability) override;
    NetworkPacket* createPacket() override;
    void deallocatePacket(NetworkPacket* packet) override;
    void serverConnect(const std::string& hostName, int port) override;
    void serverDisconnect() override;

private:
    /// Reads the host's hello: its version must be this one's.
    void handleHello(ZEPHRawPacket* record);
    /// Ends the connection to a host of the version: status NET_VERSION_MISMATCH and a log line.
    void refuseHost(const protocolversion::PeerVersion& version);

    /// Whether this network's host is up, so that kill shuts down only its own host.
    bool m_hostUp;
    /// Whether the host's hello came for the current connection.
    bool m_helloSeen = false;
};

#endif
