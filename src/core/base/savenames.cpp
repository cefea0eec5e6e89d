/*
 * Checks names typed by the player and names used as files in a save folder. isValidHeroName
 * decodes strict UTF-8 one code point at a time, counts them against MAX_HERO_NAME and accepts
 * only letters from fixed ranges, digits, blank, hyphen, underscore and apostrophe.
 * resolveInFolder joins a plain file name to a folder. It returns the path only if, after links
 * are resolved, the file still sits directly in that folder.
 */
#include "savenames.h"

#include <filesystem>
#include <system_error>

namespace
{
/// Decodes one UTF-8 sequence at i and moves i past it; false for a malformed or overlong one.
bool nextCodePoint(const std::string& text, size_t& i, char32_t& code)
{
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char first = byte(i);
    int extra = 0;
    if (first < 0x80)
        code = first;
    else if ((first & 0xE0) == 0xC0)
    {
        code = first & 0x1F;
        extra = 1;
    }
    else if ((first & 0xF0) == 0xE0)
    {
        code = first & 0x0F;
        extra = 2;
    }
    else if ((first & 0xF8) == 0xF0)
    {
        code = first & 0x07;
        extra = 3;
    }
    else
        return false;
    // The sequence must end inside the text: with 2 extra bytes at i, i + 2 must still be a valid
    // index.
    if (extra > 0 && i + extra >= text.size())
        return false;
    for (int k = 1; k <= extra; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    static const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past the Unicode range. For example, 0xC0 0x80
    // decodes to 0, below the 0x80 a two-byte form needs.
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

/// Letters of the scripts the game's fonts draw.
bool isLetter(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    struct Range
    {
        char32_t first;
        char32_t last;
    };
    static const Range letters[] = {
        {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x024F},                   // Latin-1, Latin Extended A and B
        {0x0386, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, // Greek
        {0x03A3, 0x03F5}, {0x03F7, 0x03FF},                                     //
        {0x0400, 0x0481}, {0x048A, 0x052F},                                     // Cyrillic
        {0x1E00, 0x1EFF},                                                       // Latin Extended Additional
    };
    for (const Range& range : letters)
    {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}
} // namespace

bool SaveNames::isValidHeroName(const std::string& name)
{
    // A leading blank or dot is refused, though both may appear later in the name.
    if (name.empty() || name[0] == ' ' || name[0] == '.')
        return false;
    size_t count = 0;
    for (size_t i = 0; i < name.size();)
    {
        char32_t c = 0;
        if (!nextCodePoint(name, i, c) || ++count > MAX_HERO_NAME)
            return false;
        bool digit = c >= '0' && c <= '9';
        if (!isLetter(c) && !digit && c != ' ' && c != '-' && c != '_' && c != '\'')
            return false;
    }
    return true;
}

bool SaveNames::isPlainFileName(const std::string& name)
{
    // The three-character string holds '/', a backslash and a NUL byte; a plain literal would end
    // at the NUL.
    return !name.empty() && name != "." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::string SaveNames::resolveInFolder(const std::string& folder, const std::string& name)
{
    if (!isPlainFileName(name))
        return "";
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path base = fs::weakly_canonical(fs::path(folder), error);
    if (error)
        return "";
    // A folder that does not exist keeps its trailing separator.
    if (!base.has_filename())
        base = base.parent_path();
    fs::path path = fs::path(folder) / name;
    fs::path resolved = fs::weakly_canonical(path, error);
    // A name whose link points elsewhere resolves outside base and is refused.
    if (error || resolved.parent_path() != base)
        return "";
    return path.string();
}
