/*
 * Loads an OGRE config file, sets the chosen keys in every section and writes all sections back
 * through SafeFile. A missing file stops at MISSING, and a read or write error is logged and gives
 * FAILED.
 */
#include "renderconfig.h"

#include "logger.h"
#include "safefile.h"

#include <OgreConfigFile.h>
#include <OgreException.h>

namespace
{
// Changes only the entry that find returns, so other entries with the same key keep their values;
// an absent key stays absent.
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
        // The unnamed section gets no header line, so its entries stay at the top of the file.
        if (!name.empty())
            text += "[" + name + "]\n";
        for (const auto& [key, value] : settings)
            text += key + "=" + value + "\n";
        text += "\n";
    }
    if (!SafeFile::write(path, text))
    {
        LOG_ERROR("Cannot write config");
        return Result::FAILED;
    }
    return Result::WRITTEN;
}
