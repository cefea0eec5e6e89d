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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace
{
const float FRAME_MS = 20.0f;
/// Players in remote slots; the host's own player is the eighth.
const int CLIENTS = 7;
/// How often a client repeats its click while the button is held.
const float CLICK_INTERVAL = 200.0f;

/// The host World of the fight, made from the game's data folder and torn down with it.
class Fight
{
public:
    /// The goblins spawn in a ring around the players, from 6 up to spread units from the
    /// centre of a square region of the given size in cells (4 units each).
    /// With perPacket the host's network sends every packet in datagrams of its own.
    Fight(int goblins, float spread, short cells = 32, bool perPacket = false)
        : m_goblins(goblins), m_spread(spread), m_centre(cells * 2.0f)
    {
        Random::srand(17);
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
        m_world->insertRegion(1, m_region);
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

    const bench::CountingNetwork& network() const { return *m_network; }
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
        m_world->insertPlayer(player, slot);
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

/// Bytes the host sends each client per second of game time while 8 players fight 50 goblins,
/// over the same minute of the fight in every run: the packets alone, and on the wire with the
/// transport's framing and compression (and without the compression), when a frame's packets share datagrams (argument
/// 0) or each packet has datagrams of its own (argument 1).
void BM_FightBytesPerClientSecond(benchmark::State& state)
{
    Fight fight(50, 20.0f, 32, state.range(0) == 1);
    // The first seconds bring the goblins in sight of the players.
    for (int i = 0; i < 100; ++i)
        fight.frame();
    const bench::CountingNetwork& network = fight.network();
    const long bytes = network.m_bytes;
    const long wire = network.wireBytes();
    const long uncompressed = network.uncompressedWireBytes();
    const long framing = network.m_framing;
    const long datagrams = network.m_datagrams;
    int kills = fight.kills();
    int revivals = fight.revivals();
    const int frames = 250;
    for (auto _ : state)
    {
        for (int i = 0; i < frames; ++i)
            fight.frame();
    }
    double seconds = state.iterations() * frames * FRAME_MS / 1000.0;
    state.counters["bytes_per_client_second"] = (network.m_bytes - bytes) / seconds / CLIENTS;
    state.counters["wire_bytes_per_client_second"] = (network.wireBytes() - wire) / seconds / CLIENTS;
    state.counters["uncompressed_wire_bytes_per_client_second"] =
        (network.uncompressedWireBytes() - uncompressed) / seconds / CLIENTS;
    state.counters["datagrams_per_client_second"] = (network.m_datagrams - datagrams) / seconds / CLIENTS;
    state.counters["framing_share"] = static_cast<double>(network.m_framing - framing) /
                                      static_cast<double>(network.uncompressedWireBytes() - uncompressed);
    state.counters["kills_per_second"] = (fight.kills() - kills) / seconds;
    state.counters["revivals_per_second"] = (fight.revivals() - revivals) / seconds;
}
BENCHMARK(BM_FightBytesPerClientSecond)->Arg(0)->Arg(1)->Iterations(12)->Unit(benchmark::kMillisecond);

/// After the first second of the fight, times the World's update of every frame, not the clients'
/// clicks and the fresh goblins.
void timeUpdates(benchmark::State& state, Fight& fight)
{
    for (int i = 0; i < 50; ++i)
        fight.frame();
    for (auto _ : state)
    {
        state.PauseTiming();
        fight.refill();
        fight.clientInput();
        state.ResumeTiming();
        fight.update();
    }
    state.counters["objects"] = static_cast<double>(fight.region()->getObjects().size());
}

/// One frame of a host World whose region holds 500 goblins around 8 fighting players: crowded
/// within 60 units of them in a region of 32 x 32 cells (argument 0), or spread over a region
/// of 64 x 64 cells (argument 1). Every run times the same 500 frames.
void BM_WorldUpdate500Goblins8Players(benchmark::State& state)
{
    bool spread = state.range(0) == 1;
    Fight fight(500, spread ? 124.0f : 60.0f, spread ? 64 : 32);
    timeUpdates(state, fight);
}
BENCHMARK(BM_WorldUpdate500Goblins8Players)->Arg(0)->Arg(1)->Iterations(500)->Unit(benchmark::kMicrosecond);

/// One frame of a host World with the given number of goblins around 8 fighting players, as crowded
/// as the 500 within 60 units above: the ring and the region grow with the number, so that the
/// time per goblin shows whether a frame grows linearly. Every run times the same 250 frames.
void BM_WorldUpdateGoblins8Players(benchmark::State& state)
{
    const int goblins = static_cast<int>(state.range(0));
    const float spread = std::sqrt(36.0f + (60.0f * 60.0f - 36.0f) * goblins / 500.0f);
    const short cells = static_cast<short>(std::max(32, static_cast<int>(std::ceil((spread + 8.0f) / 2.0f))));
    Fight fight(goblins, spread, cells);
    timeUpdates(state, fight);
    state.counters["seconds_per_goblin"] =
        benchmark::Counter(goblins, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldUpdateGoblins8Players)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(250)
    ->Unit(benchmark::kMicrosecond);
} // namespace
