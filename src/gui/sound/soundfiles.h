#ifndef VELMORA_SOUNDFILES_H
#define VELMORA_SOUNDFILES_H

#include <functional>
#include <string>
#include <vector>

/// Finds the files of a resource group ("sound", "music") by exact file name.
/// The application installs a finder over its resource groups; without one,
/// the folders added per group are searched.
class SoundFiles
{
public:
    /// Full paths of the files called fileName in the group, in search order.
    using Finder = std::function<std::vector<std::string>(const std::string& group, const std::string& fileName)>;

    /// Null restores the search of the added folders.
    static void setFinder(Finder finder);
    static void addFolder(const std::string& group, const std::string& folder);
    static void clearFolders();

    /// Every match of fileName; a name that is not a plain file name finds nothing.
    static std::vector<std::string> find(const std::string& group, const std::string& fileName);

    /// True for a file name without folders or search patterns. Names can come
    /// from the server (music lists), and a finder may treat them as patterns.
    static bool isPlainFileName(const std::string& name);
};

#endif
