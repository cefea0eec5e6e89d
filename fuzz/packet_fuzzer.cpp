// Feeds arbitrary datagrams to the packet reader: the prefix and the records a
// command packet holds, then the values of every kind in an order the data
// itself chooses, until the packet is used up.

#include "clientcommand.h"
#include "packetheader.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Aborts the process, which the fuzzer reports as a crash together with the input that caused it.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the packet one value at a time, with each input byte choosing the kind of value. With 10
// bytes the loop runs at most 48 steps (4 × 10 + 8), so it ends even when reads keep failing.
void readValues(ZEPHNetworkPacket& packet, const uint8_t* data, size_t size)
{
    const int length = static_cast<int>(size);
    for (int step = 0; step < 4 * length + 8; ++step)
    {
        int before = packet.remaining();
        // Whatever was read before, the bytes left must stay between 0 and the datagram's size.
        check(before >= 0 && before <= length);
        // With empty data, step % 9 goes through every kind in turn.
        switch (size > 0 ? data[step % size] % 9 : step % 9)
        {
            case 0:
            {
                bool b;
                packet.readBool(b);
                break;
            }
            case 1:
            {
                char c;
                packet.readChar(c);
                break;
            }
            case 2:
            {
                short s;
                packet.readShort(s);
                break;
            }
            case 3:
            {
                int i;
                packet.readInt(i);
                break;
            }
            case 4:
            {
                float f;
                packet.readFloat(f);
                break;
            }
            case 5:
            {
                double d;
                packet.readDouble(d);
                break;
            }
            case 6:
            {
                std::string s;
                packet.readString(s);
                // Never more than the packet carries.
                check(static_cast<int>(s.size()) <= before);
                break;
            }
            case 7:
            {
                char bytes[16];
                // Reads 1 to 16 bytes, so the read never exceeds the buffer; for example, step 15
                // reads 16 bytes.
                packet.readBytes(bytes, 1 + step % 16);
                break;
            }
            default:
                packet.readBits();
                packet.getDelay();
                break;
        }
        // Stops only when nothing is left and a read has failed; a failed read with bytes still
        // left goes on.
        if (packet.remaining() == 0 && packet.failed())
            return;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    ZEPHRawPacket* raw = zephPacketFromDatagram(data, static_cast<int>(size));
    {
        ZEPHNetworkPacket packet(raw);
        // The wrapper must see exactly the datagram's bytes.
        check(packet.getLength() == static_cast<int>(size));
        PacketHeader header;
        ClientCommand command;
        // The command is read only after the header reads; if either read fails, the packet must
        // be marked failed.
        bool complete = header.fromString(&packet) && command.fromString(&packet);
        check(complete || packet.failed());
        check(static_cast<int>(command.m_action.size()) <= packet.getLength());
    }
    zephPacketFree(raw);
    // A fresh packet from the same bytes, so readValues starts at the prefix again.
    raw = zephPacketFromDatagram(data, static_cast<int>(size));
    {
        ZEPHNetworkPacket packet(raw);
        readValues(packet, data, size);
    }
    zephPacketFree(raw);
    return 0;
}
