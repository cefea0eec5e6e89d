#include "action.h"
#include "countingnetwork.h"
#include "eventsystem.h"
#include "fight.h"
#include "loggederrors.h"
#include "player.h"
#include "random.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using bench::CLIENTS;
using bench::FRAME_MS;

/// Walks about and turns every 500 ms, announcing its new course as a
/// creature announces a new command.
class Walker : public WorldObject
{
public:
    Walker(int id, const char* type) : WorldObject(id)
    {
        m_type = type;
        m_subtype = "walker";
        m_layer = LAYER_NORMAL;
        m_shape.m_type = Shape::CIRCLE;
        m_shape.m_radius = 0.5f;
        m_turn = Random::randomFloat() * 500.0f;
    }

    bool update(float time) override
    {
        m_turn -= time;
        if (m_turn <= 0.0f)
        {
            m_turn += 500.0f;
            float angle = Random::randomFloat() * 6.2831853f;
            setSpeed(Vector(std::cos(angle), std::sin(angle)) * 0.003f, true);
            addToNetEventMask(NETEVENT_SHAPE);
        }
        Vector next = getPosition() + getSpeed() * time;
        if (next.m_x < 2.0f || next.m_y < 2.0f || next.m_x > 254.0f || next.m_y > 254.0f)
            setSpeed(getSpeed() * -1.0f, true);
        else
            moveTo(next.m_x, next.m_y);
        return true;
    }

private:
    float m_turn;
};

/// A host World of 8 standing players (7 of them remote) in one region of 64 x 64 cells with the given
/// walkers, the game's abilities and the functions its scripts define (the local player's update calls
/// one every frame).
bench::CountingNetwork* makeHost(int walkers)
{
    Random::srand(17);
    // The World opens its Lua state when it starts.
    World::createWorld(true, 0, true, 8);
    EventSystem::doFile(VELMORA_GAME_DATA "/lua/base.lua");
    Action::loadAbilityData(VELMORA_GAME_DATA "/abilities/abilities.xml");
    World* world = World::getWorld();
    bench::CountingNetwork* network = new bench::CountingNetwork(8);
    world->setNetwork(network);
    Region* region = new Region(64, 64, 1, "bench");
    world->insertRegion(1, std::unique_ptr<Region>(region));
    for (int i = 0; i < walkers; ++i)
        region->insertObject(new Walker(World::newObjectId(), "MONSTER"), 8.0f + Random::randomFloat() * 240.0f,
                             8.0f + Random::randomFloat() * 240.0f);
    for (int slot = -1; slot < CLIENTS; ++slot)
    {
        Player* player = new Player(World::newObjectId(), "");
        world->insertPlayer(std::unique_ptr<Player>(player), slot);
        if (slot == -1)
            world->setLocalPlayer(player);
        region->insertObject(player, 128.0f + slot, 128.0f);
    }
    return network;
}

void BM_WorldUpdate500Walkers8Players(benchmark::State& state)
{
    bench::LoggedErrors errors;
    makeHost(500);
    World* world = World::getWorld();
    for (auto _ : state)
        world->update(FRAME_MS);
    errors.check(state);
    World::deleteWorld();
    Action::clearAbilityData();
    EventSystem::cleanup();
}
BENCHMARK(BM_WorldUpdate500Walkers8Players)->Unit(benchmark::kMicrosecond);

/// Bytes a host sends each client per second of game time while 50 walkers move around 8 players.
void BM_HostBytesPerClientSecond(benchmark::State& state)
{
    bench::LoggedErrors errors;
    bench::CountingNetwork* network = makeHost(50);
    World* world = World::getWorld();
    const int frames = 250;
    for (auto _ : state)
    {
        for (int i = 0; i < frames; ++i)
            world->update(FRAME_MS);
    }
    double seconds = state.iterations() * frames * FRAME_MS / 1000.0;
    state.counters["bytes_per_client_second"] = network->m_bytes / seconds / CLIENTS;
    errors.check(state);
    World::deleteWorld();
    Action::clearAbilityData();
    EventSystem::cleanup();
}
BENCHMARK(BM_HostBytesPerClientSecond)->Unit(benchmark::kMillisecond);
} // namespace
