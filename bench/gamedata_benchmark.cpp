// Loading a whole game data folder: the World's full load plus the player
// classes, templates and object groups. The folder is VELMORA_BENCH_DATA when
// set, else the test fixtures.

#include "eventsystem.h"
#include "objectfactory.h"
#include "scriptapi.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
void BM_LoadGameDataFolder(benchmark::State& state)
{
    const char* folder = std::getenv("VELMORA_BENCH_DATA");
    ScriptApi::registerAll();
    World::setDataFileLister(World::folderLister(folder != nullptr ? folder : VELMORA_TEST_DATA "/gamedata"));
    for (auto _ : state)
    {
        World::loadApplicationData(DATA_PLAYERCLASSES | DATA_OBJECTS);
        World::createWorld(true, 0, true, 1);
        World::getWorld()->addDataReloadBits(DATA_WORLD_FULL_LOAD);
        World::getWorld()->loadGameData();
        World::deleteWorld();
        EventSystem::cleanup();
        ObjectFactory::reset();
    }
    World::setDataFileLister(nullptr);
}
BENCHMARK(BM_LoadGameDataFolder)->Unit(benchmark::kMillisecond);
} // namespace
