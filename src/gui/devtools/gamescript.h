#ifndef VELMORA_GAMESCRIPT_H
#define VELMORA_GAMESCRIPT_H

#include <string>

namespace devtools
{
/// Runs Lua code of a developer tool in the game's script state, with the local
/// player's region as the scripts' current region. Only where the World is
/// authoritative (a single-player game or the host); false, with a log line, elsewhere.
bool runInGame(const std::string& lua);
} // namespace devtools

#endif
