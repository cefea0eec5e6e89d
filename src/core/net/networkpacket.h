#ifndef VELMORA_NETWORKPACKET_H
#define VELMORA_NETWORKPACKET_H

#include "charconv.h"

/// Packet form of CharConv. Packets are created and released only by the Network.
class NetworkPacket : public CharConv
{
public:
    const unsigned char* getData() const { return m_data; }
    int getLength() const { return m_length; }

protected:
    /// The received datagram's bytes; null for an outgoing packet.
    const unsigned char* m_data = nullptr;
    int m_length = 0;
};

#endif
