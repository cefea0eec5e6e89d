#ifndef VELMORA_ZEPHCLIENTNETWORK_H
#define VELMORA_ZEPHCLIENTNETWORK_H

#include "clientnetwork.h"

/// ClientNetwork over the datagram layer; creates the client host at construction.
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
    /// Whether this network's host is up, so that kill shuts down only its own host.
    bool m_hostUp;
};

#endif
