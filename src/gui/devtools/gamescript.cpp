#include "gamescript.h"

#include "eventsystem.h"
#include "logger.h"
#include "player.h"
#include "world.h"
#include "worldobject.h"

bool devtools::runInGame(const std::string& lua)
{
    World* world = World::getWorld();
    if (world == nullptr)
    {
        LOG_WARNING("no game to run the script in");
        return false;
    }
    // A client's copy of the region would only drift away from the host's.
    if (!world->isServer())
    {
        LOG_WARNING("scripts run only in the game of the host");
        return false;
    }
    Player* player = world->getLocalPlayer();
    EventSystem::ScriptRun run;
    EventSystem::setRegion(player != nullptr ? player->getRegion() : nullptr);
    EventSystem::setTrigger(nullptr);
    EventSystem::doString(lua.c_str());
    return true;
}
