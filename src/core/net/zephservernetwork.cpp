/*
 * Server side of the network, built on the zeph protocol functions. init creates the host, and
 * update polls it and dispatches each record. Each accepted peer gets a ZEPHNetworkSlot, which
 * ties that peer to an index in m_slots. A connect record must match this build's protocol version
 * and find a free slot; only then is the hello sent and the slot created. Data records are wrapped
 * in ZEPHNetworkPacket and pushed to their slot while that slot is connected, and a disconnect
 * record deletes the slot. Outgoing packets go through ZEPHNetworkPacket::prepareSend to the
 * slot's peer.
 */
#include "zephservernetwork.h"

#include "logger.h"
#include "protocolversion.h"
#include "zephnetworkpacket.h"

#include <chrono>

namespace
{
/// Milliseconds of the steady clock, the time of the refusals' log throttle.
double steadyMilliseconds()
{
    // A steady clock, so changes to the wall clock do not disturb the throttle's timing.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The hello to an accepted client: this host's version and dictionary.
void sendHello(const ZEPHPeer& peer)
{
    const protocolversion::PeerVersion own = protocolversion::own();
    // The hello has no marker or send-time prefix: just id 3, then version and dictionary as two
    // ints.
    ZEPHRawPacket* hello = zephPacketCreate();
    zephPacketSetId(hello, ZEPH_MSG_VERSION);
    zephPacketWriteInt(hello, static_cast<int>(own.version));
    zephPacketWriteInt(hello, static_cast<int>(own.dictionary));
    zephSendToPeer(hello, &peer);
    // Safe to free at once, because sending copies the bytes into the datagram.
    zephPacketFree(hello);
}
} // namespace

ZEPHServerNetwork::ZEPHServerNetwork(int slotCount, const std::string& bindHost)
    : ServerNetwork(slotCount), m_bindHost(bindHost)
{
}

ZEPHServerNetwork::~ZEPHServerNetwork()
{
    // Qualified so the call does not go through virtual dispatch during destruction.
    ZEPHServerNetwork::kill();
}

int ZEPHServerNetwork::init(int port)
{
    // An empty bind host means every local address. Returns 0 on success, -1 on failure.
    m_hostUp = zephInitServer(port, m_bindHost.empty() ? nullptr : m_bindHost.c_str()) != 0;
    return m_hostUp ? 0 : -1;
}

int ZEPHServerNetwork::getPort() const
{
    return m_hostUp ? zephGetPort() : 0;
}

void ZEPHServerNetwork::kill()
{
    // zephShutdown runs only for a host this object started.
    if (m_hostUp)
        zephShutdown();
    m_hostUp = false;
    ServerNetwork::kill();
}

int ZEPHServerNetwork::findSlot(const ZEPHPeer& peer) const
{
    for (int i = 0; i < m_slotCount; ++i)
    {
        // A linear scan; slots match by peer handle through zephPeersEqual.
        const ZEPHNetworkSlot* slot = static_cast<const ZEPHNetworkSlot*>(m_slots[i].get());
        if (slot != nullptr && zephPeersEqual(&slot->getPeer(), &peer))
            return i;
    }
    return NO_SLOT;
}

void ZEPHServerNetwork::update()
{
    if (!m_hostUp)
        return;
    // Each record is freed here, except data records, whose ownership passes to handleData.
    zephPollEach(
        [this](ZEPHRawPacket* record)
        {
            if (zephIsData(record))
            {
                handleData(record);
                return;
            }
            // A client's hello means nothing here; zephPoll drops forged ids with "unknown id".
            if (record->id == ZEPH_MSG_CONNECT)
                handleConnect(*record);
            else if (record->id == ZEPH_MSG_DISCONNECT)
                handleDisconnect(record->peer);
            zephPacketFree(record);
        });
}

void ZEPHServerNetwork::handleData(ZEPHRawPacket* record)
{
    // Two no-slot cases are told apart by whether the transport still holds the connection.
    int slot = findSlot(record->peer);
    if (slot == NO_SLOT && !zephPeerConnected(&record->peer))
    {
        // Sent before it learnt that it was refused or kicked.
        LOG_DEBUG("data of a closed connection dropped");
        zephPacketFree(record);
        return;
    }
    if (slot == NO_SLOT)
    {
        LOG_ERROR("Received message from unknown sender");
        zephPacketFree(record);
        return;
    }
    // A slot the World has given up (for example a refused savegame) gets nothing more.
    if (m_slots[slot]->getStatus() != NET_CONNECTED)
    {
        LOG_DEBUG("data for slot %i with status %i dropped", slot, m_slots[slot]->getStatus());
        zephPacketFree(record);
        return;
    }
    // The record's position stands at 4, so the packet constructor reads the marker next; the slot
    // owns the packet from here on.
    m_slots[slot]->push(new ZEPHNetworkPacket(record));
}

void ZEPHServerNetwork::handleConnect(const ZEPHRawPacket& record)
{
    const ZEPHPeer& peer = record.peer;
    // The client's version travels in the data word of its connect request.
    const protocolversion::PeerVersion version = protocolversion::fromWord(record.data);
    if (!protocolversion::matches(version))
    {
        const protocolversion::PeerVersion own = protocolversion::own();
        {
            // The scope throttles the warning so a flood of refused clients does not flood the
            // log.
            logging::ThrottleScope throttle(m_refusalLog, steadyMilliseconds(), "refused connections");
            LOG_WARNING("a client of version %s was refused: this host runs version %s",
                        protocolversion::describe(version, own).c_str(),
                        protocolversion::describe(own, version).c_str());
        }
        // The refusal carries this host's version word so the client can show it.
        zephDisconnectPeer(&peer, protocolversion::toWord(own));
        return;
    }
    int slot = freeSlot();
    // A negative result from freeSlot means every slot is taken.
    if (slot < 0)
    {
        // Refused rather than left connected: it would hold a transport peer for
        // ever while believing it is served.
        LOG_DEBUG("no free slot, connection refused");
        zephDisconnectPeer(&peer);
        return;
    }
    // Before anything the World sends: the client learns that this host speaks its version.
    sendHello(peer);
    // Created only after the hello was queued, so the hello leaves before anything the World sends
    // to this slot.
    m_slots[slot] = std::make_unique<ZEPHNetworkSlot>(this, peer);
    m_newLogins.push_back(slot);
    LOG_DEBUG("connection accepted for slot %i", slot);
}

void ZEPHServerNetwork::handleDisconnect(const ZEPHPeer& peer)
{
    // An unknown peer (refused, or already removed) is ignored.
    int slot = findSlot(peer);
    if (slot < 0)
        return;
    LOG_DEBUG("slot %i disconnected", slot);
    deleteSlot(slot);
}

void ZEPHServerNetwork::pushSlotMessage(NetworkPacket* data, int slot, int reliability)
{
    // An unconnected or missing slot drops the message; the packet is not freed here and stays
    // with the caller.
    NetworkSlot* target = connectedSlot(slot);
    if (target == nullptr)
        return;
    ZEPHRawPacket* raw = ZEPHNetworkPacket::prepareSend(data, reliability);
    if (raw != nullptr)
        zephSendToPeer(raw, &static_cast<ZEPHNetworkSlot*>(target)->getPeer());
}

NetworkPacket* ZEPHServerNetwork::createPacket()
{
    // Every packet starts with this network's version after its marker and send time.
    return ZEPHNetworkPacket::create(m_version);
}

void ZEPHServerNetwork::deallocatePacket(NetworkPacket* packet)
{
    ZEPHNetworkPacket::release(packet);
}

void ZEPHServerNetwork::kickSlot(int slot)
{
    NetworkSlot* target = connectedSlot(slot);
    if (target == nullptr)
        return;
    // The transport disconnect is requested before the base class updates the slot.
    zephDisconnectPeer(&static_cast<ZEPHNetworkSlot*>(target)->getPeer());
    ServerNetwork::kickSlot(slot);
}
