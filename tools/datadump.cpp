// Loads a game data folder headless, as a server does at start-up, and prints
// what the registries hold.
//
//   datadump <folder>   the folder has one subfolder per resource group
//                       (monsters, objects, world, npc, quests, lua, ...)
// Log lines of Warning level and above go to standard error.

#include "eventsystem.h"
#include "logger.h"
#include "objectfactory.h"
#include "quest.h"
#include "regiondata.h"
#include "scriptapi.h"
#include "world.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
class StderrLog : public Log
{
public:
    StderrLog() : Log(LOGLEVEL_WARNING | LOGLEVEL_ERROR, FLUSH) { m_stream = &std::cerr; }
};

void printNames(const std::string& title, const std::vector<std::string>& names)
{
    std::cout << title << " (" << names.size() << "):";
    for (const std::string& name : names)
        std::cout << " " << name;
    std::cout << "\n";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: datadump <data folder>\n";
        return 2;
    }
    LogDispatcher::getInstance().addLog("stderr", new StderrLog());
    // The data's scripts run with the game's script functions.
    ScriptApi::registerAll();
    World::setDataFileLister(World::folderLister(argv[1]));
    World::loadApplicationData(DATA_PLAYERCLASSES | DATA_OBJECTS);
    World::createWorld(true, 0, true, 1);
    World* world = World::getWorld();
    world->addDataReloadBits(DATA_WORLD_FULL_LOAD);
    world->loadGameData();

    for (const char* kind :
         {"monsters", "monster groups", "emotion sets", "fixed objects", "script objects", "treasures", "projectiles",
          "player classes", "object groups", "object group templates", "object templates"})
        printNames(kind, ObjectFactory::getRegisteredNames(kind));
    std::vector<std::string> regions;
    for (const auto& entry : world->getRegionDataMap())
        regions.push_back(std::to_string(entry.first) + ":" + entry.second->m_name);
    printNames("regions", regions);
    std::vector<std::string> quests;
    for (const auto& entry : world->getQuests())
        quests.push_back(entry.first);
    printNames("quests", quests);
    std::cout << "start: " << world->getStartRegion() << " " << world->getStartLocation() << "\n";

    World::deleteWorld();
    EventSystem::cleanup();
    ObjectFactory::reset();
    return 0;
}
