#ifndef VELMORA_SAFEFILE_H
#define VELMORA_SAFEFILE_H

#include <string>

/// Writes files so that a crash or a full disk never leaves a half-written one.
class SafeFile
{
public:
    /// Replaces the file's content: writes "<path>.tmp" in the same folder, flushes it to the disk,
    /// renames it over the file and flushes the folder. The file keeps its permissions; a link stays
    /// and the file it names gets the content. False (with an Error line) when any step fails; the
    /// file then keeps its old content and the temporary file is removed. Writers of one file in
    /// several processes take turns: the file holds the whole content of one of them.
    static bool write(const std::string& path, const std::string& content);
};

#endif
