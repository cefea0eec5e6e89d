/*
 * Text helpers for the GUI: turning UTF-8 std::string into the GUI's string, relative and pixel
 * dimensions, menu translation, adding and removing colour tags, line splitting, word wrapping and
 * pixel measuring. Tooltip sizing goes splitLines, then joinTooltipLines, then getTextPixelSize,
 * then getTooltipSizeFromLines. Colour tags are stripped before measuring, so they take no width.
 * The functions that take a font fall back to the default GUI context's font for null. When no GUI
 * system exists they keep the null and measure as zero.
 */
#include "guitext.h"

#include "gettext.h"

#include <CEGUI/Font.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>
#include <CEGUI/TextUtils.h>

#include <algorithm>

namespace
{
// Gives back the font, or the default context's font for null. Without a GUI system the null is
// kept, and callers measure it as zero.
const CEGUI::Font* fontOrDefault(const CEGUI::Font* font)
{
    if (font != nullptr || CEGUI::System::getSingletonPtr() == nullptr)
        return font;
    return CEGUI::System::getSingleton().getDefaultGUIContext().getDefaultFont();
}
} // namespace

CEGUI::String guiString(const std::string& text)
{
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(text.c_str()));
}

CEGUI::UDim relativeDim(float share)
{
    return CEGUI::UDim(share, 0);
}

CEGUI::UDim pixelDim(float pixels)
{
    return CEGUI::UDim(0, pixels);
}

std::string menuText(const std::string& text)
{
    // Empty input skips the catalogue lookup and comes back unchanged.
    return text.empty() ? text : Gettext::translate(text, "menu");
}

std::string getColourMarkup(TextColourCode code)
{
    switch (code)
    {
        case TEXT_COLOUR_RED:
            return "[colour='FFFF0000']";
        case TEXT_COLOUR_GREEN:
            return "[colour='FF00FF00']";
        case TEXT_COLOUR_BLUE:
            return "[colour='FF0000FF']";
        case TEXT_COLOUR_WHITE:
            return "[colour='FFFFFFFF']";
        case TEXT_COLOUR_BLACK:
            return "[colour='FF000000']";
        // TEXT_COLOUR_NONE and any unlisted code give no tag, so makeColouredText adds nothing on
        // that side.
        default:
            return "";
    }
}

std::string makeColouredText(TextColourCode code, const std::string& text, TextColourCode endCode)
{
    // For example, red with "Hi" and the default end code gives the red tag, then "Hi", with no
    // closing tag.
    return getColourMarkup(code) + text + getColourMarkup(endCode);
}

CEGUI::String stripColourMarkup(const CEGUI::String& text)
{
    CEGUI::String result = text;
    // Any "[" counts as the start of a tag of COLOUR_TAG_LENGTH characters and is erased with
    // them. A "[" near the end takes only what remains. The search starts again from the front,
    // because each erase shifts the rest of the text down.
    for (size_t start = result.find('['); start != CEGUI::String::npos; start = result.find('['))
        result.erase(start, std::min(COLOUR_TAG_LENGTH, result.length() - start));
    return result;
}

std::string stripColourMarkup(const std::string& text)
{
    // Counted in characters, not bytes, so that no character is cut in half.
    return stripColourMarkup(guiString(text)).c_str();
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Testing start <= size lets the loop reach the piece after the last feed. Empty pieces are
    // dropped, so "a\n\nb\n" gives "a" and "b".
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

WrappedText wrapTextToWidth(const CEGUI::String& text, float width, const CEGUI::Font* font, float xScale)
{
    // The result starts as a copy of the input, and feeds are inserted into the copy. Its line
    // count is every source line plus each inserted break.
    WrappedText result{text, 0};
    font = fontOrDefault(font);
    if (text.empty())
        return result;
    auto extent = [font, xScale](const CEGUI::String& piece)
    { return font == nullptr ? 0.0f : font->getTextExtent(piece, xScale); };
    const CEGUI::String& delimiters = CEGUI::TextUtils::DefaultWrapDelimiters;
    const CEGUI::String& whitespace = CEGUI::TextUtils::DefaultWhitespace;

    size_t inserted = 0; // line feeds this call has added to the output
    size_t lineStart = 0;
    while (true)
    {
        size_t lineEnd = text.find('\n', lineStart);
        const bool last = lineEnd == CEGUI::String::npos;
        if (last)
            lineEnd = text.length();
        const CEGUI::String source = text.substr(lineStart, lineEnd - lineStart);
        if (!source.empty())
        {
            // The first word of a line is taken without a width check, so a word wider than the
            // width stays whole.
            CEGUI::String current = CEGUI::TextUtils::getNextWord(source, 0, delimiters);
            size_t position = current.length();
            // The loop stops once only whitespace remains, so trailing blanks never cause a break.
            while (source.find_first_not_of(whitespace, position) != CEGUI::String::npos)
            {
                const CEGUI::String word = CEGUI::TextUtils::getNextWord(source, position, delimiters);
                // The next word's leading delimiters count toward the width. For example, with
                // width 100, a 70-pixel line and a 40-pixel word break here, and the new line
                // starts with the word minus its leading whitespace.
                if (extent(current) + extent(word) > width)
                {
                    const size_t visible = word.find_first_not_of(whitespace);
                    // The index in the copy adds up the source line's start, the feeds inserted so
                    // far, the word's position and its leading whitespace. This puts the feed just
                    // before the word's first visible character.
                    result.text.insert(lineStart + inserted + position + visible, 1, '\n');
                    ++inserted;
                    current = word.substr(visible);
                    ++result.lines;
                }
                else
                    current += word;
                position += word.length();
            }
        }
        // Counts the source line itself, even an empty one.
        ++result.lines;
        if (last)
            break;
        lineStart = lineEnd + 1;
    }
    return result;
}

std::string joinTooltipLines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
    {
        if (line.empty())
            continue;
        joined += line;
        // A line may bring its own line feed, colour tags after it: one ends it, not two.
        const std::string visible = stripColourMarkup(line);
        if (visible.empty() || visible.back() != '\n')
            joined += '\n';
    }
    return joined;
}

CEGUI::Sizef getTextPixelSize(const std::string& text, const CEGUI::Font* font)
{
    font = fontOrDefault(font);
    float widest = 0;
    size_t count = 0;
    size_t start = 0;
    // Unlike splitLines, empty pieces between feeds count as lines, while a final feed adds none.
    // "a\n\nb" counts 3 lines and "a\n" counts 1.
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (font != nullptr)
            widest =
                std::max(widest, font->getTextExtent(stripColourMarkup(guiString(text.substr(start, end - start)))));
        ++count;
        start = end + 1;
    }
    const float lineSpacing = font == nullptr ? 0.0f : font->getLineSpacing();
    return CEGUI::Sizef(widest, lineSpacing * static_cast<float>(count));
}

CEGUI::UVector2 getTooltipSizeFromLines(const std::vector<std::string>& lines, const CEGUI::Font* font,
                                        std::string& joined)
{
    font = fontOrDefault(font);
    // The 1 by 1 default keeps the divisions below finite when no GUI system exists.
    CEGUI::Sizef display(1, 1);
    if (CEGUI::System::getSingletonPtr() != nullptr)
        display = CEGUI::System::getSingleton().getRenderer()->getDisplaySize();

    joined = joinTooltipLines(lines);
    const CEGUI::Sizef text = getTextPixelSize(joined, font);
    // One line more than the text: room for the frame.
    const float lineSpacing = font == nullptr ? 0.0f : font->getLineSpacing();
    // The width is the text's share of the display plus 0.05. For example, 300 pixels on a
    // 1200-pixel display gives 0.25 + 0.05 = 0.3.
    return CEGUI::UVector2(CEGUI::UDim(text.d_width / display.d_width + 0.05f, 0),
                           CEGUI::UDim((text.d_height + lineSpacing) / display.d_height, 0));
}

CEGUI::UVector2 getTooltipSize(const std::string& text, const CEGUI::Font* font)
{
    std::string joined;
    return getTooltipSizeFromLines(splitLines(text), font, joined);
}
