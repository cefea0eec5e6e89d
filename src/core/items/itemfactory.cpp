/*
 * Keeps static tables of registered subtype records, subtype types and drop chances, and builds
 * items from them. createItemFromDropSlot picks a size from a DropSlot, then a subtype from the
 * drop-table entries of that size and level range, then a magic power, and passes these to
 * createItem. createItem copies the registered record into a new Item, has createMagicMods spend
 * the power on weighted modifier kinds through applyMagicMod, and then recomputes the price.
 * Subtypes must be registered before items of them are created, because an unregistered subtype
 * yields a bare item. cleanup empties all three tables and deletes the records.
 */
#include "itemfactory.h"

#include "logger.h"
#include "random.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The map owns each record, so replacing or clearing an entry deletes the old record.
std::map<std::string, std::unique_ptr<ItemBasicData>> ItemFactory::s_itemData;
std::map<std::string, int> ItemFactory::s_itemTypes;
// A multimap, so one subtype may have several drop entries; createItemFromDropSlot treats each
// entry as a separate candidate.
std::multimap<std::string, DropChance> ItemFactory::s_dropTable;

namespace
{
/// Rounds up and saturates to the int range (modifier strengths come from data).
int ceilInt(float value)
{
    // Works in double so the int limits compare exactly. NaN fails both comparisons and gives 0,
    // and values at or below the int minimum give the minimum. Example: 0.03f * 50 is about 1.5
    // and gives 2.
    double c = std::ceil(static_cast<double>(value));
    if (!(c > std::numeric_limits<int>::min()))
        return c != c ? 0 : std::numeric_limits<int>::min();
    if (c >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(c);
}

int truncInt(float value)
{
    double t = std::trunc(static_cast<double>(value));
    // NaN gives 0. Other values are clamped in double before the cast, since casting an
    // out-of-range double to int is undefined.
    if (t != t)
        return 0;
    t = std::max<double>(std::min<double>(t, std::numeric_limits<int>::max()), std::numeric_limits<int>::min());
    return static_cast<int>(t);
}

/// Adds a random spread around b to an element's min and max damage.
void damageSpread(Damage& d, int element, float b, float low, float high)
{
    // The offset lo lies between low*b and high*b. Example: b 10, low 0.2, high 0.6 and r 0.5 give
    // lo about 4, so min rises by 6 and max by 14.
    float r = Random::randomFloat();
    float lo = low * b + r * (high * b - low * b);
    d.m_minDamage[element] += ceilInt(b - lo);
    d.m_maxDamage[element] += ceilInt(b + lo);
}
} // namespace

void DropSlot::init(float pbig, float pmedium, float psmall, float pgold, int minLevel, int maxLevel, int minGold,
                    int maxGold, float magicProb, float magicPower)
{
    m_pbig = pbig;
    m_pmedium = pmedium;
    m_psmall = psmall;
    m_pgold = pgold;
    // This goes negative when the four chances add up to more than 1; getDropWeights computes its
    // own remainder.
    m_pnothing = 1.0f - pbig - pmedium - psmall - pgold;
    m_minLevel = minLevel;
    m_maxLevel = maxLevel;
    m_minGold = minGold;
    m_maxGold = maxGold;
    m_magicProb = magicProb;
    m_magicPower = magicPower;
}

int chooseWeightedIndex(const float* weights, int count, float total)
{
    // Subtracts weights from a roll in [0, total). Example: weights {1, 3}, total 4 and roll 2.5
    // leave 1.5 after index 0 and -1.5 after index 1, so the result is 1. If float rounding leaves
    // the roll above zero after the last weight, the result falls back to 0.
    float r = Random::randomFloat() * total;
    for (int i = 0; i < count; ++i)
    {
        r -= weights[i];
        if (r <= 0.0f)
            return i;
    }
    return 0;
}

int chooseWeightedIndexVector(const std::vector<float>& weights)
{
    float total = 0.0f;
    for (float w : weights)
        total += w;
    return chooseWeightedIndex(weights.data(), static_cast<int>(weights.size()), total);
}

ItemBasicData* ItemFactory::getItemBasicData(const std::string& subtype)
{
    auto it = s_itemData.find(subtype);
    return it != s_itemData.end() ? it->second.get() : nullptr;
}

int ItemFactory::getItemType(const std::string& subtype)
{
    auto it = s_itemTypes.find(subtype);
    return it != s_itemTypes.end() ? it->second : ITEM_NOITEM;
}

std::string ItemFactory::getItemName(const std::string& subtype)
{
    auto it = s_itemData.find(subtype);
    return it != s_itemData.end() ? it->second->m_name : subtype;
}

Item* ItemFactory::createGold(int amount, int id)
{
    // Item(0) may take a fresh object id; a nonzero id passed in replaces it.
    Item* item = new Item(0);
    if (id != 0)
        item->m_id = id;
    item->m_size = ITEM_GOLD;
    item->m_type = ITEM_GOLD_TYPE;
    item->m_subtype = "gold";
    item->m_price = Item::boundGold(amount);
    return item;
}

Item* ItemFactory::createItem(int type, const std::string& subtype, int id, float magicPower, int rarity)
{
    // Type 0 gives no item. The gold type ignores the subtype and gives an amount of 0.
    if (type == ITEM_NOITEM)
        return nullptr;
    if (type == ITEM_GOLD_TYPE)
        return createGold(0, id);

    ItemBasicData* data = getItemBasicData(subtype);
    if (data == nullptr)
    {
        LOG_WARNING("Item type %s unknown", subtype.c_str());
        // An unknown subtype gets no parts, no modifiers and price 0, and its id is set exactly as
        // passed.
        Item* item = new Item(0);
        item->m_id = id;
        item->m_type = type;
        item->m_subtype = subtype;
        return item;
    }

    Item* item = new Item(*data, id);
    // Reset so that m_magicPower sums only the enchant values that createMagicMods spends on this
    // item.
    item->m_magicPower = 0;
    item->m_rarity = rarity;
    createMagicMods(item, data->m_modifierWeights, magicPower, data->m_minEnchant, data->m_maxEnchant,
                    data->m_enchantMultiplier, false, 4);
    // Runs after the modifiers so the price increment sees the parts they added.
    item->calcPrice();
    return item;
}

void ItemFactory::registerItem(int type, const std::string& subtype, ItemBasicData* data, bool silent)
{
    auto it = s_itemData.find(subtype);
    if (it != s_itemData.end() && !silent)
        LOG_WARNING("Duplicate item data: %s", subtype.c_str());
    // reset deletes the record that was registered before; a duplicate only logs a warning.
    s_itemData[subtype].reset(data);
    s_itemTypes[subtype] = type;
}

void ItemFactory::registerItemDrop(const std::string& subtype, const DropChance& chance)
{
    s_dropTable.emplace(subtype, chance);
}

void ItemFactory::cleanup()
{
    LOG_DEBUG("cleanup");
    s_itemData.clear();
    s_itemTypes.clear();
    s_dropTable.clear();
}

void ItemFactory::applyMagicMod(Item* item, int kind, float w)
{
    // Resistances, multipliers and attack speed grow with the square root. Example: w 100 gives q
    // 10, so fire resistance rises by 6, a multiplier by a factor of 1.06 and attack speed by 150.
    float q = w > 0.0f ? std::sqrt(w) : 0.0f;
    // Kinds above 11, except 20, need the weapon part and the others need the equip part. A kind
    // with no case below only creates its part.
    if (kind > 11 && kind != 20)
    {
        if (!item->m_weaponAttribute)
        {
            item->m_weaponAttribute = std::make_unique<WeaponAttribute>();
            item->m_weaponAttribute->m_weaponType = "notype";
        }
    }
    else if (!item->m_equipEffect)
    {
        item->m_equipEffect = std::make_unique<BaseAttributesMod>();
    }

    // Each of e and d is dereferenced only by cases whose part was created just above, so the null
    // one is never touched.
    BaseAttributesMod* e = item->m_equipEffect.get();
    Damage* d = item->m_weaponAttribute ? &item->m_weaponAttribute->m_damage : nullptr;
    switch (kind)
    {
        case 0:
            e->m_dmaxHealth += ceilInt(0.15f * w);
            break;
        case 1:
            e->m_darmor = addShort(e->m_darmor, ceilInt(0.08f * w));
            break;
        case 2:
            e->m_dblock = addShort(e->m_dblock, ceilInt(0.08f * w));
            break;
        case 3:
            e->m_dstrength = addShort(e->m_dstrength, ceilInt(0.03f * w));
            break;
        case 4:
            e->m_ddexterity = addShort(e->m_ddexterity, ceilInt(0.03f * w));
            break;
        case 5:
            e->m_dmagicPower = addShort(e->m_dmagicPower, ceilInt(0.03f * w));
            break;
        case 6:
            e->m_dwillpower = addShort(e->m_dwillpower, ceilInt(0.03f * w));
            break;
        case 7:
            e->m_dresistances[DAMAGE_PHYSICAL] = addShort(e->m_dresistances[DAMAGE_PHYSICAL], ceilInt(0.3f * q));
            break;
        case 8:
            e->m_dresistances[DAMAGE_FIRE] = addShort(e->m_dresistances[DAMAGE_FIRE], ceilInt(0.6f * q));
            break;
        case 9:
            e->m_dresistances[DAMAGE_ICE] = addShort(e->m_dresistances[DAMAGE_ICE], ceilInt(0.6f * q));
            break;
        case 10:
            e->m_dresistances[DAMAGE_AIR] = addShort(e->m_dresistances[DAMAGE_AIR], ceilInt(0.6f * q));
            break;
        case 11:
            for (int element : {DAMAGE_FIRE, DAMAGE_ICE, DAMAGE_AIR})
                e->m_dresistances[element] = addShort(e->m_dresistances[element], ceilInt(0.3f * q));
            break;
        case 12:
            // The physical base is 0.036 * w, lower than the 0.06 * w used for the other elements.
            damageSpread(*d, DAMAGE_PHYSICAL, 0.6f * (0.06f * w), 0.2f, 0.6f);
            break;
        case 13:
            damageSpread(*d, DAMAGE_FIRE, 0.06f * w, 0.2f, 0.5f);
            break;
        case 14:
            damageSpread(*d, DAMAGE_ICE, 0.06f * w, 0.1f, 0.3f);
            break;
        case 15:
            damageSpread(*d, DAMAGE_AIR, 0.06f * w, 0.4f, 0.8f);
            break;
        case 16:
            d->m_multiplier[DAMAGE_PHYSICAL] *= 1.0f + 0.006f * q;
            break;
        case 17:
            d->m_multiplier[DAMAGE_FIRE] *= 1.0f + 0.006f * q;
            break;
        case 18:
            d->m_multiplier[DAMAGE_ICE] *= 1.0f + 0.006f * q;
            break;
        case 19:
            d->m_multiplier[DAMAGE_AIR] *= 1.0f + 0.006f * q;
            break;
        case 20:
            // Truncates instead of rounding up like the other kinds.
            e->m_dattackSpeed = addShort(e->m_dattackSpeed, truncInt(15.0f * q));
            break;
        case 22:
            d->m_attack += ceilInt(0.4f * w);
            break;
        case 23:
            d->m_power += ceilInt(0.4f * w);
            break;
        default:
            break;
    }
}

int ItemFactory::createMagicMods(Item* item, const float* weights, float magicPower, float minEnchant, float maxEnchant,
                                 float enchantMultiplier, bool allowRepeats, int maxCount)
{
    float power = magicPower;
    // A non-zero power below minEnchant gives no modifiers, except on rings and amulets, which get
    // just enough power for one.
    if (minEnchant > power && power != 0.0f)
    {
        // Rings and amulets are always magical.
        if (item->m_type == ITEM_RING || item->m_type == ITEM_AMULET)
            power = minEnchant + 1.0f;
        else
            return 0;
    }

    float w[NR_MAGIC_MODS];
    float total = 0.0f;
    for (int i = 0; i < NR_MAGIC_MODS; ++i)
    {
        // Kinds already set on the item get weight 0 unless allowRepeats is set.
        w[i] = (!allowRepeats && item->m_magicMods.test(i)) ? 0.0f : weights[i];
        total += w[i];
    }
    // Also returns 0 when the power is 0 and minEnchant is positive.
    if (minEnchant > power)
        return 0;

    int count = 0;
    int level = 0;
    while (count < maxCount && total >= 0.001f)
    {
        // Each modifier spends a random amount in [minEnchant, maxEnchant), capped by the power
        // left. Example: min 10, max 30, power 50; rolls of 20 and then 25 spend 45 and leave 5.
        // Since 5 is below 10, the loop stops after two modifiers and m_magicPower has grown by
        // 45.
        float x = minEnchant + Random::randomFloat() * (maxEnchant - minEnchant);
        float v = std::min(x, power);
        item->m_magicPower += v;
        power -= v;
        float strength = v * enchantMultiplier;

        int kind = chooseWeightedIndex(w, NR_MAGIC_MODS, total);
        ++count;
        // Example: v 100 gives trunc(9 - 5) = 4. The highest value over all modifiers is kept,
        // capped at 80, and it can only raise the existing requirement.
        level = std::max(level, truncInt(0.09f * v - 5.0f));
        level = std::min(level, 80);

        applyMagicMod(item, kind, strength);
        if (item->m_rarity == ITEM_NORMAL)
            item->m_rarity = ITEM_MAGICAL;

        // Zeroing the chosen kind keeps it from being picked twice in one call and shrinks the
        // total the loop tests.
        total -= w[kind];
        w[kind] = 0.0f;
        item->m_magicMods.set(kind);
        if (!(minEnchant <= power))
            break;
    }
    item->m_levelRequirement = static_cast<signed char>(std::max<int>(item->m_levelRequirement, level));
    return count;
}

void ItemFactory::getDropWeights(const DropSlot& slot, float multiplier, float weights[5])
{
    weights[ITEM_BIG] = slot.m_pbig * multiplier;
    weights[ITEM_MEDIUM] = slot.m_pmedium * multiplier;
    weights[ITEM_SMALL] = slot.m_psmall * multiplier;
    weights[ITEM_GOLD] = slot.m_pgold * multiplier;
    // Example: chances 0.2, 0.3, 0.3 and 0.4 at multiplier 1 give nothing -0.2. Each chance is
    // then divided by 1.2, so the four add up to 1.
    float nothing = 1.0f - weights[0] - weights[1] - weights[2] - weights[3];
    weights[4] = nothing;
    if (nothing < 0.0f)
    {
        // More than certain: scale the four chances to a sum of 1.
        for (int i = 0; i < 4; ++i)
            weights[i] /= (1.0f - nothing);
    }
}

Item* ItemFactory::createItemFromDropSlot(const DropSlot& slot, float multiplier)
{
    // A negative maximum level disables the slot.
    if (slot.m_maxLevel < 0)
        return nullptr;
    float weights[5];
    getDropWeights(slot, multiplier, weights);
    // Indices 0 to 3 are the item sizes, and 4 means nothing drops.
    int choice = chooseWeightedIndex(weights, 5, 1.0f);
    if (choice == 4)
        return nullptr;
    if (choice == ITEM_GOLD)
    {
        // Computed in long long so that max - min + 1 cannot overflow. Example: min 5 and max 10
        // give a range of 6 and amounts from 5 to 10.
        float range = static_cast<float>(static_cast<long long>(slot.m_maxGold) - slot.m_minGold + 1);
        long long amount = static_cast<long long>(slot.m_minGold) + truncInt(Random::randomFloat() * range);
        if (amount < 1)
            return nullptr;
        amount = std::min<long long>(amount, std::numeric_limits<int>::max());
        return createGold(static_cast<int>(amount), 0);
    }

    std::vector<const std::string*> subtypes;
    std::vector<float> probabilities;
    for (const auto& entry : s_dropTable)
    {
        const DropChance& c = entry.second;
        // Only the magnitude of a negative level is checked, and only against the maximum.
        // Example: for a slot of 5 to 10, levels 7 and -3 qualify, while 3 and 12 do not. The cast
        // to long long keeps abs defined for the int minimum.
        if (c.m_size == choice && std::abs(static_cast<long long>(c.m_level)) <= slot.m_maxLevel &&
            (c.m_level <= 0 || c.m_level >= slot.m_minLevel) && c.m_probability > 0.0f)
        {
            subtypes.push_back(&entry.first);
            probabilities.push_back(c.m_probability);
        }
    }
    if (subtypes.empty())
        return nullptr;

    // Points at a key of the drop table, which stays valid because nothing changes the table here.
    const std::string& subtype = *subtypes[chooseWeightedIndexVector(probabilities)];
    int type = getItemType(subtype);

    float power = 0.0f;
    float r = Random::randomFloat();
    // Rings and amulets are always enchanted. The power lies in [0.25 * magicPower, magicPower).
    if (slot.m_magicProb > r || type == ITEM_RING || type == ITEM_AMULET)
    {
        float mp = slot.m_magicPower;
        power = 0.25f * mp + Random::randomFloat() * (mp - 0.25f * mp);
    }
    // Rarity 0 starts the item as normal, and createMagicMods raises it to magical once a modifier
    // is applied.
    return createItem(type, subtype, 0, power, 0);
}
