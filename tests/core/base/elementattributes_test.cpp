/*
 * Checks how ElementAttributes turns the attributes of one parsed XML element into int, short,
 * float, bool and string values, and what each read yields for missing or unreadable text. Each
 * case wraps a text in a one-element document, parses it and reads it back with a default, so a
 * failed read shows up as that default.
 */
#include "elementattributes.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// Parses one element from text; the document must outlive the reads.
struct Element
{
    // The document is a member so the element pointer stays valid while the attributes are read;
    // TinyXML's RootElement gives null when the text did not parse to an element.
    explicit Element(const char* xml)
    {
        doc.Parse(xml);
        element = doc.RootElement();
    }
    TiXmlDocument doc;
    const TiXmlElement* element = nullptr;
};
} // namespace

TEST(ElementAttributesTest, NumbersFollowTheDecimalRulesOrGiveTheDefault)
{
    struct Case
    {
        const char* text;
        int asInt;
        short asShort;
        float asFloat;
    };
    // Default -1 for every read.
    const Case cases[] = {
        {"-7", -7, -7, -7.0f},  {"12abc", 12, 12, 12.0f}, {"  42", 42, 42, 42.0f},
        {"+5", 5, 5, 5.0f},     {"3.9", 3, 3, 3.9f},      {"70000", 70000, 4464, 70000.0f},
        {"abc", -1, -1, -1.0f}, {"", -1, -1, -1.0f},      {"1e3", 1, 1, 1000.0f},
        {".5", -1, -1, 0.5f},   {"0.1", 0, 0, 0.1f},      {"nan", -1, -1, -1.0f},
        {"inf", -1, -1, -1.0f}, {"0x10", 0, 0, 0.0f},     {"1e60", 1, 1, -1.0f},
    };
    // The table demands that integer reads take the leading decimal digits and stop ("3.9" and
    // "1e3" give 3 and 1, "0x10" gives 0). A short keeps what wraps into 16 bits (70000 − 65536 =
    // 4464). The float read gives the default for nan, inf and an overflow such as 1e60.
    for (const Case& c : cases)
    {
        std::string xml = std::string("<E v=\"") + c.text + "\"/>";
        Element e(xml.c_str());
        ElementAttributes attr;
        attr.parse(e.element);
        int i = 0;
        short s = 0;
        float f = 0.0f;
        attr.getInt("v", i, -1);
        attr.getShort("v", s, -1);
        attr.getFloat("v", f, -1.0f);
        EXPECT_EQ(c.asInt, i) << c.text;
        EXPECT_EQ(c.asShort, s) << c.text;
        EXPECT_FLOAT_EQ(c.asFloat, f) << c.text;
    }
}

// Only the exact lowercase words count; any other text, even "true " with a space, must leave the
// default untouched.
TEST(ElementAttributesTest, BooleansAreExactlyTrueOrFalse)
{
    const std::pair<const char*, int> cases[] = {
        {"true", 1}, {"false", 0}, {"True", -1}, {"1", -1}, {"true ", -1}, {"", -1},
    };
    for (const auto& c : cases)
    {
        std::string xml = std::string("<E v=\"") + c.first + "\"/>";
        Element e(xml.c_str());
        ElementAttributes attr;
        attr.parse(e.element);
        bool fromTrue = false;
        bool fromFalse = true;
        attr.getBool("v", fromTrue, true);
        attr.getBool("v", fromFalse, false);
        // -1 marks text that is neither word: each of the two reads, started from the opposite
        // value, must then hold its own default.
        if (c.second == -1)
        {
            EXPECT_TRUE(fromTrue) << c.first;
            EXPECT_FALSE(fromFalse) << c.first;
        }
        else
        {
            EXPECT_EQ(c.second == 1, fromTrue) << c.first;
            EXPECT_EQ(c.second == 1, fromFalse) << c.first;
        }
    }
}

// An empty attribute is a present value, not a missing one, and names match case-sensitively, so
// "Text" falls back to the default.
TEST(ElementAttributesTest, StringsKeepEmptyTextAndDecodeEntities)
{
    Element e("<E empty=\"\" text=\"a &amp; &quot;b&quot;\"/>");
    ElementAttributes attr;
    attr.parse(e.element);
    std::string value;
    attr.getString("empty", value, "default");
    EXPECT_EQ("", value);
    attr.getString("text", value, "default");
    EXPECT_EQ("a & \"b\"", value);
    attr.getString("missing", value, "default");
    EXPECT_EQ("default", value);
    attr.getString("Text", value, "default");
    EXPECT_EQ("default", value);
}

// A null element leaves the earlier attributes in place. A new element drops every attribute it
// lacks, so x reads as the default after the second parse.
TEST(ElementAttributesTest, ParseReplacesTheAttributesAndNullKeepsThem)
{
    Element first("<A x=\"1\" y=\"2\"/>");
    Element second("<B y=\"3\"/>");
    ElementAttributes attr;
    attr.parse(first.element);
    attr.parse(nullptr);
    int x = 0;
    attr.getInt("x", x, -1);
    EXPECT_EQ(1, x);

    attr.parse(second.element);
    int y = 0;
    attr.getInt("x", x, -1);
    attr.getInt("y", y, -1);
    EXPECT_EQ(-1, x);
    EXPECT_EQ(3, y);
}
