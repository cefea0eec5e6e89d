#ifndef VELMORA_GUITEXT_H
#define VELMORA_GUITEXT_H

#include <CEGUI/ForwardRefs.h>
#include <CEGUI/Size.h>
#include <CEGUI/String.h>
#include <CEGUI/UDim.h>
#include <CEGUI/Vector.h>

#include <string>
#include <vector>

/// A text colour of the GUI's markup; codes without a colour add no tag.
enum TextColourCode : int
{
    TEXT_COLOUR_NONE = 0,
    TEXT_COLOUR_RED = 1,
    TEXT_COLOUR_GREEN = 2,
    TEXT_COLOUR_BLUE = 3,
    TEXT_COLOUR_WHITE = 4,
    TEXT_COLOUR_BLACK = 5,
};

/// Length of every colour tag, "[colour='AARRGGBB']".
constexpr size_t COLOUR_TAG_LENGTH = 19;

/// A text with line feeds inserted and its number of lines.
struct WrappedText
{
    CEGUI::String text;
    int lines = 0;
};

/// The text as the GUI's string, its bytes read as UTF-8.
CEGUI::String guiString(const std::string& text);
/// A share of the parent's width or height, without pixels.
CEGUI::UDim relativeDim(float share);
/// A length in pixels.
CEGUI::UDim pixelDim(float pixels);
/// The text in the current language from the "menu" catalogue; an empty text stays empty.
std::string menuText(const std::string& text);

/// The colour tag of the code; empty for a code without a colour.
std::string getColourMarkup(TextColourCode code);
/// The text between the tags of the two codes.
std::string makeColouredText(TextColourCode code, const std::string& text, TextColourCode endCode = TEXT_COLOUR_NONE);
/// The text without its colour tags: every "[" starts a tag of 19 characters.
std::string stripColourMarkup(const std::string& text);
CEGUI::String stripColourMarkup(const CEGUI::String& text);
/// The pieces between line feeds, without the empty ones.
std::vector<std::string> splitLines(const std::string& text);
/// Inserts line feeds in front of the words that would pass the width in pixels;
/// a word wider than the width stays whole on its own line.
WrappedText wrapTextToWidth(const CEGUI::String& text, float width, const CEGUI::Font* font, float xScale = 1.0f);
/// The text of a tooltip showing the lines: each line that is not empty, ended by one
/// line feed (its own, before colour tags or not, or one added).
std::string joinTooltipLines(const std::vector<std::string>& lines);
/// The pixels the text takes in the font (null: the GUI's default font): its widest
/// line without colour tags, and the line spacing times its lines (each line feed ends
/// one; empty lines between others count).
CEGUI::Sizef getTextPixelSize(const std::string& text, const CEGUI::Font* font);
/// The size, in parts of the display, of a tooltip showing the lines in the font
/// (null: the GUI's default font): the text with one spare line, and a twentieth of
/// the display wider; the text for the tooltip goes to joined.
CEGUI::UVector2 getTooltipSizeFromLines(const std::vector<std::string>& lines, const CEGUI::Font* font,
                                        std::string& joined);
/// The size of a tooltip showing the text's lines.
CEGUI::UVector2 getTooltipSize(const std::string& text, const CEGUI::Font* font);

#endif
