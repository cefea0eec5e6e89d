/*
 * Builds the first-start texts of ogre.cfg, plugins.cfg and resources.cfg as strings from fixed
 * text and the caller's values. resourcesConfig reads the table that resourceGroups returns, so a
 * group or folder added to that table appears in the generated resources.cfg in table order.
 */
#include "configtemplates.h"

#include <vector>

namespace configtemplates
{
std::string ogreConfig(const std::string& resolution, const std::string& colourDepth)
{
    // The resolution goes into both render system sections, the colour depth only into the
    // Direct3D9 one: with "1920 x 1080" and " @ 32-bit colour" the OpenGL line reads "Video
    // Mode=1920 x 1080" and the Direct3D9 line "Video Mode=1920 x 1080 @ 32-bit colour".
    return "Render System=OpenGL Rendering Subsystem\n\n[OpenGL Rendering Subsystem]\nFSAA=0\nFull Screen=No\n"
           "RTT Preferred Mode=FBO\nVideo Mode=" +
           resolution +
           "\n\n[Direct3D9 Rendering Subsystem]\nAllow NVPerfHUD=No\nFSAA=0\nFloating-point mode=Fastest\n"
           "Full Screen=No\nResource Creation Policy=Create on all devices\nVSync=No\nVideo Mode=" +
           resolution + colourDepth + "\n";
}

std::string pluginsConfig(const std::string& pluginFolder)
{
    // The folder is written as given after PluginFolder=, with no check or quoting.
    return "# This file's template was generated when velmora was built.\n"
           "# Feel free to change the contents!\n"
           "# If you break this file and velmora no longer starts, just remove it and it will be\n"
           "# created again with default values.\n"
           "# Define plugin folder\n"
           "PluginFolder=" +
           pluginFolder +
           "\n\n"
           "Plugin=RenderSystem_GL\n"
           "Plugin=Plugin_ParticleFX\n"
           "Plugin=Plugin_OctreeSceneManager\n"
           "Plugin=Codec_STBI\n";
}

const std::vector<ResourceGroupLocations>& resourceGroups()
{
    // A function-local static, built once on the first call, so the returned reference stays valid
    // for the rest of the program.
    static const std::vector<ResourceGroupLocations> groups = {
        {"General",
         {"resources/models/", "resources/models/mine", "resources/models/veg", "resources/materials/scripts",
          "resources/materials/programs", "resources/materials/textures"}},
        {"Particles", {"resources/particle/ogre_1_6"}},
        {"GUI",
         {"resources/gui/configs", "resources/gui/fonts", "resources/gui/imagesets", "resources/gui/layouts",
          "resources/gui/looknfeel", "resources/gui/schemes", "resources/gui/animations"}},
        {"GUI_XML_schemas", {"resources/gui/xml_schemas"}},
        {"emotionsets", {"resources/emotionsets"}},
        {"itempictures", {"resources/itempictures"}},
        {"sound", {"resources/sound"}},
        {"music", {"resources/music"}},
        {"world", {"data/world"}},
        {"npc", {"data/npc"}},
        {"quests", {"data/quests"}},
        {"items", {"data/items"}},
        {"abilities", {"data/abilities"}},
        {"monsters", {"data/monsters"}},
        {"playerclasses", {"data/playerclasses"}},
        {"projectiles", {"data/projectiles"}},
        {"objects", {"data/objects"}},
        {"object_groups", {"data/object_groups"}},
        {"obj_templates", {"data/obj_templates"}},
        {"renderinfo", {"data/renderinfo"}},
        {"lua", {"data/lua"}},
        {"sounddata", {"data/sound"}},
        {"translation", {"translation"}},
    };
    return groups;
}

std::string resourcesConfig()
{
    std::string text;
    for (const auto& [group, locations] : resourceGroups())
    {
        // Groups are parted by an empty line; none comes before the first.
        if (!text.empty())
            text += "\n";
        text += std::string("[") + group + "]\n";
        // Each folder becomes one FileSystem line below the share folder: {"sound",
        // {"resources/sound"}} gives "[sound]" then "FileSystem=.//./share/resources/sound".
        for (const char* location : locations)
            text += std::string("FileSystem=.//./share/") + location + "\n";
    }
    return text;
}
} // namespace configtemplates
