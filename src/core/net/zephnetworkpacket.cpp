/*
 * Wraps a raw packet buffer as a NetworkPacket in the game's wire layout. Outgoing packets start
 * their payload with marker 23 and a send time, and create adds the version. Received packets read
 * that prefix back, starting just after the 4-byte id that zephPacketFromDatagram already
 * consumed. Every value goes through the zephPacket big-endian helpers. Reads that find too few
 * bytes set a failed flag instead of stopping. The static create, release and prepareSend are how
 * the network makes, frees and sends these packets. One process-wide clock, replaceable through
 * setClock, stamps send times and measures delay.
 */
#include "zephnetworkpacket.h"

#include "logger.h"
#include "network.h"
#include "zephprotocol.h"

#include <cstring>
#include <ctime>
#include <utility>

namespace
{
// Empty until setClock installs one; while empty, now falls back to the system clock.
ZEPHNetworkPacket::Clock s_clock;

int now()
{
    if (s_clock)
        return s_clock();
    // Seconds since the epoch, truncated to 32 bits and reinterpreted as int, so the value fits
    // the 4-byte send-time field.
    return static_cast<int>(static_cast<uint32_t>(std::time(nullptr)));
}
} // namespace

ZEPHNetworkPacket::Clock ZEPHNetworkPacket::setClock(Clock clock)
{
    // Moving out first leaves s_clock empty for a moment; an empty argument therefore restores the
    // system clock.
    Clock previous = std::move(s_clock);
    s_clock = std::move(clock);
    return previous;
}

ZEPHNetworkPacket::ZEPHNetworkPacket() : m_raw(zephPacketCreate())
{
    // Payload so far: 1 marker byte plus 4 time bytes, position 5; the version follows through
    // create.
    m_sendTime = now();
    zephPacketWriteByte(m_raw, ZEPH_PACKET_MARKER);
    zephPacketWriteInt(m_raw, m_sendTime);
    zephPacketSetId(m_raw, ZEPH_MSG_DATA);
}

ZEPHNetworkPacket::ZEPHNetworkPacket(ZEPHRawPacket* raw) : m_raw(raw)
{
    // Without the marker, that byte is still consumed and the send time becomes the local time of
    // arrival.
    if (zephPacketReadByte(m_raw) == ZEPH_PACKET_MARKER)
        m_sendTime = zephPacketReadInt(m_raw);
    else
        m_sendTime = now();
    m_version = zephPacketReadInt(m_raw);
    m_data = m_raw->buffer;
    m_length = m_raw->size;
}

ZEPHNetworkPacket* ZEPHNetworkPacket::create(int version)
{
    // Calling order matters: the version must be the first int after the constructor's 5 bytes,
    // matching what the receiving constructor reads.
    ZEPHNetworkPacket* packet = new ZEPHNetworkPacket();
    packet->setVersion(version);
    packet->writeInt(version);
    return packet;
}

void ZEPHNetworkPacket::release(NetworkPacket* packet)
{
    if (packet == nullptr)
        return;
    ZEPHNetworkPacket* zeph = dynamic_cast<ZEPHNetworkPacket*>(packet);
    if (zeph != nullptr)
        zephPacketFree(zeph->getRawPacket());
    else
        LOG_ERROR("Tried to delete a NetworkPacket that is not a ZEPHNetworkPacket");
    // Runs for both kinds, so a packet of another kind is still deleted once.
    delete packet;
}

ZEPHRawPacket* ZEPHNetworkPacket::prepareSend(NetworkPacket* packet, int reliability)
{
    ZEPHNetworkPacket* zeph = dynamic_cast<ZEPHNetworkPacket*>(packet);
    if (zeph == nullptr)
    {
        LOG_ERROR("Tried to send a NetworkPacket that is not a ZEPHNetworkPacket");
        return nullptr;
    }
    int flags;
    switch (reliability)
    {
        // Unreliable packets are sent unsequenced; both reliable kinds map to the one reliable
        // flag.
        case NET_UNRELIABLE:
            flags = ZEPH_FLAG_UNSEQUENCED;
            break;
        case NET_RELIABLE:
        case NET_RELIABLE_ORDERED:
            flags = ZEPH_FLAG_RELIABLE;
            break;
        default:
            LOG_ERROR("invalid value for reliability");
            return nullptr;
    }
    zephPacketSetFlags(zeph->getRawPacket(), flags);
    return zeph->getRawPacket();
}

int ZEPHNetworkPacket::remaining() const
{
    // Can go negative because raw reads advance past the end; clamped so callers see 0.
    int left = m_raw->size - m_raw->position;
    return left > 0 ? left : 0;
}

void ZEPHNetworkPacket::checkAvailable(int count)
{
    // Only flags the packet; the read that follows still runs and returns the raw helper's
    // past-the-end result.
    if (remaining() < count)
        m_failed = true;
}

void ZEPHNetworkPacket::writeBool(bool b)
{
    zephPacketWriteByte(m_raw, b ? 1 : 0);
}

void ZEPHNetworkPacket::writeChar(char c)
{
    zephPacketWriteByte(m_raw, static_cast<unsigned char>(c));
}

void ZEPHNetworkPacket::writeShort(short s)
{
    zephPacketWriteShort(m_raw, s);
}

void ZEPHNetworkPacket::writeInt(int i)
{
    zephPacketWriteInt(m_raw, i);
}

void ZEPHNetworkPacket::writeFloat(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    // Sends the float's bit pattern as a big-endian int; zephPacketReadFloat reverses it.
    zephPacketWriteInt(m_raw, static_cast<int>(bits));
}

void ZEPHNetworkPacket::writeDouble(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    // Split into halves; zephPacketWriteDouble writes the high half first, giving 8 big-endian
    // bytes that zephPacketReadDouble rebuilds.
    zephPacketWriteDouble(m_raw, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

void ZEPHNetworkPacket::writeString(const std::string& s)
{
    // Length prefix then the bytes, with no terminator; an empty string costs 4 bytes.
    zephPacketWriteInt(m_raw, static_cast<int>(s.size()));
    zephPacketWriteBytes(m_raw, s.data(), static_cast<int>(s.size()));
}

void ZEPHNetworkPacket::writeBytes(const char* data, int count)
{
    zephPacketWriteBytes(m_raw, data, count);
}

void ZEPHNetworkPacket::readBool(bool& b)
{
    checkAvailable(1);
    b = (zephPacketReadByte(m_raw) & 0xFF) != 0;
}

void ZEPHNetworkPacket::readChar(char& c)
{
    checkAvailable(1);
    c = static_cast<char>(zephPacketReadByte(m_raw) & 0xFF);
}

void ZEPHNetworkPacket::readShort(short& s)
{
    checkAvailable(2);
    s = static_cast<short>(zephPacketReadShort(m_raw));
}

void ZEPHNetworkPacket::readInt(int& i)
{
    checkAvailable(4);
    i = zephPacketReadInt(m_raw);
}

void ZEPHNetworkPacket::readFloat(float& f)
{
    checkAvailable(4);
    f = zephPacketReadFloat(m_raw);
}

void ZEPHNetworkPacket::readDouble(double& d)
{
    checkAvailable(8);
    d = zephPacketReadDouble(m_raw);
}

void ZEPHNetworkPacket::readString(std::string& s)
{
    int length = 0;
    readInt(length);
    // A truncated length read gives -1, and a length beyond the bytes left is refused too; for
    // example 10 with 6 bytes left fails and leaves the position after the length.
    if (length < 0 || length > remaining())
    {
        m_failed = true;
        s.clear();
        return;
    }
    // Copies straight from the buffer at the cursor, then advances past the string.
    s.assign(reinterpret_cast<const char*>(m_raw->buffer + m_raw->position), length);
    m_raw->position += length;
}

void ZEPHNetworkPacket::readBytes(char* data, int count)
{
    checkAvailable(count);
    zephPacketReadBytes(m_raw, data, count);
}

int ZEPHNetworkPacket::readBits()
{
    // Bytes past the 13-byte received prefix: 4 id, 1 marker, 4 send time, 4 version.
    return m_raw->position - 13;
}

int ZEPHNetworkPacket::writeBits()
{
    // Bytes past the 9-byte outgoing prefix: marker, send time, version (the id is not in the
    // buffer).
    return m_raw->position - 9;
}

float ZEPHNetworkPacket::getDelay()
{
    // Both times are taken as unsigned 32-bit seconds; a send time in the future yields 0 rather
    // than a negative delay. Example: now 1000, sent 997, delay 3.0.
    long long delay = static_cast<long long>(static_cast<uint32_t>(now())) -
                      static_cast<long long>(static_cast<uint32_t>(m_sendTime));
    return delay > 0 ? static_cast<float>(delay) : 0.0f;
}
