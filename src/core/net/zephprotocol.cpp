/*
 * Runs the process's single ENet host and the byte records that travel over it. Each init call
 * first destroys any existing host. setUpHost then applies the size limits and the compressor.
 * zephPoll flushes outgoing data and turns ENet events into a FIFO of ZEPHRawPacket records, which
 * zephNextPacket hands out. Connect and disconnect events become locally made records. Received
 * datagrams become records whose id comes from their first four bytes. Sending writes a datagram
 * of a 4-byte big-endian id followed by the record's bytes up to its position. Callers keep copies
 * of peers, and liveHandle checks every copy against the current host before it is used.
 */
#include "zephprotocol.h"

#include "logger.h"
#include "transportcompressor.h"

#include <enet/enet.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Null between shutdown and init; every entry point checks it before touching ENet.
ENetHost* s_host = nullptr;
/// Client only: the peer that stands for the server.
ENetPeer* s_serverPeer = nullptr;
// Set by any connect event and cleared by any disconnect event, so it reflects the latest such
// event of the host.
int s_connected = 0;
// FIFO of received records linked through next; head and tail are both null when empty.
ZEPHRawPacket* s_queueHead = nullptr;
ZEPHRawPacket* s_queueTail = nullptr;

bool initialiseEnet()
{
    // ENet is initialised once per process, and its deinit is registered with atexit only on that
    // first success.
    static bool s_initialised = false;
    if (s_initialised)
        return true;
    if (enet_initialize() != 0)
    {
        LOG_ERROR("could not initialise ENet");
        return false;
    }
    std::atexit(enet_deinitialize);
    s_initialised = true;
    return true;
}

void freeQueue()
{
    // Popping through zephNextPacket keeps head and tail consistent while emptying.
    while (ZEPHRawPacket* record = zephNextPacket())
        zephPacketFree(record);
}

void destroyHost()
{
    if (s_host != nullptr)
    {
        // A client ends only its server peer; a server asks every peer record of the host.
        if (s_serverPeer != nullptr)
            enet_peer_disconnect(s_serverPeer, 0);
        else
            for (size_t i = 0; i < s_host->peerCount; ++i)
                enet_peer_disconnect(&s_host->peers[i], 0);
        // Sends the disconnect requests now, so peers need not wait for a timeout.
        enet_host_flush(s_host);
        // Destroying the host invalidates every ENetPeer, so the server peer and queued records
        // (whose peer copies point into it) are cleared right after.
        enet_host_destroy(s_host);
        s_host = nullptr;
    }
    s_serverPeer = nullptr;
    s_connected = 0;
    freeQueue();
}

bool setUpHost(ENetHost* host)
{
    // Null means enet_host_create failed; nothing is installed.
    if (host == nullptr)
        return false;
    host->maximumPacketSize = ZEPH_MAX_PACKET_SIZE;
    host->maximumWaitingData = ZEPH_MAX_WAITING_DATA;
    // Every peer runs this code, so all of them compress their datagrams the same way.
    if (!TransportCompressor::install(host))
    {
        LOG_ERROR("could not set up the transport's compression");
        // The host is destroyed here on failure, so s_host stays null and nothing leaks.
        enet_host_destroy(host);
        return false;
    }
    s_host = host;
    return true;
}

ZEPHPeer peerOf(ENetPeer* peer)
{
    ZEPHPeer result;
    result.handle = peer;
    // The connection id is copied so liveHandle can later tell whether the record still serves
    // this connection.
    result.connectId = peer->connectID;
    result.host = peer->address.host;
    result.port = peer->address.port;
    return result;
}

/// The handle while it still belongs to the connection the copy was made of.
ENetPeer* liveHandle(const ZEPHPeer* peer)
{
    if (peer == nullptr || peer->handle == nullptr || s_host == nullptr)
        return nullptr;
    ENetPeer* handle = peer->handle;
    // A handle of an earlier host is not followed.
    if (handle < s_host->peers || handle >= s_host->peers + s_host->peerCount)
        return nullptr;
    // A reused record gets a new connectID, so an old copy stops matching; a disconnected record
    // is refused as well.
    if (handle->state == ENET_PEER_STATE_DISCONNECTED || handle->connectID != peer->connectId)
        return nullptr;
    return handle;
}

void enqueue(ZEPHRawPacket* record)
{
    // Cleared because the record may come from anywhere; a stale next would splice foreign records
    // into the queue.
    record->next = nullptr;
    if (s_queueTail == nullptr)
        s_queueHead = record;
    else
        s_queueTail->next = record;
    s_queueTail = record;
}

ZEPHRawPacket* controlRecord(int id, ENetPeer* peer, uint32_t data)
{
    // Control records have no buffer (null, size 0), so any read on them fails and zephPacketFree
    // only deletes the record.
    ZEPHRawPacket* record = new ZEPHRawPacket();
    record->id = id;
    record->flags = ZEPH_FLAG_RELIABLE;
    record->peer = peerOf(peer);
    record->data = data;
    return record;
}

void send(ZEPHRawPacket* packet, ENetPeer* peer)
{
    // Example: an outgoing data packet with its 9-byte prefix and one int has position 13, giving
    // a 17-byte datagram.
    int size = zephPacketDatagramSize(packet);
    enet_uint32 flags = 0;
    if (packet->flags & ZEPH_FLAG_RELIABLE)
        flags |= ENET_PACKET_FLAG_RELIABLE;
    if (packet->flags & ZEPH_FLAG_UNSEQUENCED)
        flags |= ENET_PACKET_FLAG_UNSEQUENCED;
    // Allocated empty and filled by zephPacketToDatagram; the record itself stays with the caller.
    ENetPacket* datagram = enet_packet_create(nullptr, size, flags);
    if (datagram == nullptr)
        return;
    zephPacketToDatagram(packet, datagram->data);
    if (enet_peer_send(peer, 0, datagram) < 0)
    {
        if (size > ZEPH_MAX_PACKET_SIZE)
            LOG_ERROR("packet of %i bytes is larger than the limit of %i bytes, dropped", size, ZEPH_MAX_PACKET_SIZE);
        // ENet takes no reference when the send fails, so the datagram is destroyed here to avoid
        // leaking it.
        if (datagram->referenceCount == 0)
            enet_packet_destroy(datagram);
    }
    // The packet waits for the next poll or flush, which sends everything queued since in as few
    // datagrams as fit.
}

/// The local address to bind to: every address, or the given IPv4 address.
bool bindAddress(ENetAddress& address, int port, const char* bindHost)
{
    // Only a literal IPv4 address is accepted for bindHost; names are not resolved.
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(port);
    if (bindHost != nullptr && enet_address_set_host_ip(&address, bindHost) != 0)
    {
        LOG_ERROR("invalid bind address %s", bindHost);
        return false;
    }
    return true;
}
} // namespace

int zephInitClient(const char* bindHost)
{
    destroyHost();
    if (!initialiseEnet())
        return 0;
    ENetAddress address;
    if (!bindAddress(address, 0, bindHost))
        return 0;
    // A local address is passed only when bindHost is given; 0 channels lets ENet use its default,
    // and the last two numbers are the in and out bandwidth limits.
    return setUpHost(enet_host_create(bindHost != nullptr ? &address : nullptr, 1, 0, 7200, 1800)) ? 1 : 0;
}

int zephInitServer(int port, const char* bindHost)
{
    destroyHost();
    if (!initialiseEnet())
        return 0;
    ENetAddress address;
    if (!bindAddress(address, port, bindHost))
        return 0;
    // 32 peers; 0 for channels and bandwidth means ENet's defaults and no limits.
    if (!setUpHost(enet_host_create(&address, 32, 0, 0, 0)))
    {
        LOG_ERROR("could not create the server host on port %i", port);
        return 0;
    }
    return 1;
}

int zephGetPort()
{
    return s_host != nullptr ? s_host->address.port : 0;
}

int zephConnect(const char* hostName, int port, uint32_t data)
{
    if (s_host == nullptr || hostName == nullptr)
        return 0;
    ENetAddress address;
    if (enet_address_set_host(&address, hostName) != 0)
        return 0;
    // The port is set after resolving, because enet_address_set_host fills only the host part.
    address.port = static_cast<enet_uint16>(port);
    ENetPeer* peer = enet_host_connect(s_host, &address, 0, data);
    if (peer == nullptr)
        return 0;
    // Recorded at once, but zephSendToServer still drops packets until the connect event sets
    // s_connected.
    s_serverPeer = peer;
    return 1;
}

void zephShutdown()
{
    destroyHost();
}

int zephIsConnected()
{
    return s_connected;
}

void zephFlush()
{
    if (s_host != nullptr)
        enet_host_flush(s_host);
}

int zephPoll()
{
    if (s_host == nullptr)
        return 0;
    // What was queued since the last poll leaves first.
    enet_host_flush(s_host);
    int queued = 0;
    ENetEvent event;
    // A timeout of 0 never blocks; each positive return delivers one event.
    while (enet_host_service(s_host, &event, 0) > 0)
    {
        switch (event.type)
        {
            case ENET_EVENT_TYPE_CONNECT:
                s_connected = 1;
                enqueue(controlRecord(ZEPH_MSG_CONNECT, event.peer, event.data));
                ++queued;
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                s_connected = 0;
                enqueue(controlRecord(ZEPH_MSG_DISCONNECT, event.peer, event.data));
                ++queued;
                break;
            case ENET_EVENT_TYPE_RECEIVE:
            {
                ZEPHRawPacket* record =
                    zephPacketFromDatagram(event.packet->data, static_cast<int>(event.packet->dataLength));
                // The bytes were copied into the record, so the ENet packet can go now.
                enet_packet_destroy(event.packet);
                // Ids below 100 but the hello are never sent: a datagram that carries one
                // is forged and must not pass for a connect or disconnect.
                if (!zephIsData(record) && record->id != ZEPH_MSG_VERSION)
                {
                    LOG_DEBUG("unknown id: %i", record->id);
                    zephPacketFree(record);
                    break;
                }
                record->peer = peerOf(event.peer);
                enqueue(record);
                ++queued;
                break;
            }
            default:
                break;
        }
    }
    // Counts only records added by this call, which zephPollEach relies on to take exactly those.
    return queued;
}

ZEPHRawPacket* zephNextPacket()
{
    ZEPHRawPacket* record = s_queueHead;
    if (record == nullptr)
        return nullptr;
    s_queueHead = record->next;
    // Emptying the queue resets the tail too, so the next enqueue starts a fresh list.
    if (s_queueHead == nullptr)
        s_queueTail = nullptr;
    record->next = nullptr;
    return record;
}

bool zephIsData(const ZEPHRawPacket* record)
{
    // Compared unsigned: an id of -1 from a short datagram becomes 0xFFFFFFFF and counts as data.
    return static_cast<uint32_t>(record->id) >= ZEPH_MSG_DATA;
}

void zephSendToServer(ZEPHRawPacket* packet)
{
    // Requires the connect event to have arrived; earlier calls return silently.
    if (packet == nullptr || !s_connected || s_serverPeer == nullptr || s_host == nullptr)
        return;
    send(packet, s_serverPeer);
}

void zephSendToPeer(ZEPHRawPacket* packet, const ZEPHPeer* peer)
{
    // A copy whose connection ended or whose host was replaced is dropped without sending.
    ENetPeer* handle = liveHandle(peer);
    if (packet == nullptr || handle == nullptr)
        return;
    send(packet, handle);
}

void zephDisconnectPeer(const ZEPHPeer* peer, uint32_t data)
{
    ENetPeer* handle = liveHandle(peer);
    if (handle == nullptr)
        return;
    enet_peer_disconnect(handle, data);
    // Flushed so the request leaves now instead of at the next poll.
    enet_host_flush(s_host);
}

bool zephPeerConnected(const ZEPHPeer* peer)
{
    ENetPeer* handle = liveHandle(peer);
    // Only the fully connected state counts; a peer already asked to disconnect reports false.
    return handle != nullptr && handle->state == ENET_PEER_STATE_CONNECTED;
}

void zephCopyPeer(ZEPHPeer* target, const ZEPHPeer* source)
{
    *target = *source;
}

bool zephPeersEqual(const ZEPHPeer* a, const ZEPHPeer* b)
{
    // The transport reports a peer's disconnect after resetting its connection id, and
    // reuses a record only after that report: the handle alone names the peer.
    return a->handle == b->handle;
}

ZEPHRawPacket* zephPacketCreate()
{
    ZEPHRawPacket* packet = new ZEPHRawPacket();
    zephPacketInit(packet);
    return packet;
}

void zephPacketInit(ZEPHRawPacket* packet)
{
    // A 5-byte start buffer; position 0 and id 0 until the caller sets them.
    packet->buffer = static_cast<unsigned char*>(std::malloc(5));
    packet->size = 5;
    packet->position = 0;
    packet->id = 0;
    packet->flags = ZEPH_FLAG_RELIABLE;
    packet->next = nullptr;
}

void zephPacketReserve(ZEPHRawPacket* packet, int needed)
{
    if (packet->size >= needed)
        return;
    // Doubles from the current capacity. Example: capacity 5, needed 12, grows 5 to 10 to 20. Past
    // INT_MAX/2 it jumps straight to needed so the size never overflows.
    int size = packet->size > 0 ? packet->size : 1;
    while (size < needed)
        size = size > INT_MAX / 2 ? needed : size * 2;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (packet->buffer != nullptr)
    {
        // Copies the whole old capacity, not just the written bytes.
        std::memcpy(buffer, packet->buffer, packet->size);
        std::free(packet->buffer);
    }
    packet->buffer = buffer;
    packet->size = size;
}

void zephPacketFree(ZEPHRawPacket* packet)
{
    if (packet == nullptr)
        return;
    std::free(packet->buffer);
    delete packet;
}

ZEPHRawPacket* zephPacketFromDatagram(const unsigned char* data, int length)
{
    ZEPHRawPacket* record = new ZEPHRawPacket();
    record->size = length > 0 ? length : 0;
    // At least one byte is allocated so an empty datagram still gets a real buffer.
    record->buffer = static_cast<unsigned char*>(std::malloc(record->size > 0 ? record->size : 1));
    if (record->size > 0)
        std::memcpy(record->buffer, data, record->size);
    record->flags = ZEPH_FLAG_RELIABLE;
    // Reads from position 0. A datagram shorter than 4 bytes yields id -1 and leaves every later
    // read failing.
    record->id = zephPacketReadInt(record);
    // Set explicitly so the cursor is 4 even when the id read failed.
    record->position = 4;
    return record;
}

int zephPacketDatagramSize(const ZEPHRawPacket* packet)
{
    return packet->position + 4;
}

void zephPacketToDatagram(const ZEPHRawPacket* packet, unsigned char* out)
{
    uint32_t id = static_cast<uint32_t>(packet->id);
    out[0] = static_cast<unsigned char>(id >> 24);
    out[1] = static_cast<unsigned char>(id >> 16);
    out[2] = static_cast<unsigned char>(id >> 8);
    out[3] = static_cast<unsigned char>(id);
    // The id leads in big-endian order; zephPacketFromDatagram reads it back the same way.
    if (packet->position > 0)
        std::memcpy(out + 4, packet->buffer, packet->position);
}

int zephPacketGetPosition(const ZEPHRawPacket* packet)
{
    return packet->position;
}

int zephPacketGetId(const ZEPHRawPacket* packet)
{
    return packet->id;
}

void zephPacketSetId(ZEPHRawPacket* packet, int id)
{
    packet->id = id;
}

void zephPacketSetFlags(ZEPHRawPacket* packet, int flags)
{
    packet->flags = flags;
}

void zephPacketWriteByte(ZEPHRawPacket* packet, int value)
{
    // Writes grow the buffer on demand; size is the capacity and position the write cursor.
    zephPacketReserve(packet, packet->position + 1);
    packet->buffer[packet->position++] = static_cast<unsigned char>(value & 0xFF);
}

void zephPacketWriteShort(ZEPHRawPacket* packet, int value)
{
    zephPacketReserve(packet, packet->position + 2);
    packet->buffer[packet->position++] = static_cast<unsigned char>((value >> 8) & 0xFF);
    packet->buffer[packet->position++] = static_cast<unsigned char>(value & 0xFF);
}

void zephPacketWriteInt(ZEPHRawPacket* packet, int value)
{
    uint32_t v = static_cast<uint32_t>(value);
    zephPacketReserve(packet, packet->position + 4);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v >> 24);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v >> 16);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v >> 8);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v);
}

void zephPacketWriteDouble(ZEPHRawPacket* packet, uint32_t low, uint32_t high)
{
    // High half first, so the 8 bytes are big-endian as a whole.
    zephPacketWriteInt(packet, static_cast<int>(high));
    zephPacketWriteInt(packet, static_cast<int>(low));
}

void zephPacketWriteBytes(ZEPHRawPacket* packet, const void* bytes, int count)
{
    // A zero or negative count writes nothing and leaves the position.
    if (count <= 0)
        return;
    zephPacketReserve(packet, packet->position + count);
    std::memcpy(packet->buffer + packet->position, bytes, count);
    packet->position += count;
}

namespace
{
bool available(const ZEPHRawPacket* packet, int count)
{
    // Written as size - count so position + count cannot overflow; a negative position also fails.
    return packet->position >= 0 && packet->position <= packet->size - count;
}
} // namespace

int zephPacketReadByte(ZEPHRawPacket* packet)
{
    int value = -1;
    if (available(packet, 1))
        value = packet->buffer[packet->position];
    // Advancing even on failure keeps position at or beyond size, so every later read fails too.
    packet->position += 1;
    return value;
}

int zephPacketReadShort(ZEPHRawPacket* packet)
{
    int value = -1;
    if (available(packet, 2))
    {
        const unsigned char* p = packet->buffer + packet->position;
        value = (p[0] << 8) | p[1];
    }
    packet->position += 2;
    return value;
}

int zephPacketReadInt(ZEPHRawPacket* packet)
{
    uint32_t value = 0xFFFFFFFFu;
    if (available(packet, 4))
    {
        const unsigned char* p = packet->buffer + packet->position;
        value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    packet->position += 4;
    return static_cast<int>(value);
}

float zephPacketReadFloat(ZEPHRawPacket* packet)
{
    uint32_t bits = static_cast<uint32_t>(zephPacketReadInt(packet));
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

double zephPacketReadDouble(ZEPHRawPacket* packet)
{
    // Reads the high half first, matching zephPacketWriteDouble.
    uint32_t high = static_cast<uint32_t>(zephPacketReadInt(packet));
    uint32_t low = static_cast<uint32_t>(zephPacketReadInt(packet));
    uint64_t bits = (uint64_t(high) << 32) | uint64_t(low);
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

void zephPacketReadBytes(ZEPHRawPacket* packet, void* target, int count)
{
    // On failure neither the target nor the position changes, unlike the single-value reads.
    if (count <= 0 || !available(packet, count))
        return;
    std::memcpy(target, packet->buffer + packet->position, count);
    packet->position += count;
}
