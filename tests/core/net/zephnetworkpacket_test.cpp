/*
 * Checks the game's packet wrapper against datagrams built by hand. An outgoing packet is created
 * the way the network creates it, written to, then turned into bytes with datagramOf. An incoming
 * one is parsed from bytes by receive(), so each test can compare exact bytes in both directions.
 * Every datagram begins with a 13-byte prefix: a 4-byte id, a marker byte, the send time and the
 * data version. Send times and delays come from whichever packet clock was set last;
 * FixedPacketClock sets one for its scope, and the earlier clock comes back after it.
 */
#include "clientcommand.h"
#include "fixedpacketclock.h"
#include "nettest.h"
#include "packetheader.h"
#include "packettestutil.h"
#include "zephnetworkpacket.h"
#include "zephprotocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <vector>

using namespace nettest;

namespace
{
using Bytes = std::vector<unsigned char>;

/// An outgoing packet made as the network makes it; released at the end.
struct Outgoing
{
    // Creating with DATA_VERSION writes the prefix at once: writeBits is still 0 afterwards, yet
    // the datagram is already 13 bytes.
    Outgoing() : p(ZEPHNetworkPacket::create(DATA_VERSION)) {}
    ~Outgoing() { ZEPHNetworkPacket::release(p); }
    ZEPHRawPacket* raw() const { return p->getRawPacket(); }
    ZEPHNetworkPacket* p;
};

// Parses a whole datagram through receive(); reads begin at the body, after the prefix, and the
// packet is released with the wrapper.
struct Incoming
{
    explicit Incoming(const Bytes& datagram) : p(receive(datagram)) {}
    ~Incoming() { ZEPHNetworkPacket::release(p); }
    ZEPHNetworkPacket* p;
};

/// id 100, marker 23, the send time, version 20, then the body.
Bytes datagram(uint32_t sendTime, const Bytes& body, int marker = 23)
{
    // Bytes 0..3 hold id 100 big-endian and byte 4 holds the marker. The send time and the version
    // follow, most significant byte first, so a send time of 0x01020304 gives bytes 5..8 as 1, 2,
    // 3, 4.
    Bytes d{0, 0, 0, 100, static_cast<unsigned char>(marker)};
    for (uint32_t v : {sendTime, uint32_t(DATA_VERSION)})
        for (int shift = 24; shift >= 0; shift -= 8)
            d.push_back(static_cast<unsigned char>(v >> shift));
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

uint32_t now()
{
    // Narrowed to the 32 bits the prefix holds, so it compares directly with a decoded send time.
    return static_cast<uint32_t>(packettest::NOW);
}
} // namespace

TEST(ZephNetworkPacketTest, ValuesAreWrittenBigEndian)
{
    struct Case
    {
        const char* name;
        std::function<void(CharConv&)> write;
        Bytes bytes;
    };
    // packetBody returns only the bytes after the prefix. A string is a 4-byte length followed by
    // its bytes, so the empty string is four zeros, and writeNewline adds nothing at all.
    const std::vector<Case> cases = {
        {"int 1", [](CharConv& c) { c.writeInt(1); }, {0x00, 0x00, 0x00, 0x01}},
        {"short -2", [](CharConv& c) { c.writeShort(-2); }, {0xFF, 0xFE}},
        {"float 1.0", [](CharConv& c) { c.writeFloat(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
        {"double 1.0", [](CharConv& c) { c.writeDouble(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"string abc", [](CharConv& c) { c.writeString("abc"); }, {0, 0, 0, 3, 'a', 'b', 'c'}},
        {"empty string", [](CharConv& c) { c.writeString(""); }, {0, 0, 0, 0}},
        {"bool, char", [](CharConv& c) { c.writeBool(true), c.writeChar(-1); }, {0x01, 0xFF}},
        {"newline", [](CharConv& c) { c.writeNewline(); }, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, packetBody(c.write)) << c.name;
}

TEST(ZephNetworkPacketTest, PrefixCarriesMarkerSendTimeAndVersion)
{
    Outgoing out;
    // writeBits counts body bytes only, so the prefix never shows in it.
    EXPECT_EQ(0, out.p->writeBits());
    EXPECT_EQ(DATA_VERSION, out.p->getVersion());
    Bytes d = datagramOf(out.raw());
    ASSERT_EQ(13u, d.size());
    // The send time is decoded from bytes 5..8 first, so the whole prefix can be compared with
    // datagram() before the time itself is checked against the clock.
    uint32_t sendTime = uint32_t(d[5]) << 24 | uint32_t(d[6]) << 16 | uint32_t(d[7]) << 8 | d[8];
    EXPECT_EQ(datagram(sendTime, {}), d);
    EXPECT_EQ(now(), sendTime);
    EXPECT_EQ(static_cast<int>(sendTime), out.p->getSendTime());

    out.p->writeInt(5);
    EXPECT_EQ(4, out.p->writeBits());

    Incoming in(datagramOf(out.raw()));
    EXPECT_EQ(0, in.p->readBits());
    EXPECT_EQ(DATA_VERSION, in.p->getVersion());
    // getLength counts the whole datagram: 13 prefix bytes plus the 4-byte int make 17. getData
    // starts at the id, whose bytes 0 and 3 are 0 and 100.
    EXPECT_EQ(17, in.p->getLength());
    EXPECT_EQ(0, in.p->getData()[0]);
    EXPECT_EQ(100, in.p->getData()[3]);
}

TEST(ZephNetworkPacketTest, EveryValueReadsBack)
{
    Outgoing out;
    out.p->writeBool(true);
    out.p->writeChar(-128);
    out.p->writeShort(-32768);
    out.p->writeInt(-123456789);
    out.p->writeFloat(-0.15625f);
    out.p->writeDouble(0.1);
    out.p->writeDouble(-1e300);
    // The embedded NUL is kept because the length is written first rather than found by scanning.
    out.p->writeString(std::string("a\0 b", 4));
    out.p->writeBytes("\x01\x02", 2);

    Incoming in(datagramOf(out.raw()));
    bool b = false;
    char c = 0;
    short s = 0;
    int i = 0;
    float f = 0;
    double d1 = 0, d2 = 0;
    std::string str;
    char raw[2] = {};
    in.p->readBool(b);
    in.p->readChar(c);
    in.p->readShort(s);
    in.p->readInt(i);
    in.p->readFloat(f);
    in.p->readDouble(d1);
    in.p->readDouble(d2);
    in.p->readString(str);
    in.p->readBytes(raw, 2);
    EXPECT_TRUE(b);
    EXPECT_EQ(-128, c);
    EXPECT_EQ(-32768, s);
    EXPECT_EQ(-123456789, i);
    EXPECT_EQ(-0.15625f, f);
    EXPECT_EQ(0.1, d1);
    EXPECT_EQ(-1e300, d2);
    EXPECT_EQ(std::string("a\0 b", 4), str);
    EXPECT_EQ(2, raw[1]);
    // Reading exactly what was written leaves nothing failed and nothing over, and both counters
    // agree.
    EXPECT_FALSE(in.p->failed());
    EXPECT_EQ(0, in.p->remaining());
    EXPECT_EQ(out.p->writeBits(), in.p->readBits());
}

TEST(ZephNetworkPacketTest, ShortOrHostileBodiesReadEndOfDataValues)
{
    {
        // An int with 2 bytes left, then a string.
        Incoming in(datagram(now(), {0x12, 0x34}));
        int i = 0;
        std::string s = "old";
        // With 2 bytes left, readInt gives -1 yet still adds 4 to readBits. The string read after
        // it therefore finds no length, comes out empty and marks the packet failed.
        in.p->readInt(i);
        EXPECT_EQ(-1, i);
        EXPECT_EQ(4, in.p->readBits());
        in.p->readString(s);
        EXPECT_EQ("", s);
        EXPECT_TRUE(in.p->failed());
    }
    struct Case
    {
        const char* name;
        Bytes body;
    };
    // Each body is a length that cannot be met, followed by 'a': a negative length, 2 with only 1
    // byte behind it, or one near the largest int.
    for (const Case& c : {Case{"negative length", {0xFF, 0xFF, 0xFF, 0xFE, 'a'}},
                          Case{"length past the end", {0x00, 0x00, 0x00, 0x02, 'a'}},
                          Case{"huge length", {0x7F, 0xFF, 0xFF, 0xFF, 'a'}}})
    {
        Incoming in(datagram(now(), c.body));
        std::string s = "old";
        in.p->readString(s);
        EXPECT_EQ("", s) << c.name;
        EXPECT_TRUE(in.p->failed()) << c.name;
        // Nothing more was consumed: the byte after the length is still there.
        char next = 0;
        in.p->readChar(next);
        EXPECT_EQ('a', next) << c.name;
    }
    {
        // An empty body: chars and shorts read -1, a bool reads true and a double reads NaN, while
        // readBytes copies nothing. readBits adds 1 + 1 + 2 + 8 = 12, so the refused readBytes
        // adds nothing.
        Incoming in(datagram(now(), {}));
        char c = 0;
        bool b = false;
        short s = 0;
        double d = 0;
        char bytes[3] = {7, 7, 7};
        in.p->readChar(c);
        in.p->readBool(b);
        in.p->readShort(s);
        in.p->readDouble(d);
        in.p->readBytes(bytes, 3);
        EXPECT_EQ(-1, c);
        EXPECT_TRUE(b);
        EXPECT_EQ(-1, s);
        EXPECT_TRUE(std::isnan(d));
        EXPECT_EQ(7, bytes[0]);
        EXPECT_EQ(12, in.p->readBits());
    }
}

TEST(ZephNetworkPacketTest, ShortOrUnmarkedPrefixes)
{
    {
        // Marker other than 23: the age counts from now and the next 4 bytes are the version.
        Bytes d{0, 0, 0, 100, 99, 0, 0, 0, 7, 'x'};
        // Bytes 5..8 read as version 7, so 'x' at byte 9 is the first body byte.
        Incoming in(d);
        EXPECT_EQ(7, in.p->getVersion());
        EXPECT_EQ(0.0f, in.p->getDelay());
        char c = 0;
        in.p->readChar(c);
        EXPECT_EQ('x', c);
    }
    {
        // Marker 23 but only 2 of the 4 send-time bytes: the send time, the version and every body
        // read come out -1.
        Incoming in({0, 0, 0, 100, 23, 0, 0});
        EXPECT_EQ(-1, in.p->getSendTime());
        EXPECT_EQ(-1, in.p->getVersion());
        int i = 0;
        in.p->readInt(i);
        EXPECT_EQ(-1, i);
    }
}

TEST(ZephNetworkPacketTest, DelayIsWholeSecondsAndNeverNegative)
{
    // Five seconds old gives 5.0; a send time 100 seconds ahead is clamped to 0 instead of going
    // negative.
    Incoming past(datagram(now() - 5, {}));
    EXPECT_EQ(5.0f, past.p->getDelay());
    Incoming future(datagram(now() + 100, {}));
    EXPECT_EQ(0.0f, future.p->getDelay());
}

TEST(ZephNetworkPacketTest, SendTimesAndAgesComeFromTheClockSetLast)
{
    {
        // The same bytes are read at different clock values: 41 - 40 gives 1, and 39 - 40 clamps
        // to 0.
        packettest::FixedPacketClock clock(40);
        Outgoing out;
        EXPECT_EQ(40, out.p->getSendTime());
        const Bytes sent = datagramOf(out.raw());
        // A second boundary between writing and reading ages the packet by a second.
        clock.advance(1);
        EXPECT_EQ(1.0f, Incoming(sent).p->getDelay());
        clock.set(39);
        EXPECT_EQ(0.0f, Incoming(sent).p->getDelay());
    }
    // The clock set before comes back.
    EXPECT_EQ(static_cast<int>(now()), Outgoing().p->getSendTime());

    // Without a clock of their own, packets take the system's time.
    ZEPHNetworkPacket::Clock fixed = ZEPHNetworkPacket::setClock(nullptr);
    // setClock returns the clock it replaces. With none set, the send time must lie between two
    // readings of time() taken around the packet's creation. The returned clock is put back so
    // later tests see the fixed time again.
    const long long before = static_cast<long long>(std::time(nullptr));
    const long long sent = Outgoing().p->getSendTime();
    const long long after = static_cast<long long>(std::time(nullptr));
    ZEPHNetworkPacket::setClock(std::move(fixed));
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, after);
}

TEST(ZephNetworkPacketTest, ClientCommandDatagramByteForByte)
{
    ClientCommand command(COMMAND_GAMEFIELD_CLICK);
    command.m_action = "attack";
    command.m_goal = Vector(1.5f, -2.0f);
    command.m_id = 7;
    command.m_number = -3;
    Outgoing out;
    // Header first, then the command, into one body; the expected bytes below list every field in
    // that order.
    PacketHeader(PACKET_CLIENT_COMMAND, 1).toString(out.p);
    command.toString(out.p);

    const Bytes body = {
        0xCD, 0x00, 0x01,                                     // header: content 205, number 1
        0x00,                                                 // code
        0x00, 0x00, 0x00, 0x06, 'a', 't', 't', 'a', 'c', 'k', // action
        0x3F, 0xC0, 0x00, 0x00,                               // goal x 1.5
        0xC0, 0x00, 0x00, 0x00,                               // goal y -2
        0x00, 0x00, 0x00, 0x07,                               // id
        0xFF, 0xFF, 0xFF, 0xFD,                               // number -3
        0x00, 0x00,                                           // reserved
    };
    const Bytes sent = datagramOf(out.raw());
    // The send time is taken from the packet itself, so only the rest of the datagram is fixed in
    // the test.
    EXPECT_EQ(datagram(static_cast<uint32_t>(out.p->getSendTime()), body), sent);

    Incoming in(sent);
    PacketHeader header;
    // Built with a different code, so the equality below rests on what fromString read.
    ClientCommand back(9);
    EXPECT_TRUE(header.fromString(in.p));
    EXPECT_EQ(PACKET_CLIENT_COMMAND, header.m_content);
    EXPECT_EQ(1, header.m_number);
    EXPECT_TRUE(back.fromString(in.p));
    EXPECT_EQ(command, back);
    // Header and command together use up the whole body, the two reserved bytes included.
    EXPECT_EQ(0, in.p->remaining());
}
