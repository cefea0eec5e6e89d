#ifndef VELMORA_FIGHT_H
#define VELMORA_FIGHT_H

// A fight on a host World with the game's own data: warriors and archers attack
// goblins through the commands their clients send, the goblins fight back with
// their AI, dead players revive at the arena's start and fresh goblins take the
// places of the dead ones.

#include "action.h"
#include "clientcommand.h"
#include "countingnetwork.h"
#include "eventsystem.h"
#include "itemfactory.h"
#include "itemloader.h"
#include "monster.h"
#include "objectfactory.h"
#include "player.h"
#include "random.h"
#include "region.h"
#include "scriptapi.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace bench
{
constexpr float FRAME_MS = 20.0f;
/// Players in remote slots; the host's own player is the eighth.
constexpr int CLIENTS = 7;
/// How often a client repeats its click while the button is held.
constexpr float CLICK_INTERVAL = 200.0f;

/// The host World of the fight, made from the game's data folder and torn down with it.
class Fight
{
public:
    /// The goblins spawn in a ring around the players, from 6 up to spread units from the
    /// centre of a square region of the given size in cells (4 units each).
    /// With perPacket the host's network sends every packet in datagrams of its own.
    Fight(int goblins, float spread, short cells = 32, bool perPacket = false, unsigned seed = 17)
        : m_goblins(goblins), m_spread(spread), m_centre(cells * 2.0f)
    {
        Random::srand(seed);
        ScriptApi::registerAll();
        Monster::registerCreator();
        Player::registerCreator();
        World::DataFileLister lister = World::folderLister(VELMORA_GAME_DATA);
        World::setDataFileLister(lister);
        World::loadApplicationData(DATA_PLAYERCLASSES | DATA_OBJECTS);
        World::createWorld(true, 0, true, CLIENTS + 1);
        m_world = World::getWorld();
        m_world->addDataReloadBits(DATA_WORLD_FULL_LOAD);
        m_world->loadGameData();
        for (const std::string& file : lister("items", "*.xml"))
            ItemLoader::loadItemData(file);
        m_network = new bench::CountingNetwork(CLIENTS + 1, perPacket);
        m_world->setNetwork(m_network);

        m_region = new Region(cells, cells, 1, "arena");
        m_world->insertRegion(1, std::unique_ptr<Region>(m_region));
        m_world->setRegionId("arena", 1);
        m_region->addLocation("start", Vector(m_centre, m_centre));
        m_world->setStartPosition("arena", "start");

        for (int slot = -1; slot < CLIENTS; ++slot)
            addPlayer(slot);
        refill();
    }

    ~Fight()
    {
        World::deleteWorld();
        World::setDataFileLister(nullptr);
        Player::unregisterCreator();
        ObjectFactory::reset();
        ItemFactory::cleanup();
        Action::clearAbilityData();
        EventSystem::cleanup();
    }

    Fight(const Fight&) = delete;
    Fight& operator=(const Fight&) = delete;

    /// One frame: the clients' clicks, the World's update, then fresh goblins.
    void frame()
    {
        clientInput();
        update();
        refill();
    }

    /// The clicks the clients send before a frame: every 200 ms while the button is held.
    void clientInput()
    {
        m_clickTimer -= FRAME_MS;
        if (m_clickTimer <= 0.0f)
        {
            m_clickTimer += CLICK_INTERVAL;
            ++m_clicks;
            for (int slot = -1; slot < CLIENTS; ++slot)
                click(slot);
        }
    }

    void update() { m_world->update(FRAME_MS); }

    /// Brings the living goblins back to their number, archers among them.
    void refill()
    {
        int living = 0;
        for (const auto& entry : m_region->getObjects())
        {
            if (entry.second->getGroup() == WorldObject::GROUP_MONSTER)
                ++living;
        }
        for (const auto& entry : m_region->getPlayers())
        {
            if (entry.second->getState() == GameObject::STATE_DEAD && m_dead.insert(entry.first).second)
                ++m_revivals;
            else if (entry.second->getState() == GameObject::STATE_ACTIVE)
                m_dead.erase(entry.first);
        }
        if (m_known > living)
            m_kills += m_known - living;
        for (; living < m_goblins; ++living)
        {
            const char* subtype = Random::randomFloat() < 0.7f ? "goblin" : "goblin_archer";
            WorldObject* goblin = ObjectFactory::createObject("MONSTER", subtype);
            float angle = Random::randomFloat() * 6.2831853f;
            float distance = 6.0f + Random::randomFloat() * (m_spread - 6.0f);
            if (goblin == nullptr || !m_region->insertObject(goblin, m_centre + distance * std::cos(angle),
                                                             m_centre + distance * std::sin(angle)))
            {
                delete goblin;
                break;
            }
        }
        m_known = living;
    }

    bench::CountingNetwork& network() const { return *m_network; }
    int kills() const { return m_kills; }
    int revivals() const { return m_revivals; }
    Region* region() const { return m_region; }

private:
    /// A warrior or an archer that has learnt the first skill of its class and set it on the right button,
    /// as a client would after its first level.
    void addPlayer(int slot)
    {
        bool archer = (slot + 1) % 2 == 1;
        Player* player = new Player(World::newObjectId(), archer ? "archer" : "warrior");
        m_region->insertObject(player, m_centre + slot, m_centre);
        m_world->insertPlayer(std::unique_ptr<Player>(player), slot);
        if (slot == -1)
            m_world->setLocalPlayer(player);
        player->calcActionDamages();
        player->setSkillPoints(1);
        std::string skill = archer ? "double_shot" : "bash";
        ClientCommand learn(COMMAND_LEARN_ABILITY);
        learn.m_action = skill;
        m_world->handleCommand(learn, slot);
        ClientCommand right(COMMAND_SET_RIGHT_ACTION);
        right.m_action = skill;
        m_world->handleCommand(right, slot);
    }

    /// The client of the slot clicks the nearest living goblin: with the left button, every
    /// fourth time with the right one.
    void click(int slot)
    {
        Player* player = static_cast<Player*>(m_world->getPlayerBySlot(slot));
        if (player == nullptr || player->getState() != GameObject::STATE_ACTIVE)
            return;
        WorldObject* target = nullptr;
        float best = std::numeric_limits<float>::max();
        for (const auto& entry : m_region->getObjects())
        {
            WorldObject* object = entry.second;
            if (object->getGroup() != WorldObject::GROUP_MONSTER)
                continue;
            float distance = (object->getPosition() - player->getPosition()).getLength();
            if (distance < best)
            {
                best = distance;
                target = object;
            }
        }
        if (target == nullptr)
            return;
        bool right = m_clicks % 4 == 0;
        ClientCommand command(right ? COMMAND_GAMEFIELD_RIGHT_CLICK : COMMAND_GAMEFIELD_CLICK);
        command.m_action = right ? player->getRightAction() : player->getLeftAction();
        command.m_id = target->getId();
        command.m_goal = target->getPosition();
        m_world->handleCommand(command, slot);
    }

    World* m_world = nullptr;
    Region* m_region = nullptr;
    bench::CountingNetwork* m_network = nullptr;
    int m_goblins;
    float m_spread;
    float m_centre;
    float m_clickTimer = 0.0f;
    long m_clicks = 0;
    int m_known = 0;
    int m_kills = 0;
    int m_revivals = 0;
    std::set<int> m_dead;
};
} // namespace bench

#endif
