/*
 * Tests the free text helpers: colour tags for colour codes, stripping of markup, splitting into
 * lines, word wrapping by a font's pixel width, and the sizes of tooltips and text. Every
 * measurement uses the font named TEST_FONT on the NullRenderer's 1024 x 768 display. Expected
 * widths are therefore computed from that same font rather than written as fixed numbers. Tooltip
 * sizes come as fractions of the display, so expected sizes are pixel values divided by
 * TEST_DISPLAY_WIDTH or TEST_DISPLAY_HEIGHT.
 */
#include "guienvironment.h"
#include "guitext.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

namespace
{
// Two complete colour tags of 19 characters each, used to build marked-up input and expected
// results.
const std::string RED = "[colour='FFFF0000']";
const std::string WHITE = "[colour='FFFFFFFF']";

// The font the GUI environment loaded under TEST_FONT; every expected width in these tests comes
// from it.
const CEGUI::Font* font()
{
    return &CEGUI::FontManager::getSingleton().get(TEST_FONT);
}

// Pixel width of the text in the test font, without line breaking.
float extent(const char* text)
{
    return font()->getTextExtent(text);
}

std::string wrapped(const WrappedText& result)
{
    return result.text.c_str();
}
} // namespace

TEST(GuiText, ColourCodesGiveTheirTagsAndOtherCodesNone)
{
    // Codes 1 to 5 give tags, while 0, 6 and -1 give the empty string, so a code out of range adds
    // no markup.
    const std::pair<int, const char*> tags[] = {{0, ""},
                                                {1, "[colour='FFFF0000']"},
                                                {2, "[colour='FF00FF00']"},
                                                {3, "[colour='FF0000FF']"},
                                                {4, "[colour='FFFFFFFF']"},
                                                {5, "[colour='FF000000']"},
                                                {6, ""},
                                                {-1, ""}};
    for (const auto& [code, tag] : tags)
        EXPECT_EQ(getColourMarkup(TextColourCode(code)), tag) << code;
    EXPECT_EQ(getColourMarkup(TEXT_COLOUR_RED).size(), COLOUR_TAG_LENGTH);
    // The opening tag, the text and the closing colour's tag come in that order; TEXT_COLOUR_NONE
    // adds nothing after the text.
    EXPECT_EQ(makeColouredText(TEXT_COLOUR_BLUE, "Hovered:\n", TEXT_COLOUR_BLACK),
              "[colour='FF0000FF']Hovered:\n[colour='FF000000']");
    EXPECT_EQ(makeColouredText(TEXT_COLOUR_GREEN, "Heal", TEXT_COLOUR_NONE), "[colour='FF00FF00']Heal");
}

TEST(GuiText, StrippingRemovesNineteenCharactersFromEveryBracket)
{
    // A bracket and the 18 characters after it go whether or not they form a tag, so a bracket
    // near the end removes the rest of the text.
    const std::pair<std::string, std::string> cases[] = {
        {RED + "Damage: " + WHITE + "5", "Damage: 5"},
        {"x[123456789", "x"}, // ends 10 characters after the bracket: all go
        {"a[b]c", "a"},       // every bracket starts a tag
        {"no tags", "no tags"},
        {"\xc3\xa4" + RED + "\xc3\xb6", "\xc3\xa4\xc3\xb6"}, // counted in characters, not bytes
        {"[\xc3\xa4\xc3\xb6", ""},
    };
    for (const auto& [text, stripped] : cases)
        EXPECT_EQ(stripColourMarkup(text), stripped) << text;
}

TEST(GuiText, SplittingDropsEmptyLines)
{
    // Leading, inner and trailing empty lines are all dropped, and an empty text gives no lines at
    // all.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a\n\nb\n", {"a", "b"}},   {"", {}}, {"\n", {}}, {"\nfirst\nsecond", {"first", "second"}},
        {"one line", {"one line"}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(splitLines(text), lines) << text;
}

TEST(GuiText, WrappingBreaksInFrontOfTheWordThatPassesTheWidth)
{
    // The width of "abc abc" measured as the word plus the blank-led second word: both - 1 forces
    // a break before the second "abc", both + 1 does not.
    const float both = extent("abc") + extent(" abc");
    struct Case
    {
        const char* text;
        float width;
        const char* result;
        int lines;
    };
    // A break keeps its blank at the end of the first line ("abc \nabc"); lines counts existing
    // line feeds too, so "abc\n" is 2 lines and "" is 0.
    const Case cases[] = {
        {"abc abc", both - 1, "abc \nabc", 2},
        {"abc abc", both + 1, "abc abc", 1},
        {"a\nabc abc", both - 1, "a\nabc \nabc", 3},
        {"abc abc abc", both - 1, "abc \nabc \nabc", 3},
        {"abc\n", both, "abc\n", 2},
        {"abcdefghijklmnop", 5, "abcdefghijklmnop", 1}, // a word is never broken
        {"", 100, "", 0},
        {"abc\n\nabc", both, "abc\n\nabc", 3},
        {"abc   ", 1, "abc   ", 1}, // trailing blanks start no line
    };
    for (const Case& c : cases)
    {
        WrappedText result = wrapTextToWidth(c.text, c.width, font());
        EXPECT_EQ(wrapped(result), c.result) << c.text;
        EXPECT_EQ(result.lines, c.lines) << c.text;
    }
    // Each wrapped line of a long text fits the width.
    const float width = 150;
    WrappedText text = wrapTextToWidth("The goblin chief swings his club at every hero who dares to come near his "
                                       "treasure in the old forest",
                                       width, font());
    EXPECT_GT(text.lines, 2);
    // A line may pass the width by the width of one blank, since the blank before each break stays
    // at the line's end.
    for (const std::string& line : splitLines(wrapped(text)))
        EXPECT_LE(font()->getTextExtent(line.c_str()), width + extent(" ")) << line;
}

TEST(GuiText, TooltipSizeHoldsEveryShownLineAndOneMoreAndMeasuresVisibleCharacters)
{
    // Tooltip sizes are scale values: one line is the font's line spacing divided by the 768-pixel
    // display height.
    const float lineHeight = font()->getLineSpacing() / TEST_DISPLAY_HEIGHT;
    std::string joined = "old";
    // With no lines the width is only the 0.05 margin and the height is one line, with no pixel
    // offsets; joined is replaced, not appended to.
    CEGUI::UVector2 size = getTooltipSizeFromLines({}, font(), joined);
    EXPECT_FLOAT_EQ(size.d_x.d_scale, 0.05f);
    EXPECT_FLOAT_EQ(size.d_y.d_scale, lineHeight);
    EXPECT_EQ(size.d_x.d_offset, 0);
    EXPECT_EQ(size.d_y.d_offset, 0);
    EXPECT_EQ(joined, "");

    // Empty lines are left out.
    size = getTooltipSizeFromLines({"Sword", "", RED + "Damage 5-8", "Weight 3"}, font(), joined);
    EXPECT_EQ(joined, "Sword\n" + RED + "Damage 5-8\nWeight 3\n");
    EXPECT_FLOAT_EQ(size.d_x.d_scale, extent("Damage 5-8") / TEST_DISPLAY_WIDTH + 0.05f);
    EXPECT_FLOAT_EQ(size.d_y.d_scale, 4 * lineHeight);

    // A line that ends with its own line feed, colour tags after it or not, gets no second one;
    // line feeds inside a line count as lines.
    const std::string header = "[colour='FF0000FF']Hovered:\n[colour='FF000000']";
    // Lines shown: Hovered: 1, Sword 1, Damage:/5-8 2, a/b 2, which makes 6; plus one gives 7. The
    // trailing tags after the header's line feed add no line.
    size = getTooltipSizeFromLines({header, "Sword\n", "Damage:\n5-8\n", "a\nb"}, font(), joined);
    EXPECT_EQ(joined, header + "Sword\nDamage:\n5-8\na\nb\n");
    EXPECT_FLOAT_EQ(size.d_y.d_scale, 7 * lineHeight);
    EXPECT_FLOAT_EQ(size.d_x.d_scale, extent("Hovered:") / TEST_DISPLAY_WIDTH + 0.05f);

    // The single text drops its empty line, so three lines plus one give 4 line heights, and the
    // widest line is "three".
    size = getTooltipSize("one\n\ntwo\nthree", font());
    EXPECT_FLOAT_EQ(size.d_y.d_scale, 4 * lineHeight);
    EXPECT_FLOAT_EQ(size.d_x.d_scale, extent("three") / TEST_DISPLAY_WIDTH + 0.05f);
}

// Unlike the tooltip size, a trailing line feed adds no line and an inner empty line counts:
// "a\n\nb\n" is 3 lines.
TEST(GuiText, TextPixelSizeCountsEveryLineTheTextShows)
{
    const float line = font()->getLineSpacing();
    const struct
    {
        const char* text;
        int lines;
    } cases[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\n\nb\n", 3}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(getTextPixelSize(c.text, font()).d_height, c.lines * line) << c.text;
    // The width ignores the markup and takes the widest line, "Damage 5-8" rather than "ab".
    EXPECT_FLOAT_EQ(getTextPixelSize(RED + "Damage 5-8\nab", font()).d_width, extent("Damage 5-8"));
}
