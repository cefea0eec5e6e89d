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
#include <memory>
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
/// The game's own forest from its data folder at dim x dim cells; a new seed each time. Times the
/// generation, not the deletion of the region, and prints the time per tile (cell) and how much
/// longer the first generation after loading the data took than the median one.
void BM_GenerateForest(benchmark::State& state)
{
    World::DataFileLister lister = World::folderLister(VELMORA_GAME_DATA);
    World::setDataFileLister(lister);
    World::loadApplicationData(DATA_OBJECTS);
    World::createWorld(true, 0, true, 1);
    World* world = World::getWorld();
    world->addDataReloadBits(DATA_WORLD_FULL_LOAD);
    world->loadGameData();
    RegionData* forest = world->getRegionData(world->getRegionId("forest"));
    if (forest == nullptr)
    {
        state.SkipWithError("no forest in the game data");
        return;
    }
    // The World's own record, which goes with it.
    RegionData& data = *forest;
    data.m_dimx = data.m_dimy = static_cast<short>(state.range(0));
    const double tiles = static_cast<double>(data.m_dimx) * data.m_dimy;

    size_t objects = 0;
    auto generate = [&data, &objects](int seed)
    {
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(data, seed));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (region != nullptr)
            objects += region->getStaticObjects().size() + region->getObjects().size();
        return seconds;
    };
    const double first = generate(1);
    std::vector<double> times;
    int seed = 1;
    for (auto _ : state)
    {
        times.push_back(generate(++seed));
        state.SetIterationTime(times.back());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["seconds_per_tile"] =
        benchmark::Counter(tiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["first_over_median"] = first / median;
    state.counters["objects"] =
        benchmark::Counter(static_cast<double>(objects) / (times.size() + 1), benchmark::Counter::kDefaults);

    World::deleteWorld();
    World::setDataFileLister(nullptr);
    ObjectFactory::reset();
    EventSystem::cleanup();
}
BENCHMARK(BM_GenerateForest)->Arg(90)->Arg(128)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
