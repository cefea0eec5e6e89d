/*
 * Tests ItemFactory: createItem from registered data, magic modifiers, drop weights, gold drops,
 * drop candidates filtered by level, size and probability, reproducible seeded drops, and
 * chooseWeightedIndex. The fixture's add registers ItemBasicData, and TearDown calls cleanup and
 * resets the world link so no registration or id source leaks into the next test. Random::srand
 * before each random step makes results repeatable.
 */
#include "itemfactory.h"

#include "itemtestutil.h"
#include "random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class ItemFactoryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ItemFactory::cleanup();
        Item::setWorldLink(ItemWorldLink());
    }

    /// Registers a subtype with the given enchantment and one weight per listed kind.
    static ItemBasicData* add(const std::string& subtype, int type, int size, float minEnchant, float maxEnchant,
                              std::initializer_list<int> kinds, float weight = 1)
    {
        // Handed to registerItem and not deleted here. The pointer is returned because the
        // registry keeps using it: fields set after registration, such as price, still reach
        // created items.
        ItemBasicData* data = new ItemBasicData();
        data->m_subtype = subtype;
        data->m_type = type;
        data->m_size = size;
        data->m_name = subtype;
        data->m_minEnchant = minEnchant;
        data->m_maxEnchant = maxEnchant;
        data->m_enchantMultiplier = 1;
        for (int k : kinds)
            data->m_modifierWeights[k] = weight;
        ItemFactory::registerItem(type, subtype, data);
        return data;
    }

    static std::unique_ptr<Item> create(const std::string& subtype, float power)
    {
        // Looks the type up from the subtype and creates with id 7, the given power and rarity 0.
        return std::unique_ptr<Item>(ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 7, power, 0));
    }
};

// Arguments follow DropSlot::init: chances for big, medium, small and gold, the level range, the
// gold amount range, then magic probability and power.
DropSlot slot(float pbig, float pmedium, float psmall, float pgold, int minLevel = 0, int maxLevel = 10,
              int minGold = 1, int maxGold = 1, float magicProb = 0, float magicPower = 0)
{
    DropSlot s;
    s.init(pbig, pmedium, psmall, pgold, minLevel, maxLevel, minGold, maxGold, magicProb, magicPower);
    return s;
}

/// The subtype, or "gold <amount>", or "-" for nothing, of each of n drops.
std::vector<std::string> roll(const DropSlot& s, int n, float multiplier = 1)
{
    std::vector<std::string> drops;
    for (int i = 0; i < n; ++i)
    {
        std::unique_ptr<Item> item(ItemFactory::createItemFromDropSlot(s, multiplier));
        if (!item)
            drops.push_back("-");
        else if (item->m_type == ITEM_GOLD_TYPE)
            drops.push_back("gold " + std::to_string(item->m_price));
        else
            drops.push_back(item->m_subtype + " " + std::to_string(item->m_magicMods.count()));
    }
    return drops;
}
} // namespace

TEST_F(ItemFactoryTest, CreateItem)
{
    // Type 0 gives nullptr; type 10 gives gold whatever the subtype, with price 0 and the given
    // id.
    EXPECT_EQ(nullptr, ItemFactory::createItem(0, "sword", 1));
    std::unique_ptr<Item> gold(ItemFactory::createItem(10, "whatever", 5));
    EXPECT_EQ(ITEM_GOLD_TYPE, gold->m_type);
    EXPECT_EQ(ITEM_GOLD, gold->m_size);
    EXPECT_EQ("gold", gold->m_subtype);
    EXPECT_EQ(0, gold->m_price);
    EXPECT_EQ(5, gold->m_id);

    ItemBasicData* data = add("axe", ITEM_WEAPON, ITEM_BIG, 0, 0, {});
    data->m_price = 50;
    data->m_levelRequirement = 3;
    data->m_weaponAttribute = std::make_unique<WeaponAttribute>();
    // The registered type and size win over the requested ring. The price is 50 plus the bare-item
    // increment of 2, and the weapon part is a separate object from the registered one.
    std::unique_ptr<Item> axe(ItemFactory::createItem(ITEM_RING, "axe", 0, 0, ITEM_RARE));
    EXPECT_EQ(ITEM_WEAPON, axe->m_type) << "the registered type wins";
    EXPECT_EQ(ITEM_BIG, axe->m_size);
    EXPECT_EQ(52, axe->m_price) << "plus the price increment";
    EXPECT_EQ(3, axe->m_levelRequirement);
    EXPECT_EQ(ITEM_RARE, axe->m_rarity);
    EXPECT_TRUE(axe->m_weaponAttribute);
    EXPECT_NE(data->m_weaponAttribute.get(), axe->m_weaponAttribute.get());

    ItemWorldLink link;
    link.newObjectId = [] { return 99; };
    Item::setWorldLink(link);
    // An unknown subtype logs a warning but still gives an item with the given type, subtype and
    // id, 0 included, even with a world link. createGold with id 0 draws from the link instead.
    LogCapture log;
    std::unique_ptr<Item> unknown(ItemFactory::createItem(ITEM_HELMET, "crown", 0));
    EXPECT_EQ(std::vector<std::string>{"[W] Item type crown unknown"}, log.lines());
    EXPECT_EQ(ITEM_HELMET, unknown->m_type);
    EXPECT_EQ("crown", unknown->m_subtype);
    EXPECT_EQ(0, unknown->m_id) << "the given id, also when it is 0";
    EXPECT_EQ(99, std::unique_ptr<Item>(ItemFactory::createGold(3, 0))->m_id);
}

TEST_F(ItemFactoryTest, MagicModifierExamples)
{
    // min_enchant above the power: nothing, except rings and amulets get min_enchant + 1.
    add("sword", ITEM_WEAPON, ITEM_MEDIUM, 30, 60, {1, 3, 12});
    add("ring", ITEM_RING, ITEM_SMALL, 30, 60, {1, 3});
    Random::srand(11);
    EXPECT_EQ(0u, create("sword", 0)->m_magicMods.count());
    EXPECT_EQ(0u, create("sword", 20)->m_magicMods.count());
    std::unique_ptr<Item> ring = create("ring", 20);
    EXPECT_GE(ring->m_magicMods.count(), 1u);
    // Power 20 is below min_enchant 30, so the ring's power is raised to 31 and its magic power
    // ends between 30 and 31.
    EXPECT_GE(ring->m_magicPower, 30.0f) << "the power was raised to 31";
    EXPECT_LE(ring->m_magicPower, 31.0f);
    EXPECT_EQ(ITEM_MAGICAL, ring->m_rarity);

    // One weight: one modifier of strength min(x, 50), then the weights are used up.
    add("shield", ITEM_SHIELD, ITEM_MEDIUM, 0, 100, {1});
    Random::srand(4242);
    // Reseeding reproduces the factory's first draw; with power 50 the strength is min(x, 50), and
    // armor is ceil(0.08 * strength).
    float x = Random::randomFloat() * 100.0f;
    Random::srand(4242);
    std::unique_ptr<Item> shield = create("shield", 50);
    float v = std::min(x, 50.0f);
    EXPECT_EQ(v, shield->m_magicPower);
    ASSERT_TRUE(shield->m_equipEffect);
    EXPECT_EQ(static_cast<int>(std::ceil(0.08f * v)), shield->m_equipEffect->m_darmor);
    EXPECT_EQ(ModifierBits().set(1), shield->m_magicMods);

    // Power and min_enchant 0: up to four kinds of strength 0 still apply.
    add("cap", ITEM_HELMET, ITEM_SMALL, 0, 0, {1, 2, 3, 12, 22});
    std::unique_ptr<Item> cap = create("cap", 0);
    // Four of the five weighted kinds are applied even at power 0, and any equip effect they leave
    // equals the default.
    EXPECT_EQ(4u, cap->m_magicMods.count());
    EXPECT_EQ(ITEM_MAGICAL, cap->m_rarity);
    EXPECT_EQ(0.0f, cap->m_magicPower);
    if (cap->m_equipEffect)
    {
        EXPECT_EQ(BaseAttributesMod(), *cap->m_equipEffect);
    }

    // Level requirement: 0.09 * 100 - 5 = 4; 1000 gives 80, not 85.
    add("amulet", ITEM_AMULET, ITEM_SMALL, 100, 100, {3});
    EXPECT_EQ(4, create("amulet", 100)->m_levelRequirement);
    add("crown", ITEM_HELMET, ITEM_SMALL, 1000, 1000, {3});
    std::unique_ptr<Item> crown = create("crown", 1000);
    EXPECT_EQ(80, crown->m_levelRequirement);
    // Strength is ceil(0.03 * 1000) = 30.
    EXPECT_EQ(static_cast<short>(std::ceil(0.03f * 1000)), crown->m_equipEffect->m_dstrength);
}

TEST_F(ItemFactoryTest, RepeatsAndKinds)
{
    Item item(1);
    item.m_type = ITEM_WEAPON;
    float weights[NR_MAGIC_MODS] = {};
    weights[13] = 1;
    weights[16] = 1;
    weights[20] = 1;
    Random::srand(5);
    // The weights allow only kinds 13, 16 and 20, and all three are applied. The weapon part
    // created on the way gets the weapon type "notype".
    EXPECT_EQ(3, ItemFactory::createMagicMods(&item, weights, 300, 100, 100, 1, false, 10));
    ASSERT_TRUE(item.m_weaponAttribute);
    EXPECT_EQ("notype", item.m_weaponAttribute->m_weaponType);
    const Damage& d = item.m_weaponAttribute->m_damage;
    // Fire spread around b = 6: lo in [1.2, 3), so min + [4, 5] and max + [8, 9].
    EXPECT_GE(d.m_minDamage[DAMAGE_FIRE], 4.0f);
    EXPECT_LE(d.m_minDamage[DAMAGE_FIRE], 5.0f);
    EXPECT_GE(d.m_maxDamage[DAMAGE_FIRE], 8.0f);
    EXPECT_LE(d.m_maxDamage[DAMAGE_FIRE], 9.0f);
    // The physical multiplier ends at 1.06 and the equip effect's attack speed at 150.
    EXPECT_FLOAT_EQ(1.06f, d.m_multiplier[DAMAGE_PHYSICAL]);
    ASSERT_TRUE(item.m_equipEffect);
    EXPECT_EQ(150, item.m_equipEffect->m_dattackSpeed);

    // Without repeats the kinds already applied are left out.
    EXPECT_EQ(0, ItemFactory::createMagicMods(&item, weights, 300, 100, 100, 1, false, 10));
    // With true an applied kind may come again, and at 100 instead of 300 one modifier is made.
    EXPECT_EQ(1, ItemFactory::createMagicMods(&item, weights, 100, 100, 100, 1, true, 10));
}

TEST_F(ItemFactoryTest, DropSlotWeights)
{
    // Four chances above a sum of 1 are scaled to sum 1 (0.5 each becomes 0.25), and the fifth
    // entry is then -1. Otherwise they are multiplied (0.2 at 2 gives 0.4), and the fifth is what
    // remains of 1: 1 - 0.6 = 0.4, or 1 - 0.7 = 0.3.
    struct Case
    {
        DropSlot s;
        float multiplier;
        float expected[5];
    } cases[] = {
        {slot(0.5f, 0.5f, 0.5f, 0.5f), 1, {0.25f, 0.25f, 0.25f, 0.25f, -1}},
        {slot(0.2f, 0, 0, 0.1f), 2, {0.4f, 0, 0, 0.2f, 0.4f}},
        {slot(0.1f, 0.2f, 0.3f, 0.1f), 1, {0.1f, 0.2f, 0.3f, 0.1f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        float w[5];
        ItemFactory::getDropWeights(c.s, c.multiplier, w);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(c.expected[i], w[i], 1e-6) << i;
    }

    // One weapon per size, each with a drop chance, so every size has a candidate.
    for (int size : {ITEM_BIG, ITEM_MEDIUM, ITEM_SMALL})
    {
        std::string subtype = std::string("weapon_") + itemSizeName(size);
        add(subtype, ITEM_WEAPON, size, 0, 0, {});
        ItemFactory::registerItemDrop(subtype, DropChance{1, 1, size});
    }
    Random::srand(3);
    for (const std::string& drop : roll(slot(0.5f, 0.5f, 0.5f, 0.5f, 0, 10, 3, 3), 200))
        EXPECT_NE("-", drop) << "a slot with more than certain chances never drops nothing";

    // A max level of -1 is below the min level of 0, so every roll drops nothing.
    DropSlot disabled = slot(1, 0, 0, 0, 0, -1);
    EXPECT_EQ(std::vector<std::string>(5, "-"), roll(disabled, 5));
}

TEST_F(ItemFactoryTest, GoldDrops)
{
    Random::srand(8);
    // A range of 10 to 10 always gives 10. Over 500 draws the range 1 to 100 reaches both ends, so
    // both bounds are inclusive.
    EXPECT_EQ(std::vector<std::string>(20, "gold 10"), roll(slot(0, 0, 0, 1, 0, 0, 10, 10), 20));
    int low = 100;
    int high = 1;
    for (int i = 0; i < 500; ++i)
    {
        std::unique_ptr<Item> gold(ItemFactory::createItemFromDropSlot(slot(0, 0, 0, 1, 0, 0, 1, 100)));
        ASSERT_TRUE(gold);
        low = std::min(low, gold->m_price);
        high = std::max(high, gold->m_price);
    }
    EXPECT_EQ(1, low);
    EXPECT_EQ(100, high);
    EXPECT_EQ(std::vector<std::string>(20, "-"), roll(slot(0, 0, 0, 1, 0, 0, -5, 0), 20))
        << "an amount below 1 drops nothing";
}

TEST_F(ItemFactoryTest, DropCandidates)
{
    add("old_boots", ITEM_ARMOR, ITEM_MEDIUM, 0, 0, {});
    add("new_boots", ITEM_ARMOR, ITEM_MEDIUM, 0, 0, {});
    add("cursed", ITEM_ARMOR, ITEM_MEDIUM, 0, 0, {});
    add("plate", ITEM_ARMOR, ITEM_BIG, 0, 0, {});
    // Each DropChance gives a level, a probability and a size.
    ItemFactory::registerItemDrop("old_boots", DropChance{-5, 1, ITEM_MEDIUM});
    ItemFactory::registerItemDrop("new_boots", DropChance{3, 1, ITEM_MEDIUM});
    ItemFactory::registerItemDrop("cursed", DropChance{3, 0, ITEM_MEDIUM});
    ItemFactory::registerItemDrop("plate", DropChance{3, 1, ITEM_BIG});

    auto subtypes = [](const std::vector<std::string>& drops)
    {
        std::set<std::string> s;
        for (const std::string& d : drops)
            s.insert(d.substr(0, d.find(' ')));
        return s;
    };
    Random::srand(1);
    // Level -5 counts whenever max_level is at least 5, whatever min_level.
    EXPECT_EQ(std::set<std::string>{"old_boots"}, subtypes(roll(slot(0, 1, 0, 0, 50, 5), 50)));
    EXPECT_EQ(std::set<std::string>{"-"}, subtypes(roll(slot(0, 1, 0, 0, 4, 4), 20)));
    EXPECT_EQ((std::set<std::string>{"new_boots", "old_boots"}), subtypes(roll(slot(0, 1, 0, 0, 3, 5), 200)))
        << "probability 0 is never chosen";
    EXPECT_EQ(std::set<std::string>{"-"}, subtypes(roll(slot(0, 0, 1, 0, 0, 10), 20))) << "no small candidate";
}

TEST_F(ItemFactoryTest, SeededDropsAreReproducible)
{
    add("ring", ITEM_RING, ITEM_SMALL, 5, 40, {0, 1, 3, 4, 7, 8});
    add("blade", ITEM_WEAPON, ITEM_MEDIUM, 5, 40, {12, 13, 16, 22, 23});
    add("mail", ITEM_ARMOR, ITEM_BIG, 5, 40, {1, 2, 7, 11, 20});
    ItemFactory::registerItemDrop("ring", DropChance{2, 1, ITEM_SMALL});
    ItemFactory::registerItemDrop("blade", DropChance{2, 2, ITEM_MEDIUM});
    ItemFactory::registerItemDrop("mail", DropChance{2, 1, ITEM_BIG});
    // Every chance is 0.2, gold runs from 5 to 50, and magic has probability 0.5 at power 100.
    DropSlot s = slot(0.2f, 0.2f, 0.2f, 0.2f, 0, 10, 5, 50, 0.5f, 100);

    // Pinned: the first drops of seed 2024 (subtype, price, modifier bits).
    Random::srand(2024);
    std::vector<std::string> pinned;
    for (int i = 0; i < 12; ++i)
    {
        std::unique_ptr<Item> item(ItemFactory::createItemFromDropSlot(s));
        pinned.push_back(item ? item->m_subtype + " " + std::to_string(item->m_price) + " " +
                                    std::to_string(item->m_magicMods.to_ulong())
                              : "-");
    }
    // Pins the exact sequence; any change in how many random draws a drop uses, or in their order,
    // changes these strings.
    EXPECT_EQ(
        (std::vector<std::string>{"blade 6 8400896", "ring 4 265", "mail 2 0", "mail 2 0", "ring 6 266", "blade 2 0",
                                  "mail 7 1048710", "ring 3 25", "gold 7 0", "gold 46 0", "ring 6 27", "gold 9 0"}),
        pinned);

    Random::srand(2024);
    std::vector<std::string> first = roll(s, 100);
    Random::srand(2024);
    EXPECT_EQ(first, roll(s, 100));
    // The third run continues the same sequence rather than restarting it, so it differs.
    EXPECT_NE(first, roll(s, 100));

    std::set<std::string> kinds;
    for (const std::string& d : first)
        kinds.insert(d.substr(0, d.find(' ')));
    // All four kinds of drop and the empty drop appear within 100 rolls.
    EXPECT_EQ((std::set<std::string>{"-", "blade", "gold", "mail", "ring"}), kinds);
}

TEST_F(ItemFactoryTest, WeightedChoice)
{
    // rand() / 32768 * total, the first index at which the running rest is 0 or below.
    const float weights[] = {0, 1, 0, 3};
    Random::srand(77);
    std::vector<int> expected;
    for (int i = 0; i < 8; ++i)
    {
        // The running rest over weights 0, 1, 0, 3 gives index 0 only when r is 0, index 1 for r
        // up to 1, and index 3 otherwise. For example r = 2.5 goes 2.5, 1.5, 1.5, -1.5, which
        // stops at 3, so the zero-weight index 2 is never chosen.
        float r = Random::randomFloat() * 4;
        expected.push_back(r <= 0 ? 0 : (r <= 1 ? 1 : 3));
    }
    Random::srand(77);
    for (int e : expected)
        EXPECT_EQ(e, chooseWeightedIndex(weights, 4, 4));
}
