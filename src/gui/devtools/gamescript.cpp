/*
 * Runs a developer tool's Lua code through EventSystem. It runs only when a World exists and is
 * the server, and otherwise returns NOT_RUN with a logged warning.
 */
#include "gamescript.h"

#include "eventsystem.h"
#include "logger.h"
#include "player.h"
#include "world.h"
#include "worldobject.h"

devtools::ScriptResult devtools::runInGame(const std::string& lua, const std::string& name)
{
    ScriptResult result;
    World* world = World::getWorld();
    if (world == nullptr)
        result.message = "no game to run the script in";
    // A client's copy of the region would only drift away from the host's.
    else if (!world->isServer())
        result.message = "scripts run only in the game of the host";
    if (!result.message.empty())
    {
        LOG_WARNING("%s", result.message.c_str());
        return result;
    }
    Player* player = world->getLocalPlayer();
    EventSystem::ScriptRun run;
    // Scripts see the local player's region, or none when there is no local player, and no
    // trigger.
    EventSystem::setRegion(player != nullptr ? player->getRegion() : nullptr);
    EventSystem::setTrigger(nullptr);
    // doToolString fills the message when the script fails.
    result.outcome = EventSystem::doToolString(lua, name, &result.message) ? ScriptResult::RAN : ScriptResult::FAILED;
    return result;
}
