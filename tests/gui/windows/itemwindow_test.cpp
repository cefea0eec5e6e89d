/*
 * Tests ItemWindow, the base of the item windows, through SlotWindow, a minimal window whose slots
 * show given equipment positions. The checks cover item pictures and their defaults, slot
 * pictures, identity strings and backgrounds, drop sounds, mouse buttons on slots, and the
 * comparison tooltips shown on hover, also while trading. SlotWindow builds its slots in code,
 * gives each one its equipment position as its CEGUI ID, subscribes it and registers the tree. Its
 * update passes each slot the item at its position together with the gold to check prices against.
 * Tests place items with the fixture's give, then call update and read slot properties, sounds and
 * tooltip texts.
 */
#include "itemwindowfixture.h"

#include <map>

using namespace itemwindowtest;

namespace
{
/// An item window of three slots built in code: "Slot0" to "Slot2" show the positions given.
class SlotWindow : public ItemWindow
{
public:
    SlotWindow(Document* document, std::vector<int> positions) : ItemWindow(document), m_positions(std::move(positions))
    {
        CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
        m_window = manager.createWindow("TaharezLook/StaticImage", "SlotWindow");
        // Slots are named by index, "Slot0" upward, while their CEGUI ID carries the equipment
        // position they show.
        for (size_t i = 0; i < m_positions.size(); ++i)
        {
            CEGUI::Window* slot = manager.createWindow("TaharezLook/ItemSlot", "Slot" + std::to_string(i));
            slot->setID(static_cast<CEGUI::uint>(m_positions[i]));
            m_window->addChild(slot);
            subscribeSlot(slot);
        }
        // Registered after all children are added, so the registry finds every slot by its name.
        widgetregistry::add(m_window);
    }

    void update() override
    {
        // Set from m_silent before any slot is updated; updateSilently plays nothing and update
        // plays at most one sound, as the sound test shows.
        m_soundPlayed = m_silent;
        Player* player = getPlayer();
        for (size_t i = 0; i < m_positions.size(); ++i)
            updateItemWindow(slot(i), player->getEquipement()->getItem(m_positions[i]), player, gold);
    }
    void updateTranslation() override {}

    static CEGUI::Window* slot(size_t i) { return widgetregistry::get("Slot" + std::to_string(i)); }

    // Gold to check prices against: -1 checks no price, while 0 or more turns a dearer item's
    // background red, as the background cases show.
    int gold = -1;

private:
    std::vector<int> m_positions;
};

class ItemWindowTest : public ItemWindowFixture
{
protected:
    // The root goes on the sheet so the slots are part of the shown GUI for mouse events and
    // tooltips.
    std::unique_ptr<SlotWindow> window(std::vector<int> positions)
    {
        auto created = std::make_unique<SlotWindow>(&m_document, std::move(positions));
        m_sheet->addChild(created->getCEGUIWindow());
        return created;
    }

    static std::string image(size_t slot) { return SlotWindow::slot(slot)->getProperty("Image").c_str(); }
    static std::string background(size_t slot)
    {
        return SlotWindow::slot(slot)->getProperty("BackgroundColours").c_str();
    }
};
} // namespace

TEST_F(ItemWindowTest, PicturesComeFromTheTableWithTheDefaultForAnItemWithoutOne)
{
    EXPECT_EQ(ItemWindow::getItemImage("short_sword"), "Items/short_sword");
    EXPECT_EQ(ItemWindow::getItemImage("plain_stone"), "noMedia.png");
    EXPECT_EQ(ItemWindow::getItemImage("nothing_at_all"), "noMedia.png");
    // Registering replaces the entry; the test sets it back so the table is as before for later
    // tests.
    ItemWindow::registerItemImage("short_sword", "Items/great_axe");
    EXPECT_EQ(ItemWindow::getItemImage("short_sword"), "Items/great_axe");
    ItemWindow::registerItemImage("short_sword", "Items/short_sword");

    // A picture the GUI does not know shows the default one, or none without that either.
    ItemWindow::registerItemImage("plain_stone", "Items/lost_picture");
    // The shown picture must exist in CEGUI: the unknown picture gives "" until noMedia.png is
    // defined, then noMedia.png.
    EXPECT_EQ(ItemWindow::getShownItemImage("plain_stone"), "");
    defineImage("noMedia.png");
    EXPECT_EQ(ItemWindow::getShownItemImage("plain_stone"), "noMedia.png");
    EXPECT_EQ(ItemWindow::getShownItemImage("short_sword"), "Items/short_sword");
}

TEST_F(ItemWindowTest, ASlotShowsTheItemsPictureIdentityAndBackground)
{
    defineImage("noMedia.png");
    auto slots = window({Equipement::SMALL_ITEMS, Equipement::SMALL_ITEMS + 1, Equipement::SMALL_ITEMS + 2});
    Item* ring = give("copper_ring", Equipement::SMALL_ITEMS);
    give("plain_stone", Equipement::SMALL_ITEMS + 1);
    slots->update();
    EXPECT_EQ(image(0), "Items/copper_ring");
    // idstr is the subtype, a colon and the item's id; an empty slot clears it to "".
    EXPECT_EQ(SlotWindow::slot(0)->getUserString("idstr"), "copper_ring:" + std::to_string(ring->m_id));
    // plain_stone has no picture of its own, so it shows the default one.
    EXPECT_EQ(image(1), "noMedia.png");
    EXPECT_EQ(image(2), "");
    EXPECT_EQ(background(2), ItemWindow::NORMAL_BACKGROUND);

    // An item taken away leaves the slot empty.
    Item* taken = nullptr;
    m_player->getEquipement()->swapItem(taken, Equipement::SMALL_ITEMS);
    delete taken;
    slots->update();
    EXPECT_EQ(image(0), "");
    EXPECT_EQ(SlotWindow::slot(0)->getUserString("idstr"), "");
}

TEST_F(ItemWindowTest, BackgroundSaysWhatThePlayerCannotUseOrPayBeforeMagic)
{
    struct Case
    {
        const char* subtype;
        int rarity;
        int gold;
        const char* background;
    };
    const Case cases[] = {
        {"copper_ring", ITEM_NORMAL, -1, ItemWindow::NORMAL_BACKGROUND},
        {"copper_ring", ITEM_MAGICAL, -1, ItemWindow::MAGICAL_BACKGROUND},
        {"copper_ring", ITEM_RARE, -1, ItemWindow::NORMAL_BACKGROUND},
        // The warrior cannot wear the mage's robe, magical or not.
        {"mage_robe", ITEM_MAGICAL, -1, ItemWindow::FAILED_BACKGROUND},
        // A price (80) above the gold is red; the price itself is affordable.
        {"copper_ring", ITEM_MAGICAL, 79, ItemWindow::FAILED_BACKGROUND},
        {"copper_ring", ITEM_NORMAL, 80, ItemWindow::NORMAL_BACKGROUND},
        {"copper_ring", ITEM_NORMAL, 0, ItemWindow::FAILED_BACKGROUND},
    };
    auto slots = window({Equipement::BIG_ITEMS});
    for (const Case& c : cases)
    {
        // give replaces the item in the one slot each round, and every case has a price of 80.
        Item* item = give(c.subtype, Equipement::BIG_ITEMS);
        item->m_rarity = c.rarity;
        item->m_price = 80;
        slots->gold = c.gold;
        slots->update();
        EXPECT_EQ(background(0), c.background) << c.subtype << " rarity " << c.rarity << " gold " << c.gold;
    }
}

TEST_F(ItemWindowTest, ARefreshPlaysTheDropSoundOfTheFirstNewItemOnlyAndNoneWhileSilent)
{
    auto slots = window({Equipement::SMALL_ITEMS, Equipement::SMALL_ITEMS + 1, Equipement::SMALL_ITEMS + 2});
    give("heal_potion", Equipement::SMALL_ITEMS + 1);
    give("short_sword", Equipement::SMALL_ITEMS + 2);
    // updateSilently records the current items without sound, so the next update finds no change
    // and stays silent too.
    slots->updateSilently();
    EXPECT_TRUE(sounds().empty());
    slots->update();
    EXPECT_TRUE(sounds().empty()) << "nothing changed";

    // Two new items: only the first one's sound; a ring has none and lets the next one sound.
    give("copper_ring", Equipement::SMALL_ITEMS);
    give("short_sword", Equipement::SMALL_ITEMS + 1);
    give("heal_potion", Equipement::SMALL_ITEMS + 2);
    slots->update();
    EXPECT_EQ(sounds(), std::vector<std::string>{"metal_drop"});

    // Another item of the same subtype is a change; a slot that empties is none.
    sounds().clear();
    // Emptying slot 1 is silent, the new potion in slot 2 sounds glass_drop, and an update with
    // nothing new plays nothing.
    Item* gone = nullptr;
    m_player->getEquipement()->swapItem(gone, Equipement::SMALL_ITEMS + 1);
    delete gone;
    give("heal_potion", Equipement::SMALL_ITEMS + 2);
    slots->update();
    EXPECT_EQ(sounds(), std::vector<std::string>{"glass_drop"});
    sounds().clear();
    slots->update();
    EXPECT_TRUE(sounds().empty());
}

TEST_F(ItemWindowTest, TheLeftButtonMovesTheItemToTheCursorAndTheRightOneUsesIt)
{
    auto slots = window({Equipement::SMALL_ITEMS, Equipement::SMALL_ITEMS + 1});
    Item* ring = give("copper_ring", Equipement::SMALL_ITEMS);
    give("heal_potion", Equipement::SMALL_ITEMS + 1);
    // Health starts at 50 so that using the potion shows its effect, 80 afterwards.
    m_player->getDynAttr().m_health = 50;

    press(SlotWindow::slot(0), CEGUI::LeftButton);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::CURSOR_ITEM), ring);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::SMALL_ITEMS), nullptr);
    // The middle button leaves the item in its slot.
    press(SlotWindow::slot(1), CEGUI::MiddleButton);
    EXPECT_NE(m_player->getEquipement()->getItem(Equipement::SMALL_ITEMS + 1), nullptr);
    press(SlotWindow::slot(1), CEGUI::RightButton);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::SMALL_ITEMS + 1), nullptr);
    EXPECT_FLOAT_EQ(m_player->getDynAttr().m_health, 80);
}

TEST_F(ItemWindowTest, HoveringAnUnwornRingComparesItWithBothWornRings)
{
    auto slots = window({Equipement::SMALL_ITEMS, Equipement::RING_LEFT, Equipement::RING_RIGHT});
    give("copper_ring", Equipement::SMALL_ITEMS);
    give("copper_ring", Equipement::RING_LEFT);
    give("copper_ring", Equipement::RING_RIGHT);

    // Hovering the loose ring gives three tooltips, the hovered one followed by the left and right
    // worn rings, each starting with its own header.
    enter(SlotWindow::slot(0));
    std::vector<std::string> texts = tooltipTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("Hovered:\n", 0), 0u) << texts[0];
    EXPECT_EQ(texts[0].find("Equipped"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1].rfind("Equipped (left):\n", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2].rfind("Equipped (right):\n", 0), 0u) << texts[2];
    // Side by side: the comparisons are attached to the right of the hovered one.
    EXPECT_EQ(m_tooltips->getTooltip("Tooltip__0")->getNext(), m_tooltips->getTooltip("Tooltip__1"));

    // Hovering the right ring itself marks it and compares with the left one only.
    enter(SlotWindow::slot(2));
    // Earlier tooltips stay in the list, so the right ring's two come at 3 and 4; its own text
    // carries "Equipped (right):" after "Hovered:".
    texts = tooltipTexts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[3].rfind("Hovered:\n", 0), 0u) << texts[3];
    EXPECT_NE(texts[3].find("Equipped (right):\n"), std::string::npos) << texts[3];
    EXPECT_EQ(texts[4].rfind("Equipped (left):\n", 0), 0u) << texts[4];
}

TEST_F(ItemWindowTest, HoveringTheWornWeaponShowsItAsEquippedBesideTheOtherSet)
{
    auto slots = window({Equipement::WEAPON});
    give("short_sword", Equipement::WEAPON);
    give("great_axe", Equipement::WEAPON2);
    // The worn weapon's own tooltip is marked as equipped, and the other set's weapon follows as
    // secondary.
    enter(SlotWindow::slot(0));
    std::vector<std::string> texts = tooltipTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("Hovered:\n", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("Equipped:\n"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("short_sword"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1].rfind("Equipped (secondary):\n", 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find("great_axe"), std::string::npos) << texts[1];
    // One line each: no empty line between them.
    for (const std::string& text : texts)
        EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
}

TEST_F(ItemWindowTest, AnItemOnTheCursorIsShownInsteadOfTheWornOnesAndEmptySlotsShowNothing)
{
    auto slots = window({Equipement::SMALL_ITEMS, Equipement::SMALL_ITEMS + 1, Equipement::SMALL_ITEMS + 2});
    give("copper_ring", Equipement::SMALL_ITEMS);
    give("heal_potion", Equipement::SMALL_ITEMS + 1);
    give("copper_ring", Equipement::RING_LEFT);

    // An empty slot gives no tooltip, and a potion only its own.
    enter(SlotWindow::slot(2));
    EXPECT_TRUE(tooltipTexts().empty());
    enter(SlotWindow::slot(1));
    EXPECT_EQ(tooltipTexts().size(), 1u) << "a potion compares with nothing";

    // With a sword on the cursor, hovering the ring gives three tooltips, the last one headed
    // "Attached:" and naming the sword.
    give("short_sword", Equipement::CURSOR_ITEM);
    enter(SlotWindow::slot(0));
    std::vector<std::string> texts = tooltipTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].rfind("Attached:\n", 0), 0u) << texts[2];
    EXPECT_NE(texts[2].find("short_sword"), std::string::npos) << texts[2];
}

TEST_F(ItemWindowTest, WhileTradingThePlayersItemsShowWhatTheTraderPays)
{
    auto slots = window({Equipement::SMALL_ITEMS});
    give("copper_ring", Equipement::SMALL_ITEMS)->m_price = 80;
    auto* trader = new Creature(World::newObjectId());
    trader->setRefName("trader");
    ASSERT_TRUE(m_region->insertObject(trader, 10, 10));
    // The pay factor belongs to the trade data stored under the trader's ref name; the player's
    // trade partner id makes the tooltip show a selling value.
    Dialogue::getNPCTrade("trader")->m_payFactor = 0.5f;
    m_player->setTradePartner(trader->getId());

    enter(SlotWindow::slot(0));
    std::vector<std::string> texts = tooltipTexts();
    ASSERT_EQ(texts.size(), 1u);
    // Worth 80, sold for half of it.
    EXPECT_NE(texts[0].find("Selling Value: 40"), std::string::npos) << texts[0];
}
