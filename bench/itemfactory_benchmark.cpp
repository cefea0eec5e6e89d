#include "benchitems.h"
#include "itemfactory.h"
#include "random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
/// A registry of 60 item types over the three sizes, each with several magic modifier weights.
void fillRegistry()
{
    bench::registerItemTypes(60, ITEM_AMULET);
    for (int i = 0; i < 60; ++i)
        ItemFactory::registerItemDrop("item_" + std::to_string(i),
                                      DropChance{i % 20, 1.0f + static_cast<float>(i % 5), i % 3});
}
} // namespace

// 100,000 random drops from a drop slot that always drops and makes half the items magical.
static void BM_RandomDrops(benchmark::State& state)
{
    fillRegistry();
    DropSlot slot;
    slot.init(0.3f, 0.3f, 0.3f, 0.1f, 0, 20, 10, 200, 0.5f, 150);
    Random::srand(1);
    for (auto _ : state)
    {
        for (int i = 0; i < 100000; ++i)
        {
            std::unique_ptr<Item> item(ItemFactory::createItemFromDropSlot(slot));
            benchmark::DoNotOptimize(item.get());
        }
    }
    ItemFactory::cleanup();
}
BENCHMARK(BM_RandomDrops)->Unit(benchmark::kMillisecond);
