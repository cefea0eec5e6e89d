#ifndef VELMORA_ZEPHNETWORKPACKET_H
#define VELMORA_ZEPHNETWORKPACKET_H

#include "networkpacket.h"

#include <functional>

struct ZEPHRawPacket;

/// Marker byte that opens the payload of every game packet.
constexpr int ZEPH_PACKET_MARKER = 23;

/// NetworkPacket over a raw packet buffer: big-endian values, strings as a
/// 32-bit length and the bytes. Payload prefix: marker 23, send time, version.
class ZEPHNetworkPacket : public NetworkPacket
{
public:
    /// Outgoing packet: marker and send time written, message id 100. The
    /// network writes the version next.
    ZEPHNetworkPacket();
    /// Received packet: the raw packet's position stands after the message id.
    explicit ZEPHNetworkPacket(ZEPHRawPacket* raw);

    /// The clock of send times and ages: whole seconds. The default is the system
    /// clock; another one (tests) until the next call, an empty one restores the
    /// default. Returns the clock that was set before.
    using Clock = std::function<int()>;
    static Clock setClock(Clock clock);

    /// Outgoing packet with the whole prefix written: marker, send time, version.
    static ZEPHNetworkPacket* create(int version);
    /// Frees the packet's raw record and deletes the packet; a packet of another
    /// kind is logged and only deleted.
    static void release(NetworkPacket* packet);
    /// The raw record of the packet with the transport flags for the
    /// reliability set, or null (logged) for a packet of another kind or an
    /// invalid reliability.
    static ZEPHRawPacket* prepareSend(NetworkPacket* packet, int reliability);

    void writeBool(bool b) override;
    void writeChar(char c) override;
    void writeShort(short s) override;
    void writeInt(int i) override;
    void writeFloat(float f) override;
    void writeDouble(double d) override;
    void writeString(const std::string& s) override;
    void writeBytes(const char* data, int count) override;

    void readBool(bool& b) override;
    void readChar(char& c) override;
    void readShort(short& s) override;
    void readInt(int& i) override;
    void readFloat(float& f) override;
    void readDouble(double& d) override;
    void readString(std::string& s) override;
    void readBytes(char* data, int count) override;

    int readBits() override;
    int writeBits() override;
    float getDelay() override;
    bool failed() const override { return m_failed; }
    void setFailed() override { m_failed = true; }
    int remaining() const override;

    /// The raw record; the packet does not free it (Network::deallocatePacket does).
    ZEPHRawPacket* getRawPacket() { return m_raw; }
    int getSendTime() const { return m_sendTime; }
    void setSendTime(int t) { m_sendTime = t; }

private:
    /// Marks the packet failed when fewer than count bytes are left.
    void checkAvailable(int count);

    ZEPHRawPacket* m_raw;
    int m_sendTime = 0;
    bool m_failed = false;
};

#endif
