/*
 * Tests the Lua item functions: creating an item as the event system's current item, reading and
 * setting its values, moving it in and out of player equipment, onto the ground or into gold, and
 * adding magic modifiers. SetUp keeps the script context across runs and registers three item
 * types: a sword with an attack range, a potion, and mail whose equip effect adds armor. It also
 * adds players 1000 (the local slot) and 1001 with five places of each size.
 * EventSystem::getItemPlaced tells whether the current item already lives somewhere else. The
 * tests rely on an unplaced current item being deleted when it is replaced, and on a placed one
 * surviving. itemEvents counts the net events about the hero, and since that count only grows,
 * tests compare it with earlier counts.
 */
#include "scriptapi.h"

#include "dropitem.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "netevent.h"
#include "scriptapitestutil.h"
#include "world.h"

#include <memory>

using namespace scriptapitest;

namespace
{
/// What the fixture's sword and mail give their wearer.
const float SWORD_RANGE = 1.5f;
// The hero's armor is compared with its bare armor plus this bonus when the mail is worn.
const short MAIL_ARMOR = 7;

class ScriptItemsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // Without keepContext, the current item set by one run would not reach the next run, which
        // every test here relies on.
        keepContext();
        // Without this sword, the hero's attack range is expected to be 1.0.
        ItemBasicData* sword = registerItem(ITEM_WEAPON, "sword", ITEM_MEDIUM);
        sword->m_weaponAttribute = std::make_unique<WeaponAttribute>();
        sword->m_weaponAttribute->m_attackRange = SWORD_RANGE;
        registerItem(ITEM_POTION, "potion", ITEM_SMALL);
        ItemBasicData* mail = registerItem(ITEM_ARMOR, "mail", ITEM_BIG);
        mail->m_equipEffect = std::make_unique<BaseAttributesMod>();
        mail->m_equipEffect->m_darmor = MAIL_ARMOR;
        m_hero = addPlayer(1000, 10.0f, 10.0f);
        m_other = addPlayer(1001, 20.0f, 10.0f);
    }

    void TearDown() override
    {
        // The registered item data is dropped after the world is torn down, so the types do not
        // carry over to the next test.
        ScriptApiTest::TearDown();
        ItemFactory::cleanup();
    }

    // The factory keeps the pointer it is given, so attributes set on the returned data after
    // registration still take effect.
    static ItemBasicData* registerItem(int type, const std::string& subtype, int size)
    {
        ItemBasicData* data = new ItemBasicData;
        data->m_type = type;
        data->m_subtype = subtype;
        data->m_size = size;
        data->m_maxEnchant = 5;
        data->m_enchantMultiplier = 1;
        ItemFactory::registerItem(type, subtype, data);
        return data;
    }

    /// A player of the World with an empty equipment of five places of each size.
    Player* addPlayer(int id, float x, float y)
    {
        Player* player = worldtest::newPlayer(id);
        player->setEquipement(new Equipement(5, 5, 5));
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(player),
                                        id == 1000 ? World::LOCAL_SLOT : World::NO_SLOT);
        m_region->insertObject(player, x, y);
        return player;
    }

    /// Puts a new item of the subtype at the position of the player's equipment.
    Item* give(Player* player, const std::string& subtype, int position)
    {
        // swapItem hands back the previous content of the place through the pointer, and that
        // content must be empty. The item is then read back from the equipment.
        Item* item = ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype);
        EXPECT_TRUE(player->getEquipement()->swapItem(item, position));
        EXPECT_EQ(item, nullptr);
        return player->getEquipement()->getItem(position);
    }

    /// The events of the type about the hero's position.
    size_t itemEvents(int type, int position)
    {
        size_t n = 0;
        for (const NetEvent& event : World::getWorld()->getNetEvents())
        {
            // An event counts only if it is of the type, concerns this position and comes from
            // player 1000.
            if (event.m_type == type && event.m_data == position && event.m_id == 1000)
                ++n;
        }
        return n;
    }

    Player* m_hero = nullptr;
    Player* m_other = nullptr;
};

TEST_F(ScriptItemsTest, WrongArgumentsLogTheUsage)
{
    struct Case
    {
        const char* lua;
        const char* usage;
    };
    const Case cases[] = {
        {"dropItem()", "Syntax: :dropItem({float x,float y}"},
        {"createItem({})", "Syntax: createItem(string itemtype, [magic_power],[rarity]"},
        {"createRandomItem({}, {})", "Syntax: createRandomItem({prob_big, prob_medium, pro_small, prob_gold},"
                                     "{min_level, max_level},{min_gold, max_gold}, magic_prob, magic_power)"},
        {"getItemValue()", "Syntax: getItemValue(string valname)"},
        {"setItemValue('price')", "Syntax: setItemValue(string valname, value)"},
        {"addItemMagicMods('armor')", "Syntax: addItemMagicMods(string modtype, int min_enchant, int max_enchant)"},
        {"searchPlayerItem(1000)", "Syntax: searchPlayerItem(int playerid, string subtype, [int startpos])"},
        {"getPlayerItem('x', 1)", "Syntax: getPlayerItem(int playerid, string subtype | short itempos)"},
        {"removePlayerItem(1000, {})", "Syntax: removePlayerItem(int playerid, string subtype | short itempos)"},
        {"insertPlayerItem()", "Syntax: insertPlayerItem(int playerid, [bool equip])"},
        {"getInventoryPosition(1000)", "Syntax: getInventoryPosition(int playerid, string position)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The "return" prefix shows that each rejected call gives nil as well as logging its
        // usage.
        EXPECT_EQ(run(std::string("return ") + c.lua), "nil") << c.lua;
        EXPECT_TRUE(log.contains(c.usage)) << c.lua << "\n" << log.text();
    }
}

TEST_F(ScriptItemsTest, CreatedItemsBecomeCurrentWithTheirRarity)
{
    struct Case
    {
        const char* args;
        const char* subtype;
        int rarity;
    };
    // The rarity comes from a string third argument. A non-number power with a numeric rarity, as
    // for the potion, gives a normal item.
    const Case cases[] = {
        {"'sword'", "sword", ITEM_NORMAL},
        {"'sword', 30, 'rare'", "sword", ITEM_RARE},
        {"'potion', 'x', 2", "potion", ITEM_NORMAL},
        {"'mail', 5, 'magical'", "mail", ITEM_MAGICAL},
        {"'mail', nil, 'unique'", "mail", ITEM_UNIQUE},
    };
    for (const Case& c : cases)
    {
        // Each new item replaces an unplaced predecessor, which the engine deletes.
        run(std::string("createItem(") + c.args + ")");
        Item* item = EventSystem::getItem();
        ASSERT_NE(item, nullptr) << c.args;
        EXPECT_FALSE(EventSystem::getItemPlaced());
        EXPECT_EQ(item->m_subtype, c.subtype) << c.args;
        EXPECT_EQ(item->m_rarity, c.rarity) << c.args;
    }
    // The last item created was mail, so it is still current.
    EXPECT_EQ(run("return getItemValue('subtype')"), "mail");
    run("setItemValue('price', 77)");
    EXPECT_EQ(EventSystem::getItem()->m_price, 77);

    // An unknown subtype leaves no current item. getItemValue then reports "noitem" for the type
    // and nil for other values.
    run("createItem('dragon_scale')");
    EXPECT_EQ(EventSystem::getItem(), nullptr);
    EXPECT_EQ(run("return getItemValue('type')"), "noitem");
    EXPECT_EQ(run("return getItemValue('subtype')"), "nil");
}

TEST_F(ScriptItemsTest, RandomItemsRollTheSlot)
{
    // The first table gives the chances for big, medium, small and gold. With only gold possible
    // and a gold range of 5 to 5, the item is gold worth at least 5.
    run("createRandomItem({0, 0, 0, 1}, {1, 1}, {5, 5})");
    Item* gold = EventSystem::getItem();
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->m_size, ITEM_GOLD);
    EXPECT_GE(gold->m_price, 5);
    EXPECT_FALSE(EventSystem::getItemPlaced());

    // With every chance at zero, no item is made.
    run("createRandomItem({0, 0, 0, 0}, {1, 1}, {5, 5})");
    EXPECT_EQ(EventSystem::getItem(), nullptr);
}

TEST_F(ScriptItemsTest, PlayerItemsMoveBetweenPlayersAndAnnounceWornPlaces)
{
    Item* sword = give(m_hero, "sword", Equipement::WEAPON);
    Item* potion = give(m_hero, "potion", Equipement::SMALL_ITEMS + 2);

    // searchPlayerItem returns the position of the first match, or 0 when the player carries none.
    EXPECT_EQ(run("return searchPlayerItem(1000, 'potion')"), std::to_string(Equipement::SMALL_ITEMS + 2));
    EXPECT_EQ(run("return searchPlayerItem(1000, 'mail')"), "0");
    EXPECT_EQ(run("return getInventoryPosition(1000, 'small_items')"), "3000");
    // An unknown place name gives 0.
    EXPECT_EQ(run("return getInventoryPosition(1000, 'pocket')"), "0");

    // Reading keeps the item with the player: a new item does not delete it.
    run("getPlayerItem(1000, 'weapon')");
    EXPECT_EQ(EventSystem::getItem(), sword);
    EXPECT_TRUE(EventSystem::getItemPlaced());
    run("createItem('mail')");
    EXPECT_EQ(m_hero->getEquipement()->getItem(Equipement::WEAPON), sword);
    EXPECT_EQ(sword->m_subtype, "sword");

    // A subtype the player does not carry leaves the current item alone.
    Item* mail = EventSystem::getItem();
    run("getPlayerItem(1000, 'shield_of_ages') removePlayerItem(1000, 'shield_of_ages')");
    EXPECT_EQ(EventSystem::getItem(), mail);

    // Removing makes the item current and unplaced. A worn place announces its removal once.
    run("removePlayerItem(1000, 'weapon')");
    EXPECT_EQ(EventSystem::getItem(), sword);
    EXPECT_FALSE(EventSystem::getItemPlaced());
    EXPECT_EQ(m_hero->getEquipement()->getItem(Equipement::WEAPON), nullptr);
    EXPECT_EQ(itemEvents(NetEvent::PLAYER_ITEM_REMOVED, Equipement::WEAPON), 1u);
    // With equip false, the sword goes to the first free medium place of player 1001.
    run("insertPlayerItem(1001, false)");
    EXPECT_TRUE(EventSystem::getItemPlaced());
    EXPECT_EQ(m_other->getEquipement()->findItem("sword"), Equipement::MEDIUM_ITEMS);

    // Inventory places raise no event; worn places raise one even when empty.
    run("removePlayerItem(1000, 'potion')");
    EXPECT_EQ(EventSystem::getItem(), potion);
    EXPECT_EQ(itemEvents(NetEvent::PLAYER_ITEM_REMOVED, Equipement::SMALL_ITEMS + 2), 0u);
    // A numeric position removes from that place. Position 1 is expected to announce at ARMOR, and
    // because that place is empty, the potion stays current.
    run("removePlayerItem(1000, 1)");
    EXPECT_EQ(itemEvents(NetEvent::PLAYER_ITEM_REMOVED, Equipement::ARMOR), 1u);
    EXPECT_EQ(EventSystem::getItem(), potion);

    // Unknown players and other objects are no players.
    EXPECT_EQ(run("return searchPlayerItem(999, 'potion')"), "nil");
    EXPECT_EQ(run("return getInventoryPosition(100, 'armor')"), "nil");
}

TEST_F(ScriptItemsTest, InsertingWithoutAnItemOrTwiceChangesNothing)
{
    {
        LogCapture log;
        // With no current item, the insert is only logged, and the item counts as placed.
        run("insertPlayerItem(1000)");
        EXPECT_TRUE(log.contains("tried to insert null item"));
        EXPECT_TRUE(EventSystem::getItemPlaced());
    }
    // Once the first insert has placed the mail, the second insert moves nothing.
    run("createItem('mail') insertPlayerItem(1000) insertPlayerItem(1001)");
    EXPECT_EQ(m_hero->getEquipement()->findItem("mail"), Equipement::ARMOR);
    EXPECT_EQ(m_other->getEquipement()->findItem("mail"), 0);
}

TEST_F(ScriptItemsTest, InsertedItemsAreWornOnlyWhenThePlayerMayWearThem)
{
    struct Case
    {
        const char* lua;
        int position;
        /// The hero's attack range and armor afterwards.
        float range;
        short armor;
    };
    const Case cases[] = {
        {"createItem('sword') setItemValue('level_requirement', 2) insertPlayerItem(1000)", Equipement::WEAPON,
         SWORD_RANGE, 0},
        {"createItem('sword') setItemValue('level_requirement', 4) insertPlayerItem(1000, true)",
         Equipement::MEDIUM_ITEMS, 1.0f, 0},
        {"createItem('sword') setItemValue('char_requirement', 'archer') insertPlayerItem(1000)",
         Equipement::MEDIUM_ITEMS, 1.0f, 0},
        {"createItem('sword') insertPlayerItem(1000, false)", Equipement::MEDIUM_ITEMS, 1.0f, 0},
        {"createItem('mail') insertPlayerItem(1000)", Equipement::ARMOR, 1.0f, MAIL_ARMOR},
        {"createItem('mail') setItemValue('level_requirement', 3) insertPlayerItem(1000)", Equipement::BIG_ITEMS, 1.0f,
         0},
    };
    // The hero is level 2, so a level requirement of 2 is met but 3 or 4 is not. An unmet
    // requirement, or equip false, sends the item to the inventory place of its size.
    m_hero->getBaseAttr().m_level = 2;
    const short bare = m_hero->getBaseAttrMod().m_armor;
    for (const Case& c : cases)
    {
        // Fresh equipment and recalculated attributes keep earlier cases from adding range or
        // armor.
        m_hero->setEquipement(new Equipement(5, 5, 5));
        m_hero->recalcAttributes();
        // Counted before the run, so each case must add exactly one announcement at its target
        // position.
        size_t announced = itemEvents(NetEvent::PLAYER_ITEM_SET, c.position);
        run(c.lua);
        Item* item = EventSystem::getItem();
        ASSERT_NE(item, nullptr) << c.lua;
        EXPECT_TRUE(EventSystem::getItemPlaced()) << c.lua;
        EXPECT_EQ(m_hero->getEquipement()->getItem(c.position), item) << c.lua;
        EXPECT_FLOAT_EQ(m_hero->getBaseAttrMod().m_attackRange, c.range) << c.lua;
        EXPECT_EQ(m_hero->getBaseAttrMod().m_armor, bare + c.armor) << c.lua;
        EXPECT_EQ(itemEvents(NetEvent::PLAYER_ITEM_SET, c.position), announced + 1) << c.lua;
    }
}

TEST_F(ScriptItemsTest, ItemsWithoutRoomLieAtThePlayersFeetOrAreGone)
{
    // With no places at all, the item is expected to drop within 1.0 of the hero without any item
    // event.
    m_hero->setEquipement(new Equipement(0, 0, 0));
    run("createItem('sword') insertPlayerItem(1000, false)");
    Item* sword = EventSystem::getItem();
    ASSERT_NE(sword, nullptr);
    EXPECT_TRUE(EventSystem::getItemPlaced());
    ASSERT_EQ(m_region->getDropItems().size(), 1u);
    const DropItem& drop = *m_region->getDropItems().begin()->second;
    EXPECT_EQ(drop.getItem(), sword);
    EXPECT_LT(drop.getPosition().distanceTo(m_hero->getPosition()), 1.0f);
    EXPECT_EQ(itemEvents(NetEvent::PLAYER_ITEM_SET, 0), 0u);
    // The region owns it: a new current item does not delete it.
    run("createItem('potion')");
    EXPECT_EQ(m_region->getDropItemItem(sword->m_id), sword);

    // An id the region knows already keeps the item off the ground: it is deleted, and forgotten.
    run("createItem('sword')");
    // Giving the item an id the region already uses keeps it off the ground, so it is deleted and
    // no longer current.
    EventSystem::getItem()->m_id = m_hero->getId();
    {
        LogCapture log;
        run("insertPlayerItem(1000, false)");
        EXPECT_TRUE(log.contains("no place for the item sword")) << log.text();
    }
    EXPECT_EQ(EventSystem::getItem(), nullptr);
    EXPECT_TRUE(EventSystem::getItemPlaced());
    EXPECT_EQ(m_region->getDropItems().size(), 1u);

    // Outside a region there is no ground: the item is deleted (a leak would show under the sanitizer).
    Player* away = worldtest::newPlayer(1002);
    away->setEquipement(new Equipement(0, 0, 0));
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(away), World::NO_SLOT);
    run("createItem('sword') insertPlayerItem(1002, false)");
    EXPECT_EQ(EventSystem::getItem(), nullptr);
    EXPECT_TRUE(EventSystem::getItemPlaced());

    // Gold goes into the purse and is announced; the item is gone.
    run("createRandomItem({0, 0, 0, 1}, {1, 1}, {5, 5})");
    int price = EventSystem::getItem()->m_price;
    run("insertPlayerItem(1000)");
    EXPECT_EQ(m_hero->getEquipement()->getGold(), price);
    EXPECT_EQ(EventSystem::getItem(), nullptr);
    EXPECT_TRUE(EventSystem::getItemPlaced());
    EXPECT_EQ(itemEvents(NetEvent::PLAYER_ITEM_SET, Equipement::GOLD_STORED), 1u);
}

TEST_F(ScriptItemsTest, DroppedItemsBelongToTheRegion)
{
    run("createItem('potion') dropItem({15, 15})");
    EXPECT_TRUE(EventSystem::getItemPlaced());
    ASSERT_EQ(m_region->getDropItems().size(), 1u);
    // A placed item is not dropped again, so the region still holds one item.
    run("dropItem({20, 20})");
    EXPECT_EQ(m_region->getDropItems().size(), 1u);
    // Replacing the current item leaves the dropped potion in the region.
    run("createItem('potion')");
    EXPECT_EQ(m_region->getDropItems().size(), 1u);
    EXPECT_EQ(m_region->getDropItemItem(m_region->getDropItems().begin()->first)->m_subtype, "potion");
}

TEST_F(ScriptItemsTest, MagicModifiersOfANamedKind)
{
    {
        LogCapture log;
        run("createItem('sword')");
        // An unknown kind is logged and gives nil.
        EXPECT_EQ(run("return addItemMagicMods('luck', 1)"), "nil");
        EXPECT_TRUE(log.contains("magic modifier type luck unknown"));
    }
    // The call returns the number of modifiers added, and the bit the test expects for strength is
    // set.
    EXPECT_EQ(run("return addItemMagicMods('strength', 10)"), "1");
    EXPECT_TRUE(EventSystem::getItem()->m_magicMods.test(3));
    // A kind the item carries is not added again.
    EXPECT_EQ(run("return addItemMagicMods('strength', 2, 4)"), "0");
    EXPECT_EQ(run("return addItemMagicMods('attack', 2, 4)"), "1");
    EXPECT_TRUE(EventSystem::getItem()->m_magicMods.test(22));

    EventSystem::setItem(nullptr);
    // Without a current item the call gives nil.
    EXPECT_EQ(run("return addItemMagicMods('strength', 1)"), "nil");
    run("createItem('sword')");
    // A subtype without registered data is logged and gives nil.
    EventSystem::getItem()->m_subtype = "unregistered";
    LogCapture log;
    EXPECT_EQ(run("return addItemMagicMods('armor', 1)"), "nil");
    EXPECT_TRUE(log.contains("No Item Data for Item type unregistered found"));
}
} // namespace

// This test stands outside the anonymous namespace but uses the same fixture.
TEST_F(ScriptItemsTest, WornPlaceNamesFollowTheWeaponSetInHand)
{
    EXPECT_EQ(run("return getInventoryPosition(1000, 'weapon')"), std::to_string(Equipement::WEAPON));
    // Swapping weapon sets moves the hero's 'weapon' name to WEAPON2, while player 1001 keeps
    // WEAPON.
    m_hero->onClientCommand(ClientCommand(COMMAND_SWAP_WEAPON_SETS), 0);
    EXPECT_EQ(run("return getInventoryPosition(1000, 'weapon')"), std::to_string(Equipement::WEAPON2));
    EXPECT_EQ(run("return getInventoryPosition(1001, 'weapon')"), std::to_string(Equipement::WEAPON));
    // The inserted sword is worn in WEAPON2, and its range applies.
    run("createItem('sword') insertPlayerItem(1000)");
    EXPECT_EQ(m_hero->getEquipement()->findItem("sword"), Equipement::WEAPON2);
    EXPECT_FLOAT_EQ(m_hero->getBaseAttrMod().m_attackRange, SWORD_RANGE);
}
