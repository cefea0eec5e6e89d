#include "renderconfig.h"

#include "logger.h"

#include <OgreConfigFile.h>
#include <OgreException.h>

#include <cstdio>
#include <fstream>

namespace
{
/// Writes beside the file and renames over it, so that the old file stays whole until the new one is.
bool replaceFile(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!file.is_open())
            return false;
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        file.flush();
        if (!file.good())
        {
            file.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void setFirst(Ogre::ConfigFile::SettingsMultiMap& settings, const std::string& key, const std::string& value)
{
    auto entry = settings.find(key);
    if (entry != settings.end())
        entry->second = value;
}
} // namespace

renderconfig::Result renderconfig::rewrite(const std::string& path, const std::string& renderSystem, bool fullScreen,
                                           const std::string& videoMode)
{
    Ogre::ConfigFile config;
    try
    {
        config.load(path, "\t:=", false);
    }
    catch (const Ogre::FileNotFoundException&)
    {
        return Result::MISSING;
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("Cannot read config %s: %s", path.c_str(), e.getDescription().c_str());
        return Result::FAILED;
    }

    Ogre::ConfigFile::SettingsBySection_ sections = config.getSettingsBySection();
    std::string text;
    for (auto& [name, settings] : sections)
    {
        setFirst(settings, "Render System", renderSystem);
        setFirst(settings, "Full Screen", fullScreen ? "Yes" : "No");
        if (name == renderSystem)
            setFirst(settings, "Video Mode", videoMode);
        if (!name.empty())
            text += "[" + name + "]\n";
        for (const auto& [key, value] : settings)
            text += key + "=" + value + "\n";
        text += "\n";
    }
    if (!replaceFile(path, text))
    {
        LOG_ERROR("Cannot write config");
        return Result::FAILED;
    }
    return Result::WRITTEN;
}
