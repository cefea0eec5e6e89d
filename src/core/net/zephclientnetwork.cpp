/*
 * Drives the client side of the datagram layer. serverConnect sends this build's version word with
 * the connect request. update polls each arrived record and either queues data, reads the host's
 * hello, tracks connect and disconnect, or refuses a host of another version. Data is queued only
 * after a matching hello. After a refusal, the status NET_VERSION_MISMATCH makes later records be
 * freed unread and the host be shut down.
 */
#include "zephclientnetwork.h"

#include "logger.h"
#include "platformhelper.h"
#include "protocolversion.h"
#include "random.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <ctime>

ZEPHClientNetwork::ZEPHClientNetwork(const std::string& bindHost)
    : m_hostUp(zephInitClient(bindHost.empty() ? nullptr : bindHost.c_str()) != 0)
{
    if (!m_hostUp)
        LOG_ERROR("could not create the client host");
}

ZEPHClientNetwork::~ZEPHClientNetwork()
{
    ZEPHClientNetwork::kill();
    // Cleared here, while the dynamic type is still this class, so queued packets reach
    // ZEPHNetworkPacket::release rather than Network::deallocatePacket in the base destructor.
    m_server.clear();
}

void ZEPHClientNetwork::kill()
{
    // Always released, connected or not: a failed or lost connection must not keep its socket.
    if (m_hostUp)
        zephShutdown();
    m_hostUp = false;
}

void ZEPHClientNetwork::serverConnect(const std::string& hostName, int port)
{
    Random::srand(static_cast<unsigned int>(std::time(nullptr)));
    // Each connection must bring its own hello before data is accepted.
    m_helloSeen = false;
    if (m_hostUp && zephConnect(hostName.c_str(), port, protocolversion::toWord(protocolversion::own())))
    {
        m_server.setStatus(NET_CONNECTING);
        return;
    }
    LOG_DEBUG("error connecting to server");
    m_server.setStatus(NET_CONNECT_ERROR);
}

void ZEPHClientNetwork::serverDisconnect()
{
    LOG_DEBUG("closing connection");
    kill();
    PlatformHelper::sleep(10);
    m_server.setStatus(NET_DISCONNECTED);
}

void ZEPHClientNetwork::update()
{
    if (!m_hostUp)
        return;
    zephPollEach(
        [this](ZEPHRawPacket* record)
        {
            // After a refusal the records still queued are the refused host's.
            if (m_server.getStatus() == NET_VERSION_MISMATCH)
            {
                zephPacketFree(record);
                return;
            }
            if (zephIsData(record) && m_helloSeen)
            {
                // The packet takes over the record, so it is not freed below; push releases it
                // itself when the queue is full.
                m_server.push(new ZEPHNetworkPacket(record));
                return;
            }
            if (zephIsData(record))
            {
                // A host of this version greets first: this one does not know the check.
                refuseHost(protocolversion::fromWord(1));
            }
            else if (record->id == ZEPH_MSG_VERSION)
            {
                handleHello(record);
            }
            else if (record->id == ZEPH_MSG_CONNECT)
            {
                LOG_DEBUG("connected to server");
                m_server.setStatus(NET_CONNECTED);
            }
            else if (record->id == ZEPH_MSG_DISCONNECT && record->data != 0)
            {
                // Only a refusal of the version carries a word.
                refuseHost(protocolversion::fromWord(record->data));
            }
            else if (record->id == ZEPH_MSG_DISCONNECT)
            {
                LOG_DEBUG("connection timed out");
                m_server.setStatus(NET_TIMEOUT);
            }
            // Every record not handed to a packet is freed here.
            zephPacketFree(record);
        });
    // A host that accepted this client learns at once that it left.
    if (m_server.getStatus() == NET_VERSION_MISMATCH)
        kill();
}

void ZEPHClientNetwork::handleHello(ZEPHRawPacket* record)
{
    // A second hello on the same connection is ignored.
    if (m_helloSeen)
        return;
    m_helloSeen = true;
    protocolversion::PeerVersion version;
    // The hello carries two ints, version then dictionary identity, in that order; it carries the
    // whole identity, hence the full mask.
    version.version = static_cast<uint32_t>(zephPacketReadInt(record));
    version.dictionary = static_cast<uint32_t>(zephPacketReadInt(record));
    version.dictionaryMask = 0xFFFFFFFFu;
    if (!protocolversion::matches(version))
        refuseHost(version);
}

void ZEPHClientNetwork::refuseHost(const protocolversion::PeerVersion& version)
{
    const protocolversion::PeerVersion own = protocolversion::own();
    LOG_WARNING("the host runs version %s; this is version %s: the game cannot be joined",
                protocolversion::describe(version, own).c_str(), protocolversion::describe(own, version).c_str());
    m_hostVersion = version;
    // Packets already queued came from the refused host, so they are released unread.
    m_server.clear();
    m_server.setStatus(NET_VERSION_MISMATCH);
}

void ZEPHClientNetwork::pushSlotMessage(NetworkPacket* data, int, int reliability)
{
    ZEPHRawPacket* raw = ZEPHNetworkPacket::prepareSend(data, reliability);
    if (raw != nullptr && m_hostUp)
        zephSendToServer(raw);
}

NetworkPacket* ZEPHClientNetwork::createPacket()
{
    // Each new packet carries the data version set through setVersion.
    return ZEPHNetworkPacket::create(m_version);
}

void ZEPHClientNetwork::deallocatePacket(NetworkPacket* packet)
{
    ZEPHNetworkPacket::release(packet);
}
