/*
 * Collects the texts a player can see from game data so they can be checked against compiled
 * gettext catalogues. Lua source is split into tokens by a small lexer that drops comments and
 * decodes strings. luaTexts then picks the string at a known argument of each call listed in SHOWN
 * and, on request, returned strings. fileTexts reads a Lua file, or walks an XML file taking
 * listed attributes and the Lua inside code elements, and tags each text with its translation
 * domain. readCatalogue turns a binary catalogue into a map from message id to translation.
 */
#include "datatexts.h"

#include "xmlutil.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace datatexts
{
namespace
{
// One lexical unit of Lua source; string tokens hold their decoded contents, while comments and
// whitespace yield no token at all.
struct Token
{
    char kind; // 'n' a name or number, 's' a string, 'p' any other character
    std::string text;
};

// The level of a long bracket ("[[", "[=[", ...) at pos, or -1 when none starts there.
int longBracket(const std::string& code, size_t pos)
{
    if (pos >= code.size() || code[pos] != '[')
        return -1;
    size_t end = pos + 1;
    while (end < code.size() && code[end] == '=')
        ++end;
    // Counts the '=' signs between two '['; "[==[" gives 2 and "[[" gives 0, while "[=x" or a lone
    // "[" gives -1.
    return end < code.size() && code[end] == '[' ? static_cast<int>(end - pos - 1) : -1;
}

// Skips a long bracket of that level opened at pos; the text inside it.
std::string readLong(const std::string& code, size_t& pos, int level)
{
    const std::string close = "]" + std::string(static_cast<size_t>(level), '=') + "]";
    // Skips the opening '[', the level's '=' signs and the second '['.
    const size_t start = pos + static_cast<size_t>(level) + 2;
    size_t end = code.find(close, start);
    // An unclosed bracket runs to the end of the code.
    if (end == std::string::npos)
        end = code.size();
    // Leaves pos just past the closing bracket, clamped to the end of the code.
    pos = std::min(code.size(), end + close.size());
    return code.substr(start, end - start);
}

// A quoted string opened at pos, its escapes read as Lua reads them.
std::string readQuoted(const std::string& code, size_t& pos)
{
    // The opening quote is consumed, and the same character must close the string.
    const char quote = code[pos++];
    std::string text;
    static const std::map<char, char> ESCAPES = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'},
                                                 {'b', '\b'}, {'f', '\f'}, {'v', '\v'}};
    // A newline also ends the string, so an unclosed quote stops at its line.
    while (pos < code.size() && code[pos] != quote && code[pos] != '\n')
    {
        char c = code[pos++];
        if (c == '\\' && pos < code.size())
        {
            c = code[pos++];
            if (std::isdigit(static_cast<unsigned char>(c)))
            {
                // A decimal escape reads up to three digits, so "\0651" gives the character 65
                // followed by '1'; values over 255 wrap in the char cast.
                int value = c - '0';
                for (int i = 0; i < 2 && pos < code.size() && std::isdigit(static_cast<unsigned char>(code[pos])); ++i)
                    value = value * 10 + (code[pos++] - '0');
                c = static_cast<char>(value);
            }
            else if (ESCAPES.count(c) != 0)
                c = ESCAPES.at(c);
        }
        text += c;
    }
    // Steps over the closing quote, or over the newline or end that stopped the loop.
    ++pos;
    return text;
}

std::vector<Token> tokens(const std::string& code)
{
    std::vector<Token> out;
    size_t pos = 0;
    while (pos < code.size())
    {
        const unsigned char c = static_cast<unsigned char>(code[pos]);
        if (code.compare(pos, 2, "--") == 0)
        {
            // "--[[ ... ]]" skips the whole long comment; any other "--" skips to the end of the
            // line, and min() covers a last line with no newline.
            const int level = longBracket(code, pos + 2);
            if (level >= 0)
            {
                pos += 2;
                readLong(code, pos, level);
            }
            else
                pos = std::min(code.size(), code.find('\n', pos));
        }
        else if (c == '"' || c == '\'')
            out.push_back({'s', readQuoted(code, pos)});
        else if (longBracket(code, pos) >= 0)
            out.push_back({'s', readLong(code, pos, longBracket(code, pos))});
        else if (std::isalnum(c) || c == '_')
        {
            const size_t start = pos;
            while (pos < code.size() && (std::isalnum(static_cast<unsigned char>(code[pos])) || code[pos] == '_'))
                ++pos;
            // Names and numbers share the kind 'n'; "3.5" becomes "3", ".", "5".
            out.push_back({'n', code.substr(start, pos - start)});
        }
        else
        {
            // Each other character is its own token, so ".." and "==" arrive as two tokens.
            if (!std::isspace(c))
                out.push_back({'p', std::string(1, static_cast<char>(c))});
            ++pos;
        }
    }
    return out;
}

bool isPunct(const std::vector<Token>& t, size_t i, char c)
{
    return i < t.size() && t[i].kind == 'p' && t[i].text[0] == c;
}

// The text of an expression starting at i: a string, or a table whose first element (or
// element 0, which the engine reads as the text) is one.
bool textAt(const std::vector<Token>& t, size_t i, std::string& text)
{
    // Accepts "Hi", {"Hi", ...} and {[0] = "Hi", ...}, each giving "Hi"; {key = "Hi"} gives
    // nothing.
    if (i < t.size() && t[i].kind == 's')
    {
        text = t[i].text;
        return true;
    }
    if (!isPunct(t, i, '{'))
        return false;
    ++i;
    if (isPunct(t, i, '[') && i + 3 < t.size() && t[i + 1].text == "0" && isPunct(t, i + 2, ']') &&
        isPunct(t, i + 3, '='))
        i += 4;
    if (i < t.size() && t[i].kind == 's')
    {
        text = t[i].text;
        return true;
    }
    return false;
}

// The functions that show a text, with the place of that text among their arguments (from 1).
const std::map<std::string, int> SHOWN = {
    {"speak", 2},        {"unitSpeak", 2},         {"addQuestion", 1},        {"addAnswer", 1},
    {"printMessage", 1}, {"printQuestMessage", 1}, {"createFloatingText", 1}, {"translate", 1},
};

std::string attribute(const TiXmlElement* element, const char* name)
{
    // A missing attribute reads as empty, so callers treat the two alike.
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

// The domain of quest texts: the quest's own, else the game's.
std::string domainOf(const TiXmlNode* node)
{
    // Walks up from the node itself, so the nearest Quest with a domain attribute wins.
    for (; node != nullptr; node = node->Parent())
    {
        const TiXmlElement* element = node->ToElement();
        if (element != nullptr && element->ValueStr() == "Quest" && element->Attribute("domain") != nullptr)
            return attribute(element, "domain");
    }
    return "velmora";
}

// One row per pairing of data group and element name, naming which attributes hold shown text.
struct Shown
{
    const char* group;
    const char* element;
    const char* domain; // empty: that of its quest
    std::vector<const char*> attributes;
};

// The attributes that name or describe something the player meets. Class, look and skill-tree
// names are translated with the windows' own texts.
const Shown SHOWN_ATTRIBUTES[] = {
    {"monsters", "Monster", "velmora", {"name"}},
    {"items", "Item", "velmora", {"name"}},
    {"abilities", "Ability", "velmora", {"name", "description"}},
    {"playerclasses", "PlayerClass", "menu", {"name"}},
    {"playerclasses", "Look", "menu", {"name"}},
    {"playerclasses", "SkilltreeTabs", "menu", {"tab1", "tab2", "tab3"}},
    {"world", "Region", "velmora", {"name"}},
    {"npc", "Topic", "velmora", {"start_option"}},
    {"quests", "Topic", "", {"start_option"}},
    {"quests", "Quest", "", {"name"}},
};

// Elements that hold Lua code; a quest's description returns its text.
const char* const CODE_ELEMENTS[] = {"Effect", "Condition", "Init", "Description"};

// Reads four bytes at at in host order and reverses them when swapped; the caller must keep at + 4
// within data.
uint32_t word(const std::string& data, size_t at, bool swapped)
{
    uint32_t value = 0;
    std::memcpy(&value, data.data() + at, 4);
    if (swapped)
        value = (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
    return value;
}
} // namespace

// Scans every name token. When returns is set, a "return" followed by a text counts. A name from
// SHOWN followed by "(" starts a scan of its arguments.
std::vector<std::string> luaTexts(const std::string& code, bool returns)
{
    std::vector<std::string> texts;
    const std::vector<Token> t = tokens(code);
    for (size_t i = 0; i < t.size(); ++i)
    {
        std::string text;
        if (t[i].kind != 'n')
            continue;
        if (returns && t[i].text == "return" && textAt(t, i + 1, text))
            texts.push_back(text);
        auto shown = SHOWN.find(t[i].text);
        if (shown == SHOWN.end() || !isPunct(t, i + 1, '('))
            continue;
        // argument counts commas at bracket depth 0, and depth keeps commas inside nested calls or
        // tables from counting.
        int argument = 1;
        int depth = 0;
        for (size_t j = i + 2; j < t.size(); ++j)
        {
            // Only a text that begins the wanted argument is taken. In speak(npc, "Hello") the
            // token after the comma gives "Hello", and speak(npc, "Hi " .. name) still gives "Hi
            // ".
            if (depth == 0 && argument == shown->second && (isPunct(t, j - 1, '(') || isPunct(t, j - 1, ',')) &&
                textAt(t, j, text))
                texts.push_back(text);
            if (t[j].kind != 'p')
                continue;
            const char c = t[j].text[0];
            if (c == '(' || c == '{' || c == '[')
                ++depth;
            else if ((c == ')' || c == '}' || c == ']') && depth-- == 0)
                break;
            else if (c == ',' && depth == 0)
                ++argument;
        }
    }
    return texts;
}

// Returns false only when the file cannot be opened or parsed. Lua files put every text in the
// "velmora" domain. XML texts take the domain of their Shown row or of their quest.
bool fileTexts(const std::string& group, const std::string& path, std::vector<Text>& texts)
{
    if (group == "lua")
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& text : luaTexts(code, false))
            texts.push_back({"velmora", text});
        return true;
    }
    TiXmlDocument doc(path.c_str());
    if (!doc.LoadFile())
        return false;
    XMLUtil::walk(&doc,
                  [&](TiXmlNode* node)
                  {
                      const TiXmlElement* element = node->ToElement();
                      if (element == nullptr)
                          return false;
                      for (const Shown& shown : SHOWN_ATTRIBUTES)
                      {
                          if (group != shown.group || element->ValueStr() != shown.element)
                              continue;
                          // An empty domain in the row means the enclosing quest's domain.
                          const std::string domain = shown.domain[0] != '\0' ? shown.domain : domainOf(element);
                          for (const char* name : shown.attributes)
                              if (!attribute(element, name).empty())
                                  texts.push_back({domain, attribute(element, name)});
                      }
                      for (const char* code : CODE_ELEMENTS)
                      {
                          if (element->ValueStr() != code || element->GetText() == nullptr)
                              continue;
                          // Code outside the quests group always goes to "velmora"; only a
                          // Description element also collects its returned text.
                          const std::string domain = group == "quests" ? domainOf(element) : "velmora";
                          for (const std::string& text :
                               luaTexts(element->GetText(), element->ValueStr() == "Description"))
                              texts.push_back({domain, text});
                      }
                      return false;
                  });
    return true;
}

// Fills entries from a catalogue, returning false on a short file, an unknown magic or a table or
// string outside the file. Entries read before a failure stay in the map.
bool readCatalogue(const std::string& path, std::map<std::string, std::string>& entries)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 20)
        return false;
    // Both byte orders of the magic are accepted; the reversed one means every header and table
    // word is byte-swapped.
    const uint32_t magic = word(data, 0, false);
    if (magic != 0x950412deu && magic != 0xde120495u)
        return false;
    const bool swapped = magic != 0x950412deu;
    // The header holds the entry count at 8 and the offsets of the id and translation tables at 12
    // and 16. Widening to 64 bits keeps count * 8 from wrapping.
    const uint64_t count = word(data, 8, swapped);
    const uint64_t originals = word(data, 12, swapped);
    const uint64_t translations = word(data, 16, swapped);
    if (originals + count * 8 > data.size() || translations + count * 8 > data.size())
        return false;
    // A string of the catalogue, or false when it lies outside the file.
    auto entry = [&](uint64_t table, uint64_t i, std::string& text)
    {
        // Each table entry is eight bytes: a string length, then its offset in the file.
        const uint64_t length = word(data, table + i * 8, swapped);
        const uint64_t offset = word(data, table + i * 8 + 4, swapped);
        if (offset + length > data.size())
            return false;
        text = data.substr(offset, length);
        return true;
    };
    for (uint64_t i = 0; i < count; ++i)
    {
        std::string id;
        std::string translation;
        if (!entry(originals, i, id) || !entry(translations, i, translation))
            return false;
        // The plural form follows the id after a zero byte.
        id = id.substr(0, id.find('\0'));
        // Entries with an empty id or translation are skipped, and a repeated id keeps the last
        // translation.
        if (!id.empty() && !translation.empty())
            entries[id] = translation.substr(0, translation.find('\0'));
    }
    return true;
}
} // namespace datatexts
