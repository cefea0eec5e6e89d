#ifndef VELMORA_ZEPHPROTOCOL_H
#define VELMORA_ZEPHPROTOCOL_H

#include <cstdint>

struct _ENetPeer;

/// Message ids: 1 and 2 are made locally from transport events and never sent.
/// 3 is the hello a host sends a client it accepts, before anything else: its
/// protocol version and dictionary (protocolversion.h); builds before the version
/// check drop it. A received id of 100 or more (unsigned) counts as data.
enum ZEPHMessageId
{
    ZEPH_MSG_CONNECT = 1,
    ZEPH_MSG_DISCONNECT = 2,
    ZEPH_MSG_VERSION = 3,
    ZEPH_MSG_DATA = 100,
};

/// Transport flags used when sending.
enum ZEPHPacketFlags
{
    ZEPH_FLAG_RELIABLE = 1,
    ZEPH_FLAG_UNSEQUENCED = 2,
};

/// Largest datagram a host sends or accepts: a region snapshot with room to spare.
constexpr int ZEPH_MAX_PACKET_SIZE = 4 * 1024 * 1024;
/// Most data one peer may have waiting in the transport for reassembly or delivery.
constexpr int ZEPH_MAX_WAITING_DATA = 8 * 1024 * 1024;

/// A remote peer: the transport's handle, the connection id and the IPv4
/// address and port it had when the handle was copied. The handle names the
/// peer (several can share one address and port, behind one socket); it is only
/// used while the connection id still matches, because the transport reuses its
/// peer records for new connections.
struct ZEPHPeer
{
    _ENetPeer* handle = nullptr;
    uint32_t connectId = 0;
    uint32_t host = 0;
    uint16_t port = 0;
};

/// A growable byte buffer with big-endian reads and writes; also the record of
/// one received message.
struct ZEPHRawPacket
{
    int id = 0;
    int position = 0;
    /// While writing the capacity; for a received message its length.
    int size = 0;
    int flags = ZEPH_FLAG_RELIABLE;
    ZEPHPeer peer;
    /// Connect and disconnect records: the data word the peer sent with its request.
    uint32_t data = 0;
    unsigned char* buffer = nullptr;
    ZEPHRawPacket* next = nullptr;
};

// Host and connection. One host exists per process, client or server. Every host
// compresses its datagrams with a TransportCompressor; a peer must do the same.

/// Creates the client host (1 peer, 7200 B/s in, 1800 B/s out); bindHost null
/// leaves the local address to the system. 1 on success, else 0.
int zephInitClient(const char* bindHost = nullptr);
/// Creates the server host (32 peers) on the port; bindHost null means every
/// local address. Port 0 picks a free port (see zephGetPort). 1 on success, else 0.
int zephInitServer(int port, const char* bindHost = nullptr);
/// The port the host is bound to, 0 without a host.
int zephGetPort();
/// Starts connecting the client host to a host name or dotted IPv4 address, with the data word the
/// host sees in its connect record; 1 when started.
int zephConnect(const char* hostName, int port, uint32_t data);
/// Disconnects the server peer (client) or every peer (server), flushes that
/// request, destroys the host and frees the records still queued.
void zephShutdown();
int zephIsConnected();
/// Sends what was queued, then services the host without waiting until it has no event left;
/// returns how many records it queued. Connect and disconnect records carry the peer's data word;
/// a hello (id 3) is queued as it came, other ids below 100 are dropped as forged.
int zephPoll();
/// Sends what was queued for every peer now.
void zephFlush();
/// Oldest queued record, null when none; the caller frees it.
ZEPHRawPacket* zephNextPacket();
/// Polls, then hands each record it queued to handle(record) in arrival order;
/// handle owns the record.
template <typename Handle> void zephPollEach(Handle handle)
{
    int count = zephPoll();
    for (int i = 0; i < count; ++i)
        if (ZEPHRawPacket* record = zephNextPacket())
            handle(record);
}
/// Whether a record carries data: an id of 100 or more, compared unsigned (so -1 is data).
bool zephIsData(const ZEPHRawPacket* record);
/// Queues the packet's id and bytes up to its position for the server, with its flags, on channel 0.
/// Queued packets leave at the next zephPoll or zephFlush, packed into as few datagrams as fit: a
/// frame's packets share their datagrams.
void zephSendToServer(ZEPHRawPacket* packet);
void zephSendToPeer(ZEPHRawPacket* packet, const ZEPHPeer* peer);
/// Asks the peer to disconnect (server), with a data word its disconnect record shows; its
/// disconnect event follows.
void zephDisconnectPeer(const ZEPHPeer* peer, uint32_t data = 0);
/// Whether the transport still holds the connection open: false once either side asked to end it.
bool zephPeerConnected(const ZEPHPeer* peer);
void zephCopyPeer(ZEPHPeer* target, const ZEPHPeer* source);
/// True when both have the same IPv4 address and port.
/// True for records of one transport peer (the same handle).
bool zephPeersEqual(const ZEPHPeer* a, const ZEPHPeer* b);

// Raw packet buffer.
ZEPHRawPacket* zephPacketCreate();
void zephPacketInit(ZEPHRawPacket* packet);
void zephPacketReserve(ZEPHRawPacket* packet, int needed);
void zephPacketFree(ZEPHRawPacket* packet);
/// A received record from a whole datagram: id from its first 4 bytes (-1 when
/// shorter), position 4, flags reliable; the bytes are copied.
ZEPHRawPacket* zephPacketFromDatagram(const unsigned char* data, int length);
/// Bytes of the datagram that sends this packet: 4 for the id, then the bytes up to the position.
int zephPacketDatagramSize(const ZEPHRawPacket* packet);
/// Writes those bytes to out (zephPacketDatagramSize bytes).
void zephPacketToDatagram(const ZEPHRawPacket* packet, unsigned char* out);
int zephPacketGetPosition(const ZEPHRawPacket* packet);
int zephPacketGetId(const ZEPHRawPacket* packet);
void zephPacketSetId(ZEPHRawPacket* packet, int id);
void zephPacketSetFlags(ZEPHRawPacket* packet, int flags);
void zephPacketWriteByte(ZEPHRawPacket* packet, int value);
void zephPacketWriteShort(ZEPHRawPacket* packet, int value);
void zephPacketWriteInt(ZEPHRawPacket* packet, int value);
void zephPacketWriteDouble(ZEPHRawPacket* packet, uint32_t low, uint32_t high);
void zephPacketWriteBytes(ZEPHRawPacket* packet, const void* bytes, int count);
/// 0..255, or -1 at or past the end; advances by 1 either way.
int zephPacketReadByte(ZEPHRawPacket* packet);
/// 0..65535, or -1 when fewer than 2 bytes are left; advances by 2 either way.
int zephPacketReadShort(ZEPHRawPacket* packet);
/// The value, or -1 when fewer than 4 bytes are left; advances by 4 either way.
int zephPacketReadInt(ZEPHRawPacket* packet);
float zephPacketReadFloat(ZEPHRawPacket* packet);
double zephPacketReadDouble(ZEPHRawPacket* packet);
/// Copies only when count bytes are left; otherwise leaves the position.
void zephPacketReadBytes(ZEPHRawPacket* packet, void* target, int count);

#endif
