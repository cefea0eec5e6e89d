#ifndef VELMORA_BENCHITEMS_H
#define VELMORA_BENCHITEMS_H

// Item types the benchmarks register.

#include "itemfactory.h"

#include <memory>
#include <string>

namespace bench
{
/// Registers count item types "item_<i>" over the three sizes and six kinds (the
/// last one given), each with several magic modifier weights; weapons have their part.
inline void registerItemTypes(int count, int lastKind)
{
    const int types[] = {ITEM_WEAPON, ITEM_ARMOR, ITEM_RING, ITEM_SHIELD, ITEM_HELMET, lastKind};
    for (int i = 0; i < count; ++i)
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
    }
}
} // namespace bench

#endif
