#ifndef VELMORA_RENDERCONFIG_H
#define VELMORA_RENDERCONFIG_H

#include <string>

/// OGRE's render configuration ("ogre.cfg" in the user folder), rewritten by the options window.
namespace renderconfig
{
enum class Result
{
    /// The file holds the new settings.
    WRITTEN,
    /// There is no such file; nothing was written.
    MISSING,
    /// The file could not be read or written (an Error line); it is as it was.
    FAILED,
};

/// Reads the file with OGRE's reader (separators "\t:=", blanks kept) and writes it again: every
/// section's first "Render System" entry becomes the render system and its first "Full Screen"
/// entry "Yes" or "No"; the first "Video Mode" entry of the render system's own section becomes the
/// video mode. Missing entries are not added. The sections follow in ascending order of their
/// names (the unnamed one first), each entry as key=value in ascending key order, each section
/// ended by an empty line; comments are not written back. The new file is written beside the old
/// one and renamed over it.
Result rewrite(const std::string& path, const std::string& renderSystem, bool fullScreen, const std::string& videoMode);
} // namespace renderconfig

#endif
