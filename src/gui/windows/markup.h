#ifndef VELMORA_MARKUP_H
#define VELMORA_MARKUP_H

#include <string>

/// The text as CEGUI shows it literally: every "[" that would open a markup
/// tag, and every backslash, gets a backslash. For every text from a peer or
/// a savegame.
std::string escapeMarkup(const std::string& text);

#endif
