// Bandwidth and frame cost of a fight on a host World with the game's own data.

#include "fight.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
using bench::CLIENTS;
using bench::Fight;
using bench::FRAME_MS;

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
