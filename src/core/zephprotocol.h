#ifndef VELMORA_ZEPHPROTOCOL_H
#define VELMORA_ZEPHPROTOCOL_H

#include <cstdint>

struct _ENetPeer;

/// Message ids: 1 and 2 are made locally from transport events and never sent.
enum ZEPHMessageId
{
    ZEPH_MSG_CONNECT = 1,
    ZEPH_MSG_DISCONNECT = 2,
    ZEPH_MSG_DATA = 100,
};

/// Transport flags used when sending.
enum ZEPHPacketFlags
{
    ZEPH_FLAG_RELIABLE = 1,
    ZEPH_FLAG_UNSEQUENCED = 2,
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
    _ENetPeer* peer = nullptr;
    unsigned char* buffer = nullptr;
    ZEPHRawPacket* next = nullptr;
};

// Raw packet buffer.
ZEPHRawPacket* zephPacketCreate();
void zephPacketInit(ZEPHRawPacket* packet);
void zephPacketReserve(ZEPHRawPacket* packet, int needed);
void zephPacketFree(ZEPHRawPacket* packet);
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
