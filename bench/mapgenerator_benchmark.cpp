#include "benchmain.h"
#include "mapgenerator.h"
#include "mapsample.h"
#include "objectfactory.h"
#include "region.h"
#include "regiondata.h"
#include "world.h"

#include "datareloadbits.h"
#include "eventsystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
/// The sample region of mapgen at dim x dim cells, with walls, groups and spawn points; a new seed each time.
void BM_GenerateRegion(benchmark::State& state)
{
    World::createWorld(true, 0, true, 1);
    mapsample::registerContent();
    RegionData data;
    mapsample::fillData(data, static_cast<short>(state.range(0)));
    int seed = 0;
    size_t objects = 0;
    for (auto _ : state)
    {
        std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(data, ++seed));
        objects += region->getStaticObjects().size() + region->getObjects().size();
    }
    state.counters["objects"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kAvgIterations);
    ObjectFactory::cleanup();
    World::deleteWorld();
}
BENCHMARK(BM_GenerateRegion)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
/// Loads the game's data into a new World; its forest's record, or null.
RegionData* loadForest()
{
    World::DataFileLister lister = World::folderLister(VELMORA_GAME_DATA);
    World::setDataFileLister(lister);
    World::loadApplicationData(DATA_OBJECTS);
    World::createWorld(true, 0, true, 1);
    World* world = World::getWorld();
    world->addDataReloadBits(DATA_WORLD_FULL_LOAD);
    world->loadGameData();
    return world->getRegionData(world->getRegionId("forest"));
}

void unloadForest()
{
    World::deleteWorld();
    World::setDataFileLister(nullptr);
    ObjectFactory::reset();
    EventSystem::cleanup();
}

/// Seconds to generate the region from the seed; the deletion is not timed.
double timeGeneration(const RegionData& data, int seed, size_t* objects = nullptr)
{
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(data, seed));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (region != nullptr && objects != nullptr)
        *objects += region->getStaticObjects().size() + region->getObjects().size();
    return seconds;
}

/// The game's own forest from its data folder at dim x dim cells; a new seed each time. Times the
/// generation, not the deletion of the region, and prints the time per tile (cell) and how much
/// longer the first generation after loading the data took than the median one.
void BM_GenerateForest(benchmark::State& state)
{
    RegionData* forest = loadForest();
    if (forest == nullptr)
    {
        state.SkipWithError("no forest in the game data");
        return;
    }
    // The World's own record, which goes with it.
    RegionData& data = *forest;
    data.m_dimx = data.m_dimy = static_cast<short>(state.range(0));
    // As the data loading does for the regions of the game's data.
    MapGenerator::prepareHeap(data);
    const double tiles = static_cast<double>(data.m_dimx) * data.m_dimy;

    size_t objects = 0;
    const double first = timeGeneration(data, 1, &objects);
    std::vector<double> times;
    int seed = 1;
    for (auto _ : state)
    {
        times.push_back(timeGeneration(data, ++seed, &objects));
        state.SetIterationTime(times.back());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["seconds_per_tile"] =
        benchmark::Counter(tiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["first_over_median"] = first / median;
    state.counters["objects"] =
        benchmark::Counter(static_cast<double>(objects) / (times.size() + 1), benchmark::Counter::kDefaults);
    unloadForest();
}
BENCHMARK(BM_GenerateForest)->Arg(90)->Arg(128)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

/// Run by the benchmark in a process of its own: loads the data, generates the forest at dim x dim
/// cells once, then FRESH_RUNS times more, and prints the first time and the median in seconds.
int bench::generateForestFresh(int dim)
{
    RegionData* forest = loadForest();
    if (forest == nullptr)
        return 1;
    forest->m_dimx = forest->m_dimy = static_cast<short>(dim);
    // As the data loading does for the regions of the game's data.
    MapGenerator::prepareHeap(*forest);
    const double first = timeGeneration(*forest, 1);
    std::vector<double> times;
    for (int seed = 2; seed < 2 + FRESH_RUNS; ++seed)
        times.push_back(timeGeneration(*forest, seed));
    std::sort(times.begin(), times.end());
    std::printf("%.9f %.9f\n", first, times[times.size() / 2]);
    unloadForest();
    return 0;
}

namespace
{
/// The first forest of a fresh process over the median one: each run starts this program anew
/// (bench::generateForestFresh), so nothing generated before warms its heap.
void BM_GenerateForestFirst(benchmark::State& state)
{
    const std::string dim = std::to_string(state.range(0));
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0)
    {
        state.SkipWithError("the program's own path is unknown");
        return;
    }
    program[length] = '\0';
    std::vector<double> ratios;
    double first = 0.0;
    for (auto _ : state)
    {
        const std::string command = "'" + std::string(program) + "' " + bench::FRESH_FOREST_ARGUMENT + " " + dim;
        FILE* child = popen(command.c_str(), "r");
        double median = 0.0;
        if (child == nullptr || std::fscanf(child, "%lf %lf", &first, &median) != 2 || pclose(child) != 0 ||
            median <= 0.0)
        {
            state.SkipWithError("the fresh process did not report");
            return;
        }
        ratios.push_back(first / median);
        state.SetIterationTime(first);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["first_over_median"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_GenerateForestFirst)
    ->Arg(32)
    ->Arg(90)
    ->Arg(256)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
