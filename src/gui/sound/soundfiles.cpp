/*
 * Resolves a file name within a resource group to full paths. Each name is first screened by
 * isPlainFileName; an installed finder then answers, or else each folder added for the group is
 * probed in the order it was added. The finder and the folder table are function-local statics
 * shared by every caller, so setFinder and addFolder must run before the lookups that depend on
 * them.
 */
#include "soundfiles.h"

#include "logger.h"

#include <map>
#include <sys/stat.h>

namespace
{
SoundFiles::Finder& finder()
{
    static SoundFiles::Finder s_finder;
    return s_finder;
}

std::multimap<std::string, std::string>& folders()
{
    static std::multimap<std::string, std::string> s_folders;
    return s_folders;
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

void SoundFiles::setFinder(Finder f)
{
    finder() = std::move(f);
}

void SoundFiles::addFolder(const std::string& group, const std::string& folder)
{
    folders().emplace(group, folder);
}

void SoundFiles::clearFolders()
{
    folders().clear();
}

std::vector<std::string> SoundFiles::find(const std::string& group, const std::string& fileName)
{
    if (!isPlainFileName(fileName))
    {
        // A track is looked for every frame until found: one line per refused name, not per frame.
        static std::string s_lastRefused;
        // Only a change of refused name logs again: "a/b" asked twice in a row warns once, but two
        // refused names asked in turn warn every time.
        if (fileName != s_lastRefused)
            LOG_WARNING("refused file name %s in group %s", fileName.c_str(), group.c_str());
        s_lastRefused = fileName;
        return {};
    }
    if (finder())
        return finder()(group, fileName);

    std::vector<std::string> found;
    auto range = folders().equal_range(group);
    for (auto it = range.first; it != range.second; ++it)
    {
        std::string path = it->second + "/" + fileName;
        // Directories and missing paths are skipped, so a folder lacking the file adds nothing.
        if (isRegularFile(path))
            found.push_back(path);
    }
    return found;
}

bool SoundFiles::isPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
    {
        if (c == '/' || c == '\\' || c == '*' || c == '?' || c == '[' || c == ']' || c == '\0')
            return false;
    }
    return true;
}
