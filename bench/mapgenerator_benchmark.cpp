#include "mapgenerator.h"
#include "mapsample.h"
#include "objectfactory.h"
#include "region.h"
#include "regiondata.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <memory>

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
