/*
 * Pins StdStreamConv's text form: each value is written as text followed by one blank, blanks
 * inside strings become "#~#", an empty string becomes "#empty#", and floats and doubles use the
 * shortest text that reads back exactly. Reads past the end or of a bad token set failed().
 * Writing and reading share one std::stringstream, so each test reads back what it wrote, in the
 * order it wrote it.
 */
#include "logcapture.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <sstream>

TEST(StdStreamConvTest, WritesEachValueWithABlankAndMarksBlanksAndEmptyStrings)
{
    std::stringstream stream;
    StdStreamConv cv(&stream);
    cv.writeBool(true);
    // A char is written as its number, so -1 appears as "-1" rather than a raw byte.
    cv.writeChar(-1);
    cv.writeInt(42);
    cv.writeString("a b");
    cv.writeString("");
    EXPECT_EQ("1 -1 42 a#~#b #empty# ", stream.str());

    bool b = false;
    char c = 0;
    int i = 0;
    std::string s1, s2 = "old";
    cv.readBool(b);
    cv.readChar(c);
    cv.readInt(i);
    cv.readString(s1);
    cv.readString(s2);
    EXPECT_FALSE(cv.failed());
    EXPECT_TRUE(b);
    EXPECT_EQ(-1, c);
    EXPECT_EQ(42, i);
    EXPECT_EQ("a b", s1);
    EXPECT_EQ("", s2);
}

TEST(StdStreamConvTest, EveryTypeRoundTrips)
{
    std::stringstream stream;
    StdStreamConv cv(&stream);
    cv.writeShort(-32768);
    cv.writeInt(2147483647);
    cv.writeFloat(-0.1f);
    cv.writeDouble(1.0 / 3.0);
    cv.writeChar(127);
    cv.writeByte(219);
    cv.writeNewline();
    cv.writeString("#~# and #empty#x");
    // The literal "#~#" is written unchanged and each blank becomes "#~#", giving
    // "#~##~#and#~##empty#x"; "#empty#x" is not the whole token, so it stays as it is.
    EXPECT_EQ("-32768 2147483647 -0.1 0.3333333333333333 127 219 \n#~##~#and#~##empty#x ", stream.str());

    short s = 0;
    int i = 0;
    float f = 0;
    double d = 0;
    char c = 0;
    unsigned char byte = 0;
    std::string text;
    cv.readShort(s);
    cv.readInt(i);
    cv.readFloat(f);
    cv.readDouble(d);
    cv.readChar(c);
    cv.readByte(byte);
    cv.readString(text);
    EXPECT_FALSE(cv.failed());
    EXPECT_EQ(-32768, s);
    EXPECT_EQ(2147483647, i);
    EXPECT_EQ(-0.1f, f);
    // The double written with 16 digits reads back to exactly 1.0 / 3.0.
    EXPECT_EQ(1.0 / 3.0, d);
    EXPECT_EQ(127, c);
    EXPECT_EQ(219, byte);
    // an escape written by hand reads back as a blank
    EXPECT_EQ("  and #empty#x", text);
}

TEST(StdStreamConvTest, FloatsUseTheShortestTextThatReadsBack)
{
    const std::pair<float, const char*> floats[] = {
        {0.0f, "0"},
        {1.5f, "1.5"},
        {100.0f, "100"},
        {0.1f, "0.1"},
        {123456.0f, "123456"},
        // six digits would give 1.23457e+06 and lose experience points
        {1234567.0f, "1234567"},
        {16777215.0f, "16777215"},
        {3.14159265f, "3.1415927"},
        {FLT_MAX, "3.4028235e+38"},
        {-2.5e-7f, "-2.5e-07"},
    };
    // Each float is checked twice: its text from formatFloat, and a write and read through a fresh
    // stream that must give back the identical value.
    for (const auto& c : floats)
    {
        EXPECT_EQ(c.second, StdStreamConv::formatFloat(c.first));
        std::stringstream stream;
        StdStreamConv cv(&stream);
        cv.writeFloat(c.first);
        float back = -1.0f;
        cv.readFloat(back);
        EXPECT_EQ(c.first, back) << c.second;
    }
    EXPECT_EQ("0.1", StdStreamConv::formatDouble(0.1));
    // The double keeps all twelve digits instead of switching to exponent form.
    EXPECT_EQ("123456789012", StdStreamConv::formatDouble(123456789012.0));
}

TEST(StdStreamConvTest, TruncatedDataIsVisibleAndKeepsTargets)
{
    std::stringstream stream("5 ");
    StdStreamConv cv(&stream);
    int i = 0;
    cv.readInt(i);
    EXPECT_EQ(5, i);
    EXPECT_FALSE(cv.failed());

    int keep = 17;
    float keepFloat = 2.5f;
    std::string keepText = "name";
    bool b = true;
    char c = 'x';
    unsigned char byte = 9;
    // The stream held only "5 ", so every read after the first int runs past the end.
    cv.readInt(keep);
    cv.readFloat(keepFloat);
    cv.readString(keepText);
    cv.readBool(b);
    cv.readChar(c);
    cv.readByte(byte);
    EXPECT_TRUE(cv.failed());
    // On failure int, float and string targets keep their old values, while bool, char and byte
    // are set to false or 0.
    EXPECT_EQ(17, keep);
    EXPECT_EQ(2.5f, keepFloat);
    EXPECT_EQ("name", keepText);
    EXPECT_FALSE(b);
    EXPECT_EQ(0, c);
    EXPECT_EQ(0, byte);
}

TEST(StdStreamConvTest, TokenThatIsNoNumberFailsAndKeepsTheTarget)
{
    std::stringstream stream("abc 7 ");
    StdStreamConv cv(&stream);
    int i = 3;
    // "abc" is no int, so the read fails and i keeps 3; the following "7" is never read.
    cv.readInt(i);
    EXPECT_TRUE(cv.failed());
    EXPECT_EQ(3, i);
}

TEST(StdStreamConvTest, RawBytesFollowTheBlankOfTheValueBefore)
{
    std::stringstream stream;
    StdStreamConv cv(&stream);
    cv.writeInt(5);
    cv.writeBytes("xy", 2);
    EXPECT_EQ("5 xy", stream.str());
    int i = 0;
    char bytes[2] = {0, 0};
    // readInt stops after the digits and leaves the blank, so readBytes takes that blank first and
    // then 'x'; raw bytes are not aligned to tokens.
    cv.readInt(i);
    cv.readBytes(bytes, 2);
    EXPECT_EQ(5, i);
    EXPECT_EQ(' ', bytes[0]);
    EXPECT_EQ('x', bytes[1]);
}

TEST(StdStreamConvTest, RemainingCountsCharactersLeft)
{
    std::stringstream stream("12 ab ");
    StdStreamConv cv(&stream);
    EXPECT_EQ(6, cv.remaining());
    int i = 0;
    cv.readInt(i);
    // "12 ab " has six characters; reading 12 uses two, leaving " ab ", four.
    EXPECT_EQ(4, cv.remaining());
    std::string s;
    cv.readString(s);
    cv.readString(s);
    // Two string reads use up the rest, leaving 0, though only one token was there.
    EXPECT_EQ(0, cv.remaining());
}

TEST(StdStreamConvTest, BitOperationsAreRefusedWithOneErrorLine)
{
    LogCapture log;
    std::stringstream stream("1 2 ");
    StdStreamConv cv(&stream);
    // Both bit calls return 0 and log one error line each, leave the stream text unchanged, and
    // getDelay reports 0.
    EXPECT_EQ(0, cv.readBits());
    EXPECT_EQ(0, cv.writeBits());
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("StdStreamConv::readBits > readBits is  not supported by StdStreamConv\n"));
    EXPECT_NE(std::string::npos,
              text.find("StdStreamConv::writeBits > writeBits is  not supported by StdStreamConv\n"));
    EXPECT_EQ(2, std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ("1 2 ", stream.str());
    EXPECT_EQ(0.0f, cv.getDelay());
}
