#ifndef VELMORA_TESTDATA_H
#define VELMORA_TESTDATA_H

#include <string>

/// The tests' own game data (tests/data/gamedata), with a slash at the end.
inline const std::string GAMEDATA_DIR = VELMORA_TEST_DATA "/gamedata/";

#endif
