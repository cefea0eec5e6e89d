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
    const int types[] = {ITEM_WEAPON, ITEM_ARMOR, ITEM_RING, ITEM_SHIELD, ITEM_HELMET, ITEM_AMULET};
    for (int i = 0; i < 60; ++i)
    {
        ItemBasicData* data = new ItemBasicData();
        data->m_subtype = "item_" + std::to_string(i);
        data->m_type = types[i % 6];
        data->m_size = i % 3;
        data->m_price = 10 * i;
        data->m_minEnchant = 5;
        data->m_maxEnchant = 60;
        data->m_enchantMultiplier = 1;
        for (int k : {0, 1, 3, 7, 12, 13, 16, 20, 22})
            data->m_modifierWeights[k] = 1.0f + static_cast<float>(k % 4);
        if (data->m_type == ITEM_WEAPON)
            data->m_weaponAttribute = std::make_unique<WeaponAttribute>();
        ItemFactory::registerItem(data->m_type, data->m_subtype, data);
        ItemFactory::registerItemDrop(data->m_subtype, DropChance{i % 20, 1.0f + static_cast<float>(i % 5), i % 3});
    }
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
