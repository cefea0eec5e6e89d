/*
 * Tests Item::getDescription, which returns one coloured text line per entry. The fixture installs
 * a world link that lists three player classes, so class requirements print class names, and
 * TearDown removes it again. The first argument sets the selling value line, and the second says
 * which requirements are met; m_met is the default of ItemRequirementsMet.
 */
#include "item.h"

#include <gtest/gtest.h>

namespace
{
const std::string BASE = "[colour='FF2F2F2F']";
const std::string RED = "[colour='FFFF0000']";
const std::string GREEN = "[colour='FF00A000']";

// Display names with the tags a class requirement is matched against.
std::vector<PlayerClassTags> playerClasses()
{
    return {{"Warrior", {"warrior", "melee"}}, {"Archer", {"ranged"}}, {"Mage", {"caster"}}};
}

Item potion()
{
    Item item(1);
    item.m_type = ITEM_POTION;
    item.m_subtype = "Heal potion";
    item.m_price = 40;
    item.m_useupEffect = std::make_unique<DynAttributesMod>();
    item.m_useupEffect->m_dhealth = 50;
    return item;
}

class ItemDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ItemWorldLink link;
        link.playerClasses = &playerClasses;
        Item::setWorldLink(link);
    }
    void TearDown() override { Item::setWorldLink(ItemWorldLink()); }
    ItemRequirementsMet m_met;
};
} // namespace

// The name line is wrapped in BASE, then value and heal lines follow; factors 0 and 1 both give
// three lines, with no selling value line.
TEST_F(ItemDescriptionTest, PotionIsThreeLines)
{
    EXPECT_EQ((std::vector<std::string>{BASE + "Heal potion" + BASE + "\n", "Value: 40\n", "Heals 50 hitpoints\n"}),
              potion().getDescription(0, m_met));
    EXPECT_EQ(3u, potion().getDescription(1, m_met).size());
}

TEST_F(ItemDescriptionTest, PriceAndRequirements)
{
    Item item = potion();
    item.m_useupEffect.reset();
    item.m_price = 3;
    item.m_levelRequirement = 12;
    // Tags are split at | and ","; the unknown tag "nobody" adds no class, and the matched classes
    // are listed in playerClasses order. The value 3 gives a selling value of 1 at factor 0.25 and
    // 6 at factor 2, and unmet requirements are printed in RED.
    item.m_charRequirement = "caster|nobody,ranged";
    ItemRequirementsMet notMet;
    notMet.m_level = false;
    notMet.m_class = false;
    EXPECT_EQ((std::vector<std::string>{BASE + "Heal potion" + BASE + "\n", "Value: 3\n", "Selling Value: 1\n",
                                        RED + "Required level: 12" + BASE + "\n", RED + "\n",
                                        "Required class: Archer, Mage" + BASE + "\n"}),
              item.getDescription(0.25f, notMet));

    // A negative level requirement prints no level line; "melee" matches only Warrior.
    item.m_levelRequirement = -3;
    item.m_charRequirement = "melee";
    EXPECT_EQ((std::vector<std::string>{BASE + "Heal potion" + BASE + "\n", "Value: 3\n", "Selling Value: 6\n",
                                        "Required class: Warrior" + BASE + "\n"}),
              item.getDescription(2, m_met));
    // Neither "15" nor "all" prints a class line, leaving the name and value lines.
    for (const char* none : {"15", "all"})
    {
        item.m_charRequirement = none;
        EXPECT_EQ(2u, item.getDescription(1, m_met).size()) << none;
    }
}

TEST_F(ItemDescriptionTest, ImmunityLines)
{
    Item item = potion();
    item.m_useupEffect->m_dhealth = 0;
    // With health 0 there is no heal line. A time of 999 prints no duration, while 15000 adds ",
    // immune for 15s" as its own line. The first two lines (name and value) are skipped.
    item.m_useupEffect->m_dimmunityTime[STATUS_POISONED] = 999;
    item.m_useupEffect->m_dimmunityTime[STATUS_FROZEN] = 15000;
    std::vector<std::string> lines = item.getDescription(0, m_met);
    EXPECT_EQ((std::vector<std::string>{"Heals poisoned\n", "Heals frozen\n", ", immune for 15s\n"}),
              std::vector<std::string>(lines.begin() + 2, lines.end()));
}

TEST_F(ItemDescriptionTest, RarityColours)
{
    Item item = potion();
    struct Case
    {
        int rarity;
        std::string colour;
    } cases[] = {{1, GREEN}, {2, "[colour='FF2573D9']"}, {3, RED}, {4, BASE}, {5, "[colour='FFC05600']"}};
    for (const Case& c : cases)
    {
        item.m_rarity = c.rarity;
        EXPECT_EQ(c.colour + "Heal potion" + BASE + "\n", item.getDescription(0, m_met)[0]) << c.rarity;
    }
}

// Magical rarity colours the name GREEN. Modifier bits 1 and 12 wrap the armor and physical range
// lines in GREEN. Max health 12.7 prints as +12, and block -3 and attack 9 add no line.
TEST_F(ItemDescriptionTest, WeaponAndEquipEffect)
{
    Item sword(2);
    sword.m_type = ITEM_WEAPON;
    sword.m_subtype = "Sword";
    sword.m_price = 100;
    sword.m_rarity = ITEM_MAGICAL;
    sword.m_weaponAttribute = std::make_unique<WeaponAttribute>();
    sword.m_weaponAttribute->m_twoHanded = true;
    sword.m_weaponAttribute->m_attackRange = 1.5f;
    Damage& d = sword.m_weaponAttribute->m_damage;
    d.m_minDamage[DAMAGE_PHYSICAL] = 4;
    d.m_maxDamage[DAMAGE_PHYSICAL] = 9;
    d.m_multiplier[DAMAGE_ICE] = 0.5f;
    sword.m_equipEffect = std::make_unique<BaseAttributesMod>();
    BaseAttributesMod& e = *sword.m_equipEffect;
    e.m_darmor = 5;
    e.m_dblock = -3;
    e.m_dmaxHealth = 12.7f;
    e.m_dresistances[DAMAGE_FIRE] = 4;
    e.m_dresistancesCap[DAMAGE_AIR] = 2;
    e.m_dattack = 9;
    sword.m_magicMods.set(1);
    sword.m_magicMods.set(12);

    std::vector<std::string> lines = sword.getDescription(0, m_met);
    EXPECT_EQ((std::vector<std::string>{GREEN + "Sword" + BASE + "\n", "Value: 100\n", "Two-handed weapon\n",
                                        "Range: 1.5\n", "Damage:\n", GREEN + "Physical: 4-9" + BASE + "\n",
                                        "Ice: -50% damage\n", GREEN + "Armor: 5" + BASE + "\n", "+12 max hitpoints\n",
                                        "+4 Fire resistance\n", GREEN + "+2 max. Air resistance" + BASE + "\n"}),
              lines);

    // Not a weapon: no range and no "Damage:" line.
    sword.m_type = ITEM_RING;
    sword.m_equipEffect.reset();
    // The weapon part stays, so its damage lines are still listed without the "Damage:" heading.
    sword.m_weaponAttribute->m_twoHanded = false;
    lines = sword.getDescription(0, m_met);
    EXPECT_EQ((std::vector<std::string>{GREEN + "Sword" + BASE + "\n", "Value: 100\n",
                                        GREEN + "Physical: 4-9" + BASE + "\n", "Ice: -50% damage\n"}),
              lines);
}
