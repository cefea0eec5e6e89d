#ifndef VELMORA_CLIENTNETWORK_H
#define VELMORA_CLIENTNETWORK_H

#include "network.h"
#include "protocolversion.h"

#include <string>

/// A client's network: one implicit slot, the server, with its queue of
/// received packets and the connection status (-2 at construction). A host of
/// another protocol version ends the connection with NET_VERSION_MISMATCH.
class ClientNetwork : public Network
{
public:
    ClientNetwork() : m_server(this) { m_server.setStatus(NET_DISCONNECTED); }

    int numberSlotMessages(int) override { return m_server.size(); }
    void popSlotMessage(NetworkPacket*& data, int) override { data = m_server.pop(); }
    int getSlotStatus(int) override { return m_server.getStatus(); }
    void setSlotStatus(int status, int) override { m_server.setStatus(status); }

    /// Starts connecting: status 0, or -1 when the connection cannot be started.
    virtual void serverConnect(const std::string& hostName, int port) = 0;
    /// Closes the connection: status -2.
    virtual void serverDisconnect() = 0;

    /// The version of the host that refused this client, or that this client refused;
    /// meaningful with the status NET_VERSION_MISMATCH.
    const protocolversion::PeerVersion& getHostVersion() const { return m_hostVersion; }

protected:
    protocolversion::PeerVersion m_hostVersion;
    /// Queue and status of the connection. Subclasses that release packets
    /// their own way empty it in their destructor.
    NetworkSlot m_server;
};

#endif
