/*
 * Implements the packet buffer: a malloc'd byte array with a capacity (size) and a single cursor
 * (position) used for both writing and reading. Writes grow the array through zephPacketReserve
 * and store integers big-endian, most significant byte first. Reads check the bytes left with
 * available. On a shortfall they return -1 and still move the cursor, except zephPacketReadBytes,
 * which copies nothing and stays put. A packet from zephPacketCreate is released with
 * zephPacketFree, which frees the array and then the struct.
 */
#include "zephprotocol.h"

#include <cstdlib>
#include <cstring>

ZEPHRawPacket* zephPacketCreate()
{
    ZEPHRawPacket* packet = new ZEPHRawPacket();
    zephPacketInit(packet);
    return packet;
}

void zephPacketInit(ZEPHRawPacket* packet)
{
    packet->buffer = static_cast<unsigned char*>(std::malloc(5));
    packet->size = 5;
    packet->position = 0;
    packet->id = 0;
    // New packets are sent reliable unless zephPacketSetFlags changes it.
    packet->flags = ZEPH_FLAG_RELIABLE;
    packet->next = nullptr;
}

void zephPacketReserve(ZEPHRawPacket* packet, int needed)
{
    if (packet->size >= needed)
        return;
    // Doubles the capacity until it reaches needed: capacity 5 with needed 21 goes 5, 10, 20, 40.
    // A capacity of 0 starts from 1. Only the old capacity's bytes are copied, and then the old
    // array is freed.
    int size = packet->size > 0 ? packet->size : 1;
    while (size < needed)
        size *= 2;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (packet->buffer != nullptr)
    {
        std::memcpy(buffer, packet->buffer, packet->size);
        std::free(packet->buffer);
    }
    packet->buffer = buffer;
    packet->size = size;
}

void zephPacketFree(ZEPHRawPacket* packet)
{
    // A null packet is ignored.
    if (packet == nullptr)
        return;
    std::free(packet->buffer);
    delete packet;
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
    zephPacketReserve(packet, packet->position + 1);
    packet->buffer[packet->position++] = static_cast<unsigned char>(value & 0xFF);
}

void zephPacketWriteShort(ZEPHRawPacket* packet, int value)
{
    zephPacketReserve(packet, packet->position + 2);
    // High byte first, keeping only the low 16 bits, so 0x1234 writes 0x12 and then 0x34.
    packet->buffer[packet->position++] = static_cast<unsigned char>((value >> 8) & 0xFF);
    packet->buffer[packet->position++] = static_cast<unsigned char>(value & 0xFF);
}

void zephPacketWriteInt(ZEPHRawPacket* packet, int value)
{
    // Converted to unsigned so the shifts are defined for negative values; -1 writes FF FF FF FF.
    uint32_t v = static_cast<uint32_t>(value);
    zephPacketReserve(packet, packet->position + 4);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v >> 24);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v >> 16);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v >> 8);
    packet->buffer[packet->position++] = static_cast<unsigned char>(v);
}

void zephPacketWriteDouble(ZEPHRawPacket* packet, uint32_t low, uint32_t high)
{
    // High word first, the order in which zephPacketReadDouble reads it back.
    zephPacketWriteInt(packet, static_cast<int>(high));
    zephPacketWriteInt(packet, static_cast<int>(low));
}

void zephPacketWriteBytes(ZEPHRawPacket* packet, const void* bytes, int count)
{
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
    // Compares position with size - count, so a negative position, or one too near the end, fails.
    // With size 10 and position 8, two bytes are available but four are not.
    return packet->position >= 0 && packet->position <= packet->size - count;
}
} // namespace

int zephPacketReadByte(ZEPHRawPacket* packet)
{
    int value = -1;
    if (available(packet, 1))
        value = packet->buffer[packet->position];
    // The cursor moves even on a shortfall, so later reads fail too and zephPacketGetPosition
    // shows how far the reader ran past the end.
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
    // All bits set, so a shortfall returns -1, the same result as four stored FF bytes.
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
    // Reinterprets the four bytes as a float. On a shortfall it gets the all-ones pattern, which
    // is a NaN.
    uint32_t bits = static_cast<uint32_t>(zephPacketReadInt(packet));
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

double zephPacketReadDouble(ZEPHRawPacket* packet)
{
    uint32_t high = static_cast<uint32_t>(zephPacketReadInt(packet));
    uint32_t low = static_cast<uint32_t>(zephPacketReadInt(packet));
    // The high word was read first, so it goes in the upper 32 bits.
    uint64_t bits = (uint64_t(high) << 32) | uint64_t(low);
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

void zephPacketReadBytes(ZEPHRawPacket* packet, void* target, int count)
{
    // Unlike the other reads, a shortfall leaves both target and position untouched.
    if (count <= 0 || !available(packet, count))
        return;
    std::memcpy(target, packet->buffer + packet->position, count);
    packet->position += count;
}
