#ifndef VELMORA_REGULARFILE_H
#define VELMORA_REGULARFILE_H

#include <cstddef>
#include <limits>
#include <string>

/// Reads files that come from outside (savegames, options, data) without ever waiting on
/// one: a FIFO, a device or a folder under the name is refused at once.
class RegularFile
{
public:
    /// Reads at most the first maxBytes bytes of the regular file into content. False, with
    /// the reason in error, when the file cannot be opened, is not a regular file (a link is
    /// followed) or a read fails.
    static bool read(const std::string& path, std::string& content, std::string& error,
                     size_t maxBytes = std::numeric_limits<size_t>::max());
};

#endif
