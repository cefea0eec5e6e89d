/*
 * Tests PacketHeader's two encodings: the text form through StdStreamConv writes content and
 * number as decimal words each followed by a space, and the packet form writes the content as one
 * byte then the number in big-endian order. Both must read back every content type with a negative
 * number, and input missing the number must fail.
 */
#include "packetheader.h"
#include "packettestutil.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(PacketHeaderTest, TextForm)
{
    std::stringstream stream;
    StdStreamConv cv(&stream);
    PacketHeader(PACKET_SAVEGAME_REJECTED, 3).toString(&cv);
    // PACKET_SAVEGAME_REJECTED is 219, written with a trailing space after each value.
    EXPECT_EQ("219 3 ", stream.str());

    PacketHeader back;
    EXPECT_TRUE(back.fromString(&cv));
    EXPECT_EQ(219, back.m_content);
    EXPECT_EQ(3, back.m_number);
}

TEST(PacketHeaderTest, PacketFormIsContentByteThenBigEndianNumber)
{
    std::vector<unsigned char> body =
        packetBody([](CharConv& cv) { PacketHeader(PACKET_SAVEGAME_REJECTED, 0x1234).toString(&cv); });
    // 219 is 0xDB, then 0x1234 as 0x12, 0x34.
    EXPECT_EQ((std::vector<unsigned char>{0xDB, 0x12, 0x34}), body);

    ReceivedPacket in(body);
    PacketHeader back;
    EXPECT_TRUE(back.fromString(&in.cv()));
    // read unsigned although it stands where a bool does
    EXPECT_EQ(219, back.m_content);
    EXPECT_EQ(0x1234, back.m_number);
}

TEST(PacketHeaderTest, EveryContentTypeRoundTripsInBothForms)
{
    for (int content = PACKET_SAVEGAME; content <= PACKET_SAVEGAME_REJECTED; ++content)
    {
        // The number -2 checks that negative values survive both forms.
        const PacketHeader header(content, -2);
        std::stringstream stream;
        StdStreamConv text(&stream);
        header.toString(&text);
        PacketHeader fromText;
        EXPECT_TRUE(fromText.fromString(&text));
        EXPECT_EQ(content, fromText.m_content);
        EXPECT_EQ(-2, fromText.m_number);

        ReceivedPacket in(packetBody([&](CharConv& cv) { header.toString(&cv); }));
        PacketHeader fromPacket;
        EXPECT_TRUE(fromPacket.fromString(&in.cv()));
        EXPECT_EQ(content, fromPacket.m_content);
        EXPECT_EQ(-2, fromPacket.m_number);
    }
}

TEST(PacketHeaderTest, ShortDataIsReported)
{
    // Content only, with no number after it.
    std::stringstream stream("205 ");
    StdStreamConv text(&stream);
    PacketHeader header;
    EXPECT_FALSE(header.fromString(&text));

    // The content byte 0xCD, 205, without the number's bytes.
    ReceivedPacket in({0xCD});
    EXPECT_FALSE(header.fromString(&in.cv()));
}
