/*
 * Tests ClientCommand in its text form over a standard stream and in its binary packet form. It
 * checks the exact output of each, checks that reading it back gives an equal command, and checks
 * that fromString fails on short input.
 */
#include "clientcommand.h"
#include "packettestutil.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
ClientCommand command(int code, const std::string& action, float x, float y, int id, int number, short reserved)
{
    ClientCommand c(code);
    c.m_action = action;
    c.m_goal = Vector(x, y);
    c.m_id = id;
    c.m_number = number;
    c.m_reserved = reserved;
    return c;
}
} // namespace

TEST(ClientCommandTest, NewCommandHasOnlyItsCode)
{
    ClientCommand c(COMMAND_DROP);
    // COMMAND_DROP is 20, and every other field starts empty or zero.
    EXPECT_EQ(command(20, "", 0, 0, 0, 0, 0), c);
}

TEST(ClientCommandTest, TextForm)
{
    std::stringstream stream;
    StdStreamConv cv(&stream);
    const ClientCommand c = command(COMMAND_LEARN_ABILITY, "fire ball", 1234567.5f, -2, 77, -3, 5);
    c.toString(&cv);
    // Each text field ends in a space, and the spaces inside the action come out as "#~#", so the
    // action stays one token.
    EXPECT_EQ("14 fire#~#ball 1234567.5 -2 77 -3 5 ", stream.str());
    ClientCommand back;
    EXPECT_TRUE(back.fromString(&cv));
    EXPECT_EQ(c, back);
}

TEST(ClientCommandTest, PacketBytes)
{
    const ClientCommand c = command(COMMAND_DEBUG, "", 1.5f, -2, 0, 0, 0);
    std::vector<unsigned char> body = packetBody([&](CharConv& cv) { c.toString(&cv); });
    // Fields are big-endian: a one-byte code, the action as a four-byte length with no bytes after
    // it when empty, two floats, two four-byte ints and a two-byte short. 1.5f is 0x3FC00000 and
    // -2.0f is 0xC0000000.
    const std::vector<unsigned char> expected = {
        0x64,                   // code
        0x00, 0x00, 0x00, 0x00, // action: length 0, no text
        0x3F, 0xC0, 0x00, 0x00, // goal x 1.5
        0xC0, 0x00, 0x00, 0x00, // goal y -2
        0x00, 0x00, 0x00, 0x00, // id
        0x00, 0x00, 0x00, 0x00, // number
        0x00, 0x00,             // reserved
    };
    EXPECT_EQ(expected, body);

    ReceivedPacket in(body);
    // Starting from code 7 and an old action shows that fromString overwrites every field.
    ClientCommand back(7);
    back.m_action = "old";
    EXPECT_TRUE(back.fromString(&in.cv()));
    EXPECT_EQ(c, back);
}

TEST(ClientCommandTest, RoundTripsInBothForms)
{
    struct Case
    {
        ClientCommand written;
        // codeRead is the code expected after reading; 200 does not fit a signed byte and wraps to
        // 200 - 256 = -56.
        int codeRead;
    };
    const Case cases[] = {
        {command(COMMAND_GAMEFIELD_CLICK, "attack", 10.25f, 33.0f, 4711, 0, 0), 0},
        {command(COMMAND_ITEM_RIGHT_CLICK, "", 0, 0, 3002, 0, 0), 9},
        {command(COMMAND_DROP, "", 0, 0, 0, 250000, 0), 20},
        {command(COMMAND_WAYPOINT_TRAVEL, "", 0, 0, -999, 0, 0), 45},
        {command(COMMAND_DIALOGUE_ANSWER, "", 0, 0, -1, 0, -32768), 21},
        {command(127, "a b  c", -0.1f, 1e-7f, 2147483647, -2147483647 - 1, 32767), 127},
        // codes travel as a signed byte
        {command(200, "", 0, 0, 0, 0, 0), -56},
        {command(-1, "", 0, 0, 0, 0, 0), -1},
    };
    for (const Case& c : cases)
    {
        ClientCommand expected = c.written;
        expected.m_code = c.codeRead;

        std::stringstream stream;
        StdStreamConv text(&stream);
        c.written.toString(&text);
        ClientCommand fromText;
        EXPECT_TRUE(fromText.fromString(&text)) << stream.str();
        EXPECT_EQ(expected, fromText) << stream.str();

        ReceivedPacket in(packetBody([&](CharConv& cv) { c.written.toString(&cv); }));
        ClientCommand fromPacket;
        EXPECT_TRUE(fromPacket.fromString(&in.cv())) << stream.str();
        EXPECT_EQ(expected, fromPacket) << stream.str();
    }
}

TEST(ClientCommandTest, TruncatedDataIsReported)
{
    // the action claims 1000 bytes that are not there
    ReceivedPacket in({0x00, 0x00, 0x00, 0x03, 0xE8, 'a', 'b'});
    ClientCommand c;
    EXPECT_FALSE(c.fromString(&in.cv()));

    // The text stops after the goal's x, so reading the y and the fields after it fails.
    std::stringstream stream("0 walk 1.5 ");
    StdStreamConv text(&stream);
    EXPECT_FALSE(c.fromString(&text));
}
