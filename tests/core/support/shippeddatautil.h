#ifndef VELMORA_SHIPPEDDATAUTIL_H
#define VELMORA_SHIPPEDDATAUTIL_H

#include "action.h"
#include "eventsystem.h"
#include "itemfactory.h"
#include "itemloader.h"
#include "objectfactory.h"
#include "world.h"

#include <string>

/// Loads the game's own data folder as the application and a new server World load it: player
/// classes, templates and groups, then a World with all of its data, then the items.
inline void loadShippedGameData(const std::string& folder)
{
    World::DataFileLister lister = World::folderLister(folder);
    World::setDataFileLister(lister);
    World::loadApplicationData(DATA_PLAYERCLASSES | DATA_OBJECTS);
    World::createWorld(true, 0, true, 1);
    World::getWorld()->addDataReloadBits(DATA_WORLD_FULL_LOAD);
    World::getWorld()->loadGameData();
    for (const std::string& file : lister("items", "*.xml"))
        ItemLoader::loadItemData(file);
}

/// Releases the World and everything loadShippedGameData loaded.
inline void unloadShippedGameData()
{
    World::deleteWorld();
    Action::clearAbilityData();
    EventSystem::cleanup();
    ObjectFactory::reset();
    ItemFactory::cleanup();
    World::setDataFileLister(nullptr);
}

#endif
