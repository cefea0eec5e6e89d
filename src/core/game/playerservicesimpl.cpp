// What the World asks of its players, answered by the Player class.

#include "clientcommand.h"
#include "dialogue.h"
#include "eventsystem.h"
#include "item.h"
#include "itemfactory.h"
#include "logger.h"
#include "npcdata.h"
#include "objectfactory.h"
#include "options.h"
#include "player.h"
#include "playerservices.h"
#include "region.h"
#include "world.h"

#include <lua.hpp>

#include <sstream>
#include <vector>

namespace
{
class PlayerServicesImpl : public PlayerServices
{
public:
    // dynamic_cast yields null for any object that is not a Player, so each service below checks
    // it and then does nothing or gives a neutral answer.
    static Player* cast(WorldObject* player) { return dynamic_cast<Player*>(player); }
    static const Player* cast(const WorldObject* player) { return dynamic_cast<const Player*>(player); }

    int getCandidateParty(const WorldObject* player) const override
    {
        const Player* p = cast(player);
        // -1 when the object is not a player.
        return p != nullptr ? p->getCandidateParty() : -1;
    }

    void setCandidateParty(WorldObject* player, int party) override
    {
        if (Player* p = cast(player))
            p->setCandidateParty(party);
    }

    WorldObject* createFromSavegame(CharConv* cv, bool local) override
    {
        // The player gets a fresh World id; when reading fails it is deleted and null is returned.
        Player* player = new Player(World::newObjectId(), "");
        if (!player->fromSavegame(cv, local))
        {
            delete player;
            return nullptr;
        }
        return player;
    }

    WorldObject* createCharacterFromSavegame(CharConv* cv) override
    {
        Player* player = new Player(0, "");
        // A running World hands every new object an id; this character belongs to none yet.
        player->setId(0);
        if (!player->fromSavegame(cv, false))
        {
            delete player;
            return nullptr;
        }
        return player;
    }

    void toSavegame(const WorldObject* player, CharConv* cv) const override
    {
        if (const Player* p = cast(player))
            p->toSavegame(cv);
    }

    WorldObject* create(const std::string& subtype, int id) override { return new Player(id, subtype); }

    void setLook(WorldObject* player, const PlayerLook& look) override
    {
        if (Player* p = cast(player))
            p->setLook(look);
    }

    void onEnterWorld(WorldObject* player) override
    {
        if (Player* p = cast(player))
            p->calcActionDamages();
    }

    void onClientCommand(WorldObject* player, const ClientCommand& command, float delay) override
    {
        if (Player* p = cast(player))
            p->onClientCommand(command, delay);
    }

    void addMessage(WorldObject* player, const std::string& text) override
    {
        if (Player* p = cast(player))
            p->addMessage(text);
    }

    void speak(WorldObject* player, const TranslatableString& line) override
    {
        Player* p = cast(player);
        // A line is only started when the player is silent and not in a dialogue; otherwise it is
        // dropped.
        if (p == nullptr || !p->getSpeakText().isEmpty() || p->getDialogueId() != 0)
            return;
        SpeakText text;
        text.m_text = line;
        // The display time grows with the text length: a 20-character line at text speed 1 gives
        // (20 + 10) * 100 = 3000.
        text.m_time = static_cast<float>(line.getLength() + 10) * 100.0f * Options::getInstance().getTextSpeed();
        p->setSpeakText(text);
    }

    void stopAction(WorldObject* player) override
    {
        Player* p = cast(player);
        if (p == nullptr)
            return;
        // Both the current and the queued command are cleared, the action resets to "noaction" and
        // motion stops; the event mask makes the change reach the network.
        p->getCommand().clear();
        p->getNextCommand().clear();
        p->getAction().m_type = "noaction";
        p->getAction().m_elapsedTime = 0;
        p->setSpeed(Vector(0, 0), true);
        p->addToNetEventMask(Creature::NETEVENT_ACTION | Creature::NETEVENT_COMMAND);
    }

    bool writeEvent(const WorldObject* player, const NetEvent& event, CharConv* cv) const override
    {
        const Player* p = cast(player);
        return p != nullptr && p->writeEvent(event, cv);
    }

    bool processEvent(WorldObject* player, const NetEvent& event, CharConv* cv) override
    {
        Player* p = cast(player);
        return p != nullptr && p->processEvent(event, cv);
    }

    void runConsoleCommand(WorldObject* player, const std::string& command) override
    {
        Player* p = cast(player);
        if (p == nullptr)
            return;
        // The first word chooses the form: "item <subtype> <power>", "get <key>", "set <key>
        // <value>", or else the whole text runs as Lua.
        std::istringstream words(command);
        std::string word;
        words >> word;
        if (word == "item")
        {
            std::string subtype;
            int power = 0;
            words >> subtype >> power;
            Item* item =
                ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, static_cast<float>(power), 0);
            if (item != nullptr && p->insertItem(item, false, true) == 0 && p->getRegion() == nullptr)
                delete item;
            return;
        }
        EventSystem::ScriptRun run;
        // Every script form below runs in the player's region with no trigger.
        EventSystem::setRegion(p->getRegion());
        EventSystem::setTrigger(nullptr);
        const std::string id = std::to_string(p->getId());
        if (word == "get")
        {
            std::string key;
            words >> key;
            // For example, "get hp" runs return getObjectValue(<id>, "hp"), and only a non-empty
            // result is shown.
            EventSystem::doString(("return getObjectValue(" + id + ", \"" + key + "\")").c_str());
            std::string result = EventSystem::getReturnValue();
            if (!result.empty())
                p->addMessage(result);
            return;
        }
        if (word == "set")
        {
            std::string key;
            std::string value;
            words >> key >> value;
            // The value is inserted unquoted, so "set hp 50" passes 50 as a Lua number.
            EventSystem::doString(("setObjectValue(" + id + ", \"" + key + "\", " + value + ")").c_str());
            return;
        }
        lua_State* L = EventSystem::getLuaState();
        // The stack height is taken before the run, so only values the command leaves above it are
        // reported.
        int top = L != nullptr ? lua_gettop(L) : 0;
        EventSystem::doString(command.c_str());
        if (L == nullptr)
            return;
        for (int i = top + 1; i <= lua_gettop(L); ++i)
        {
            // Each non-empty string left on the stack becomes a message; other types are ignored.
            if (lua_type(L, i) == LUA_TSTRING && lua_objlen(L, i) > 0)
                p->addMessage(lua_tostring(L, i));
        }
    }

    void runScriptUpdate(WorldObject* player) override
    {
        const int id = player->getId();
        // The pending text is taken and cleared before it runs, and updatePlayerVars(id) runs
        // after it even when there is none.
        std::string pending = EventSystem::getPlayerUpdateString(id);
        EventSystem::clearPlayerUpdateString(id);
        if (!pending.empty())
            EventSystem::doString(pending.c_str());
        EventSystem::doString(("updatePlayerVars(" + std::to_string(id) + ");").c_str());
    }

    std::string takeScriptText(WorldObject* player) override
    {
        // Hands the pending text out instead of running it; clearing it means a later call returns
        // only new text.
        std::string text = EventSystem::getPlayerUpdateString(player->getId());
        EventSystem::clearPlayerUpdateString(player->getId());
        return text;
    }

    std::string getLeftAction(const WorldObject* player) const override
    {
        const Player* p = cast(player);
        // Non-players get the base class answer.
        return p != nullptr ? p->getLeftAction() : PlayerServices::getLeftAction(player);
    }

    std::string getRightAction(const WorldObject* player) const override
    {
        const Player* p = cast(player);
        return p != nullptr ? p->getRightAction() : PlayerServices::getRightAction(player);
    }

    bool isUsingWaypoint(const WorldObject* player) const override
    {
        const Player* p = cast(player);
        return p != nullptr && p->isUsingWaypoint();
    }

    std::string getLearnableAbility(const WorldObject* player, int id) const override
    {
        const Player* p = cast(player);
        if (p == nullptr)
            return "";
        auto it = p->getLearnableAbilities().find(id);
        return it != p->getLearnableAbilities().end() ? it->second.m_type : "";
    }

    int findLearnableAbility(const WorldObject* player, const std::string& ability) const override
    {
        const Player* p = cast(player);
        if (p == nullptr)
            return -1;
        // The map is ordered by id, so the first match is the lowest id.
        for (const auto& entry : p->getLearnableAbilities())
            if (entry.second.m_type == ability)
                return entry.first;
        return -1;
    }

    std::vector<int> getRequiredLevels(const WorldObject* player, const std::string& ability) const override
    {
        // One entry per matching skill-tree entry, in id order; empty for a non-player or an
        // unknown ability.
        std::vector<int> levels;
        const Player* p = cast(player);
        if (p == nullptr)
            return levels;
        for (const auto& entry : p->getLearnableAbilities())
            if (entry.second.m_type == ability)
                levels.push_back(entry.second.m_requiredLevel);
        return levels;
    }

    bool checkRole(const WorldObject* player, const std::string& role) const override
    {
        const Player* p = cast(player);
        return p != nullptr ? p->checkRole(role) : PlayerServices::checkRole(player, role);
    }

    void moveCamera(WorldObject* player, float dDistance, float dPitch, float dYaw) override
    {
        Player* p = cast(player);
        if (p == nullptr)
            return;
        PlayerCamera& camera = p->getCamera();
        // Adds the deltas to the camera's current distance, pitch and yaw.
        camera.moveTo(camera.m_distance + dDistance, camera.m_pitch + dPitch, camera.m_yaw + dYaw, 0);
    }
};
} // namespace

void Player::registerServices()
{
    // A function-local static, so the services registered with PlayerServices live until the
    // program ends.
    static PlayerServicesImpl services;
    PlayerServices::set(&services);
    PlayerDialogueLink dialogue;
    dialogue.changeTopic = [](Dialogue* d, const std::string& topic) { d->changeTopic(topic); };
    dialogue.chooseAnswer = [](Dialogue* d, int playerId, int answer) { d->chooseAnswer(playerId, answer); };
    // Id -1 skips every text the player has heard, any other id the one shown.
    dialogue.skipText = [](Dialogue* d, int playerId, int id) { d->skipText(playerId, id == -1); };
    setDialogueLink(dialogue);
    // A trader pays what its trade record says.
    Creature::setPayFactorLookup([](const std::string& trader) { return Dialogue::getNPCTrade(trader)->m_payFactor; });
    // Item descriptions name the classes an item suits.
    ItemWorldLink link = Item::getWorldLink();
    // The list is rebuilt from the registered player classes on each call: each class's name with
    // its item requirement tags.
    link.playerClasses = []()
    {
        std::vector<PlayerClassTags> classes;
        for (const auto& entry : ObjectFactory::getPlayerClasses())
        {
            const PlayerBasicData& data = *entry.second;
            classes.push_back(PlayerClassTags{data.m_name, std::vector<std::string>(data.m_itemRequirementTags.begin(),
                                                                                    data.m_itemRequirementTags.end())});
        }
        return classes;
    };
    Item::setWorldLink(link);
    ObjectFactory::setCreatureCreator("PLAYER",
                                      [](const std::string&, const std::string& subtype, int id,
                                         const MonsterBasicData*) -> WorldObject* { return new Player(id, subtype); });
}

// Clears the links that registerServices installed; the item link keeps its other members and only
// loses playerClasses.
void Player::unregisterServices()
{
    setDialogueLink(PlayerDialogueLink());
    Creature::setPayFactorLookup(nullptr);
    PlayerServices::set(nullptr);
    ItemWorldLink link = Item::getWorldLink();
    link.playerClasses = nullptr;
    Item::setWorldLink(link);
}
