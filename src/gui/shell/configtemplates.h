#ifndef VELMORA_CONFIGTEMPLATES_H
#define VELMORA_CONFIGTEMPLATES_H

#include <string>

/// The built-in texts of the three configuration files that the first start
/// writes into the user folder.
namespace configtemplates
{
/// "ogre.cfg" for a desktop: resolution "<w> x <h>", colour depth " @ <bits>-bit colour".
std::string ogreConfig(const std::string& resolution, const std::string& colourDepth);
/// "plugins.cfg" loading the plugins from the given folder.
std::string pluginsConfig(const std::string& pluginFolder);
/// "resources.cfg": the resource groups and their folders below the program folder.
std::string resourcesConfig();
} // namespace configtemplates

#endif
