#ifndef VELMORA_SAVENAMES_H
#define VELMORA_SAVENAMES_H

#include <cstddef>
#include <string>

/// The rules for the names that become savegame files: hero names, and the
/// file names of the save folder that may be opened or deleted.
namespace SaveNames
{
/// Longest hero name, in characters.
constexpr size_t MAX_HERO_NAME = 31;

/// A hero name is valid UTF-8 of 1 to MAX_HERO_NAME characters, each a letter
/// (ASCII, Latin-1, Latin Extended, Greek or Cyrillic), a digit, a blank, '-',
/// '_' or an apostrophe, and it starts with neither a blank nor a dot.
bool isValidHeroName(const std::string& name);

/// A bare file name: not empty, no '/', '\\' or NUL, no "..", not ".".
bool isPlainFileName(const std::string& name);

/// The path of the file of that name in the folder; "" when the name is not a
/// bare file name or the path, with symbolic links followed, leads out of the folder.
std::string resolveInFolder(const std::string& folder, const std::string& name);
} // namespace SaveNames

#endif
