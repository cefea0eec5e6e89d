/*
 * Tests how a Player handles item clicks and clicks on the game field: equipping weapons and
 * shields, belt potions used or sold, town portals, where cursor items land, how commands are
 * planned, and picking up gold and items. The fixture helpers drive everything through the
 * player's Equipement and onClientCommand, the same entry a client uses. Each test builds its
 * players with the shared fixture's addPlayer inside the fixture World. Table-driven tests use
 * SCOPED_TRACE, so a failure names its case.
 */
#include "playertestutil.h"

#include "creaturetestutil.h"
#include "dropitem.h"
#include "fraction.h"

using namespace playertest;

namespace
{
class PlayerItemsTest : public PlayerFixture
{
protected:
    /// Puts a new item of the subtype at the place, deleting what lay there.
    static void place(Player* player, const std::string& subtype, int position)
    {
        // An empty subtype gives nullptr, so place(player, "", pos) just empties the place. The
        // table cases use this for slots they leave bare.
        Item* item = subtype.empty() ? nullptr : makeItem(subtype);
        player->getEquipement()->swapItem(item, position);
        delete item;
    }

    static std::string at(Player* player, int position)
    {
        Item* item = player->getEquipement()->getItem(position);
        // "-" stands for an empty place, so every expectation can compare plain strings.
        return item != nullptr ? item->m_subtype : "-";
    }

    // The clicked position travels as the command's id.
    void click(Player* player, int code, int position) { player->onClientCommand(command(code, position), 0); }
};
} // namespace

TEST_F(PlayerItemsTest, ATwoHandedWeaponAndAShieldDoNotShareTheHands)
{
    // cursor and first are the subtypes put on the cursor and into the first big bag place. code
    // and clicked are the click to send. The last three fields are the expected weapon, shield and
    // cursor, with "-" for empty.
    const struct
    {
        const char* name;
        const char* cursor;
        const char* first;
        int code;
        int clicked;
        const char* weapon;
        const char* shield;
        const char* onCursor;
    } cases[] = {
        {"axe put on from the bag: the shield goes to the cursor", "", "great_axe", COMMAND_ITEM_RIGHT_CLICK, 1000,
         "great_axe", "-", "tower_shield"},
        {"axe put on from the cursor: the shield goes to the bag", "great_axe", "", COMMAND_ITEM_CLICK, 4, "great_axe",
         "-", "short_sword"},
        {"a one-handed weapon keeps the shield", "short_sword", "", COMMAND_ITEM_CLICK, 4, "short_sword",
         "tower_shield", "short_sword"},
    };
    int id = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The ids run 11, 12 and 13, so the slots are -1, 0 and 1. Only the first case's player
        // becomes the local one.
        ++id;
        Player* player = addPlayer(id, "warrior", id - 12);
        // Every case starts with a shield on, so the weapon brought in alone decides whether it
        // stays.
        place(player, "tower_shield", Equipement::SHIELD);
        place(player, c.cursor, Equipement::CURSOR_ITEM);
        place(player, c.first, Equipement::BIG_ITEMS);
        click(player, c.code, c.clicked);
        EXPECT_EQ(c.weapon, at(player, Equipement::WEAPON));
        EXPECT_EQ(c.shield, at(player, Equipement::SHIELD));
        EXPECT_EQ(c.onCursor, at(player, Equipement::CURSOR_ITEM));
    }
    // The reverse direction: the axe is already worn and the shield is clicked onto its place from
    // the cursor.
    Player* player = addPlayer(20, "warrior", 2);
    place(player, "great_axe", Equipement::WEAPON);
    place(player, "tower_shield", Equipement::CURSOR_ITEM);
    click(player, COMMAND_ITEM_CLICK, Equipement::SHIELD);
    EXPECT_EQ("tower_shield", at(player, Equipement::SHIELD));
    EXPECT_EQ("great_axe", at(player, Equipement::CURSOR_ITEM)) << "a shield put on takes the axe off";
    // With the axe moved to the cursor the weapon place is empty, and the weapon kind reads 0.
    EXPECT_EQ(0, player->getWeaponKind());
}

TEST_F(PlayerItemsTest, ABeltPotionHealsAndIsRefilledFromTheHighestSmallPlace)
{
    Player* player = addPlayer(10);
    place(player, "heal_potion", Equipement::EXTRA_ITEMS + 2);
    place(player, "heal_potion", Equipement::SMALL_ITEMS + 0);
    place(player, "ring", Equipement::SMALL_ITEMS + 9);
    place(player, "heal_potion", Equipement::SMALL_ITEMS + 5);
    // Health is set below the warrior's 200 maximum, so the potion's +50 use-up effect shows in
    // full: 100 + 50 = 150.
    player->getDynAttr().m_health = 100;
    // The test reads back 3502, 3005, 3000 and 3009 as the belt place and the bag places 5, 0 and
    // 9 that it filled above.
    click(player, COMMAND_ITEM_RIGHT_CLICK, 3502);
    EXPECT_FLOAT_EQ(150, player->getDynAttr().m_health);
    EXPECT_EQ("heal_potion", at(player, 3502));
    // The potion at bag place 5 moved up to the belt. The one at 0 stays, and the ring at 9 is
    // passed over because it is not a potion.
    EXPECT_EQ("-", at(player, 3005));
    EXPECT_EQ("heal_potion", at(player, 3000));
    EXPECT_EQ("ring", at(player, 3009));
    EXPECT_EQ("use_potion", m_region->getSounds().back().m_name);
}

TEST_F(PlayerItemsTest, ABeltPotionSoldWhileTradingIsRefilledAndNothingGoesToTheCursor)
{
    Player* player = addPlayer(10);
    auto* trader = new creaturetest::TestCreature(30, "NPC");
    trader->setEquipement(new Equipement(5, 5, 5));
    ASSERT_TRUE(m_region->insertObject(trader, 12, 10));
    // Both sides name each other as partner, so the right click counts as a sale rather than a
    // use.
    player->setTradePartner(trader->getId());
    trader->setTradePartner(player->getId());
    place(player, "heal_potion", Equipement::EXTRA_ITEMS);
    place(player, "heal_potion", Equipement::SMALL_ITEMS + 3);
    // Gold is read before the sale so that the increase can be checked without knowing the price.
    const int gold = player->getEquipement()->getGold();

    click(player, COMMAND_ITEM_RIGHT_CLICK, Equipement::EXTRA_ITEMS);
    EXPECT_GT(player->getEquipement()->getGold(), gold);
    EXPECT_EQ("heal_potion", at(player, Equipement::EXTRA_ITEMS)) << "the rest of the stack stays in the belt";
    EXPECT_EQ("-", at(player, Equipement::SMALL_ITEMS + 3));
    EXPECT_EQ("-", at(player, Equipement::CURSOR_ITEM));
    // Only the potion now in the belt remains: the belt's was sold and the bag's took its place.
    EXPECT_EQ(1, player->getEquipement()->countItems("heal_potion"));

    // The last one leaves its place empty.
    click(player, COMMAND_ITEM_RIGHT_CLICK, Equipement::EXTRA_ITEMS);
    EXPECT_EQ("-", at(player, Equipement::EXTRA_ITEMS));
    EXPECT_EQ("-", at(player, Equipement::CURSOR_ITEM));
    EXPECT_EQ(0, player->getEquipement()->countItems("heal_potion"));

    // A draught held on the cursor (one just bought onto it) stays there: the belt's is sold and the bag's
    // takes its place.
    place(player, "heal_potion", Equipement::EXTRA_ITEMS);
    place(player, "heal_potion", Equipement::SMALL_ITEMS + 5);
    place(player, "heal_potion", Equipement::CURSOR_ITEM);
    // Pointers are kept so that identity is checked, not only the subtype.
    const Item* held = player->getEquipement()->getItem(Equipement::CURSOR_ITEM);
    const Item* bag = player->getEquipement()->getItem(Equipement::SMALL_ITEMS + 5);
    click(player, COMMAND_ITEM_RIGHT_CLICK, Equipement::EXTRA_ITEMS);
    EXPECT_EQ(held, player->getEquipement()->getItem(Equipement::CURSOR_ITEM));
    EXPECT_EQ(bag, player->getEquipement()->getItem(Equipement::EXTRA_ITEMS));
    EXPECT_EQ("-", at(player, Equipement::SMALL_ITEMS + 5));
    // Two remain: the one still on the cursor and the bag's now in the belt.
    EXPECT_EQ(2, player->getEquipement()->countItems("heal_potion"));
}

TEST_F(PlayerItemsTest, ATownPortalLeadsToTheReviveRegionAndWaypointTravelBack)
{
    // The town is region 2 and the revive position names it, so it is the portal's destination.
    Region* town = new Region(16, 16, 2, "town");
    m_world->insertRegion(2, std::unique_ptr<Region>(town));
    town->addLocation("start", Vector(4, 4));
    Player* player = addPlayer(10);
    player->setRevivePosition(RegionLocation{"town", "start"});
    place(player, "town_portal", Equipement::SMALL_ITEMS);
    click(player, COMMAND_ITEM_RIGHT_CLICK, Equipement::SMALL_ITEMS);
    EXPECT_EQ("-", at(player, Equipement::SMALL_ITEMS)) << "used up";
    EXPECT_EQ("testregion", player->getPortalPosition().m_region);
    // The location name is built from the player id, 10.
    EXPECT_EQ("#townportal10", player->getPortalPosition().m_location);
    EXPECT_TRUE(m_region->hasLocation("#townportal10"));
    ASSERT_EQ(1u, m_region->getPlayerTeleports().count(10));
    EXPECT_EQ("town", m_region->getPlayerTeleports().at(10).m_region);

    // In the town: a portal does nothing there; travel with -999 goes back.
    ASSERT_TRUE(m_region->removeObject(player));
    ASSERT_TRUE(town->insertObject(player, 4, 4));
    place(player, "town_portal", Equipement::SMALL_ITEMS);
    click(player, COMMAND_ITEM_RIGHT_CLICK, Equipement::SMALL_ITEMS);
    EXPECT_EQ("town_portal", at(player, Equipement::SMALL_ITEMS));
    // The travel command is sent as though the waypoint dialog were open. The flag is expected to
    // be cleared afterwards.
    player->setUsingWaypoint(true);
    player->onClientCommand(command(COMMAND_WAYPOINT_TRAVEL, -999), 0);
    ASSERT_EQ(1u, town->getPlayerTeleports().count(10));
    EXPECT_EQ("#townportal10", town->getPlayerTeleports().at(10).m_location);
    // Travelling back empties the stored portal position, so the way back is used only once.
    EXPECT_EQ("", player->getPortalPosition().m_region);
    EXPECT_FALSE(player->isUsingWaypoint());
}

TEST_F(PlayerItemsTest, ItemsOnTheCursorFindTheirPlaces)
{
    Player* player = addPlayer(10);
    place(player, "ring", Equipement::CURSOR_ITEM);
    // A ring dropped on the armor place goes to a ring place and leaves the armor alone. The first
    // ring takes the left place, the second the right.
    click(player, COMMAND_ITEM_CLICK, Equipement::ARMOR);
    EXPECT_EQ("ring", at(player, Equipement::RING_LEFT));
    EXPECT_EQ("leather_armor", at(player, Equipement::ARMOR));
    place(player, "ring", Equipement::CURSOR_ITEM);
    click(player, COMMAND_ITEM_CLICK, Equipement::ARMOR);
    EXPECT_EQ("ring", at(player, Equipement::RING_RIGHT));

    // A potion goes onto the belt; any other small item from the belt into the bag.
    place(player, "heal_potion", Equipement::CURSOR_ITEM);
    click(player, COMMAND_ITEM_CLICK, 3501);
    EXPECT_EQ("heal_potion", at(player, 3501));
    place(player, "ring", Equipement::CURSOR_ITEM);
    // The belt refuses a ring, which lands in the first bag place and leaves the cursor empty.
    click(player, COMMAND_ITEM_CLICK, 3503);
    EXPECT_EQ("-", at(player, 3503));
    EXPECT_EQ("-", at(player, Equipement::CURSOR_ITEM));
    EXPECT_EQ("ring", at(player, 3000));

    // A mage's robe does not fit a warrior.
    place(player, "mage_robe", Equipement::CURSOR_ITEM);
    click(player, COMMAND_ITEM_CLICK, Equipement::ARMOR);
    EXPECT_EQ("leather_armor", at(player, Equipement::ARMOR));
    // The item at position 11 is checked. It fails only on the class, and the level is met.
    ItemRequirementsMet met = player->checkItemRequirements(player->getEquipement()->getItem(11));
    EXPECT_FALSE(met.m_all);
    EXPECT_FALSE(met.m_class);
    EXPECT_TRUE(met.m_level);
    // With the requirement text changed from "mage" to "15", the check no longer fails.
    player->getEquipement()->getItem(11)->m_charRequirement = "15";
    EXPECT_TRUE(player->checkItemRequirements(player->getEquipement()->getItem(11)).m_all);

    // Not active: nothing moves.
    player->setState(GameObject::STATE_DEAD);
    // useItem is called directly to see its false return. The robe is still on the cursor.
    EXPECT_FALSE(player->useItem(command(COMMAND_ITEM_CLICK, Equipement::ARMOR)));
    EXPECT_EQ("mage_robe", at(player, Equipement::CURSOR_ITEM));
}

TEST_F(PlayerItemsTest, AClickOnTheGameFieldPlansByTargetAndAbility)
{
    using creaturetest::TestCreature;
    // The player stands at (8, 8), and the four objects lie 4 tiles away: east, south, west and
    // north.
    TestCreature* hostile = new TestCreature(50, "MONSTER");
    hostile->setFraction(Fraction::HOSTILE_TO_ALL);
    ASSERT_TRUE(m_region->insertObject(hostile, 12, 8));
    TestCreature* sleeping = new TestCreature(51, "MONSTER");
    sleeping->setFraction(Fraction::HOSTILE_TO_ALL);
    sleeping->setState(GameObject::STATE_INACTIVE);
    ASSERT_TRUE(m_region->insertObject(sleeping, 8, 12));
    TestCreature* neutral = new TestCreature(52, "NPC");
    neutral->setFraction(Fraction::NEUTRAL_TO_ALL);
    ASSERT_TRUE(m_region->insertObject(neutral, 4, 8));
    worldtest::TestObject* chest = new worldtest::TestObject(53, "FIXED_OBJECT");
    ASSERT_TRUE(m_region->insertObject(chest, 8, 4));

    // code 0, 1 and 2 are the left click, the shift click and the right click, going by the case
    // names. The last four fields are the expected planned command's type, range, goal object and
    // goal point.
    const struct
    {
        const char* name;
        int code;
        const char* action;
        int id;
        Vector goal;
        const char* planned;
        float range;
        int goalObject;
        Vector plannedGoal;
    } cases[] = {
        {"attack a hostile monster", 0, "attack", 50, Vector(12, 8), "attack", 1.0f, 50, Vector(12, 8)},
        {"speak to a neutral one", 0, "attack", 52, Vector(4, 8), "speak", 3.0f, 52, Vector(4, 8)},
        {"use a chest", 0, "attack", 53, Vector(8, 4), "use", 1.0f, 53, Vector(1, 1)},
        {"walk on the ground", 0, "attack", 0, Vector(9, 9), "walk", 0.5f, 0, Vector(9, 9)},
        {"a sleeping monster is not attacked", 0, "attack", 51, Vector(8, 12), "noaction", 1.0f, 0, Vector()},
        {"shift: a far blow within reach", 1, "attack", 0, Vector(18, 8), "attack", 1.0f, 0, Vector(9.425f, 8)},
        {"right click on anything", 2, "attack", 52, Vector(4, 8), "attack", 1.0f, 52, Vector(4, 8)},
        {"party ability out of reach", 2, "heal_party", 0, Vector(28, 8), "noaction", 1.0f, 0, Vector()},
        {"party ability in reach", 2, "heal_party", 0, Vector(18, 8), "heal_party", 1.0f, 0, Vector(18, 8)},
        {"an ability not owned falls back", 2, "fire_ball", 0, Vector(8, 10), "attack", 1.0f, 0, Vector(8, 10)},
        {"an unknown ability does nothing", 2, "fly", 0, Vector(8, 10), "noaction", 1.0f, 0, Vector()},
    };
    int id = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        // Only the first player is the local one. The others all take slot 0, which is free again
        // because each player is deleted at the end of its case.
        Player* player = addPlayer(id, "warrior", id == 11 ? -1 : 0);
        // Clearing the next command makes each case start from nothing.
        player->getNextCommand().clear();
        if (std::string(c.name) == "use a chest")
        {
            // Only the chest case starts with a goal of (1, 1). The expected (1, 1) shows that
            // planning "use" leaves the goal point as it was.
            player->getNextCommand().m_goalX = 1;
            player->getNextCommand().m_goalY = 1;
        }
        LogCapture log;
        player->onClientCommand(command(c.code, c.id, c.action, c.goal), 0);
        const Command& next = player->getNextCommand();
        EXPECT_EQ(c.planned, next.m_type);
        EXPECT_FLOAT_EQ(c.range, next.m_range);
        EXPECT_EQ(c.goalObject, next.m_goalObjectId);
        EXPECT_NEAR(c.plannedGoal.m_x, next.m_goalX, 1e-4);
        EXPECT_NEAR(c.plannedGoal.m_y, next.m_goalY, 1e-4);
        if (std::string(c.action) == "fire_ball")
        {
            // The fall-back to the base ability "attack" is logged. The log is checked for that
            // message.
            EXPECT_TRUE(log.contains("Basisaktion von fire_ball verwendet"));
        }
        // Clients hear of a planned command when it changed, not of a click that repeats it.
        EXPECT_EQ(std::string(c.planned) != "noaction",
                  (player->getNetEventMask() & Creature::NETEVENT_NEXT_COMMAND) != 0);
        player->clearNetEventMask();
        player->onClientCommand(command(c.code, c.id, c.action, c.goal), 0);
        EXPECT_EQ(0, player->getNetEventMask() & Creature::NETEVENT_NEXT_COMMAND);
        m_world->deletePlayer(player);
    }
}

TEST_F(PlayerItemsTest, GoldNearbyIsPickedUpWhenAnActionStartsAndTakeItemPicksItsItem)
{
    Player* player = addPlayer(10);
    // Height 0 puts each drop on the ground. The lambda returns the item id for the region lookups
    // below.
    auto drop = [this](Item* item, float x, float y)
    {
        EXPECT_TRUE(m_region->dropItem(item, x, y));
        m_region->getDropItem(item->m_id)->setHeight(0);
        return item->m_id;
    };
    // The near gold lies 1 tile from the player at (8, 8). The far gold lies about 8.5 away.
    int near = drop(ItemFactory::createGold(30), 9, 8);
    int far = drop(ItemFactory::createGold(40), 14, 14);
    player->getAction().m_type = "noaction";
    player->initAction();
    // The warrior starts with 50 gold, so 30 picked up makes 80.
    EXPECT_EQ(50, player->getEquipement()->getGold()) << "standing still picks up nothing";
    player->getAction().m_type = "walk";
    player->initAction();
    EXPECT_EQ(80, player->getEquipement()->getGold());
    EXPECT_EQ(nullptr, m_region->getDropItem(near));
    EXPECT_NE(nullptr, m_region->getDropItem(far));

    int ring = drop(makeItem("ring"), 9, 9);
    player->getAction().m_type = "take_item";
    player->getCommand().m_goalObjectId = ring;
    // The crit part runs with the goal object set to the ring's id. The ring is taken from the
    // ground and put on.
    player->performActionCritPart(9, 9, nullptr);
    EXPECT_EQ(nullptr, m_region->getDropItem(ring));
    EXPECT_EQ("ring", at(player, Equipement::RING_LEFT)) << "put on where its place is free";
    EXPECT_EQ("collect_item", m_region->getSounds().back().m_name);
    LogCapture log;
    // A second run finds nothing at the same spot and only logs it.
    player->performActionCritPart(9, 9, nullptr);
    EXPECT_TRUE(log.contains("no item found at 9.0"));
}
