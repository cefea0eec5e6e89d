#ifndef VELMORA_CONFIGTEMPLATES_H
#define VELMORA_CONFIGTEMPLATES_H

#include <string>
#include <vector>

/// The built-in texts of the three configuration files that the first start
/// writes into the user folder.
namespace configtemplates
{
/// "ogre.cfg" for a desktop: resolution "<w> x <h>", colour depth " @ <bits>-bit colour". A window of
/// the desktop's size, which the start-up makes the windowed full screen the options recommend.
std::string ogreConfig(const std::string& resolution, const std::string& colourDepth);
/// "plugins.cfg" loading the plugins from the given folder.
std::string pluginsConfig(const std::string& pluginFolder);
/// One resource group and its folders below the program's share folder.
struct ResourceGroupLocations
{
    const char* group;
    std::vector<const char*> folders;
};
/// Every resource group of "resources.cfg", in its order.
const std::vector<ResourceGroupLocations>& resourceGroups();
/// "resources.cfg": the resource groups and their folders below the program folder.
std::string resourcesConfig();
} // namespace configtemplates

#endif
