#ifndef VELMORA_DATATEXTS_H
#define VELMORA_DATATEXTS_H

// The texts the game data shows a player (names, descriptions, conversation lines,
// quest texts, messages), each with the message domain it is translated in, and the
// entries of a compiled message catalogue.

#include <map>
#include <string>
#include <vector>

namespace datatexts
{
struct Text
{
    std::string domain;
    std::string text;
};

/// The texts a piece of Lua code shows: the text arguments of the functions that speak, ask,
/// answer, print and translate, given as a string or as the first element of a table; with
/// returns, also what it returns (a quest's description).
std::vector<std::string> luaTexts(const std::string& code, bool returns);

/// The texts a data file of the resource group shows; false when it is no XML file.
bool fileTexts(const std::string& group, const std::string& path, std::vector<Text>& texts);

/// The entries of a compiled catalogue (.mo) that translate their id, by id; false when the file
/// cannot be read or is no catalogue.
bool readCatalogue(const std::string& path, std::map<std::string, std::string>& entries);
} // namespace datatexts

#endif
