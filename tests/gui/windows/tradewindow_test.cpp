/*
 * Drives a TradeWindow against a trader creature that stands in the fixture's region, with the
 * player and the trader set as each other's trade partner. The stock helper puts goods straight
 * into the trader's equipment. The window is then refreshed with update or updateSilently, and
 * each test reads the labelled slot widgets back by name through the widget registry. The tests
 * cover the layout of the three slot grids, paging through the big goods, buying with a right
 * click and selling with a left click on the window, and the red background for goods the player
 * cannot pay for. They also cover sounds for new goods, tooltips, the stash shown when the player
 * is its own partner, and the title.
 */
#include "itemwindowfixture.h"
#include "tradewindow.h"

using namespace itemwindowtest;

namespace
{
class TradeWindowTest : public ItemWindowFixture
{
protected:
    void SetUp() override
    {
        ItemWindowFixture::SetUp();
        m_trade = std::make_unique<TradeWindow>(&m_document);
        m_sheet->addChild(m_trade->getCEGUIWindow());
        // Each side names the other as its partner; later tests point the player at itself to see
        // its stash instead of the trader's goods.
        m_trader = new Creature(World::newObjectId());
        m_trader->setRefName("trader");
        m_trader->setEquipement(new Equipement(20, 30, 40));
        ASSERT_TRUE(m_region->insertObject(m_trader, 9, 9));
        m_player->setTradePartner(m_trader->getId());
        m_trader->setTradePartner(m_player->getId());
    }

    void TearDown() override
    {
        // The window is destroyed before the fixture tears down, while the document it was built
        // on still exists.
        m_trade.reset();
        ItemWindowFixture::TearDown();
    }

    /// A new item of the subtype and price at the trader's position.
    Item* stock(const std::string& subtype, int position, int price)
    {
        Item* item = makeItem(subtype);
        item->m_price = price;
        Item* held = item;
        // swapItem puts the new item in the place and hands back in held whatever lay there
        // before; that previous occupant, or nullptr, is deleted so that restocking a place leaks
        // nothing.
        m_trader->getEquipement()->swapItem(held, position);
        delete held;
        return item;
    }

    static CEGUI::Window* slot(const char* grid, int n)
    {
        // Slot widgets are named by grid, index and Label, as in TraderSmallItem29Label.
        return widgetregistry::get(std::string(grid) + std::to_string(n) + "Label");
    }

    static bool shown(const char* widget) { return widgetregistry::get(widget)->isVisible(); }

    std::unique_ptr<TradeWindow> m_trade;
    Creature* m_trader = nullptr;
};
} // namespace

TEST_F(TradeWindowTest, TheWindowMakesThreeGridsOfSlotsOverTheTradersPlaces)
{
    struct Case
    {
        const char* name;
        CEGUI::uint id;
        float x;
        float y;
        float width;
        float height;
    };
    // The indices run row by row: big rows hold 5 slots, so slot 14 is column 4, row 2 (0.17 + 2 *
    // 0.1 = 0.37). Medium rows hold 7, so slot 8 is column 1, row 1. Small rows hold 10, so slot
    // 29 is column 9, row 2. The IDs are 1000, 2000 and 3000 plus the index.
    const Case cases[] = {
        {"TraderBigItem0Label", 1000, 0.05f, 0.17f, 0.148f, 0.09f},
        {"TraderBigItem14Label", 1014, 0.05f + 4 * 0.166f, 0.37f, 0.148f, 0.09f},
        {"TraderMediumItem8Label", 2008, 0.05f + 0.119f, 0.487f + 0.088f, 0.1f, 0.067f},
        {"TraderSmallItem29Label", 3029, 0.048f + 9 * 0.0835f, 0.755f + 2 * 0.065f, 0.06f, 0.04f},
    };
    for (const Case& c : cases)
    {
        CEGUI::Window* widget = widgetregistry::get(c.name);
        EXPECT_EQ(widget->getParent(), m_trade->getCEGUIWindow()) << c.name;
        EXPECT_EQ(widget->getID(), c.id) << c.name;
        EXPECT_NEAR(widget->getPosition().d_x.d_scale, c.x, 1e-5f) << c.name;
        EXPECT_NEAR(widget->getPosition().d_y.d_scale, c.y, 1e-5f) << c.name;
        EXPECT_NEAR(widget->getSize().d_width.d_scale, c.width, 1e-5f) << c.name;
        EXPECT_NEAR(widget->getSize().d_height.d_scale, c.height, 1e-5f) << c.name;
    }
    // The first index past each grid has no widget, which leaves 15 big, 21 medium and 30 small
    // slots.
    EXPECT_EQ(widgetregistry::find("TraderBigItem15Label"), nullptr);
    EXPECT_EQ(widgetregistry::find("TraderMediumItem21Label"), nullptr);
    EXPECT_EQ(widgetregistry::find("TraderSmallItem30Label"), nullptr);
}

TEST_F(TradeWindowTest, PagesTurnOverTheBigGoodsAndASlotSendsItsPositionOnThePage)
{
    // Sixteen goods fill places BIG_ITEMS + 0 to 15, one more than a page of 15 big slots holds,
    // so a second page is needed.
    for (int i = 0; i < 16; ++i)
        stock("leather_armor", Equipement::BIG_ITEMS + i, 10 + i);
    const int sixteenth = m_trader->getEquipement()->getItem(Equipement::BIG_ITEMS + 15)->m_id;
    // Only the big grid overflows, so only its next button shows, and the first page has no
    // previous button.
    m_trade->updateSilently();
    EXPECT_FALSE(shown("TradeBigPrevButton"));
    EXPECT_TRUE(shown("TradeBigNextButton"));
    EXPECT_FALSE(shown("TradeMediumNextButton"));
    EXPECT_FALSE(shown("TradeSmallNextButton"));

    click("TradeBigNextButton");
    EXPECT_EQ(m_trade->getPage(0), 1);
    // Page 1 begins with the sixteenth place, so its slot 0 carries that item's subtype and id,
    // and slot 1 has no picture.
    EXPECT_EQ(slot("TraderBigItem", 0)->getUserString("idstr"), "leather_armor:" + std::to_string(sixteenth));
    EXPECT_EQ(slot("TraderBigItem", 1)->getProperty("Image"), "");
    EXPECT_TRUE(shown("TradeBigPrevButton"));
    EXPECT_FALSE(shown("TradeBigNextButton"));
    EXPECT_TRUE(sounds().empty()) << "turning a page is silent";

    // The fourth slot of page 1 stands for place 1018; a right click buys what lies there.
    Item* shield = stock("wooden_shield", Equipement::BIG_ITEMS + 18, 40);
    // 40 of the 100 gold pay for the shield, which leaves 60, and as a shield it goes straight to
    // the player's SHIELD place.
    m_player->getEquipement()->setGold(100);
    press(slot("TraderBigItem", 3), CEGUI::RightButton);
    EXPECT_EQ(m_trader->getEquipement()->getItem(Equipement::BIG_ITEMS + 18), nullptr);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::SHIELD), shield) << "bought and worn";
    EXPECT_EQ(m_player->getEquipement()->getGold(), 60);

    click("TradeBigPrevButton");
    EXPECT_EQ(m_trade->getPage(0), 0);
    m_trade->reset();
    EXPECT_EQ(m_trade->getPage(0), 0);
}

TEST_F(TradeWindowTest, WhatThePlayerCannotPayIsRedAndNewGoodsSoundOncePerRefresh)
{
    // The sword at 50 fits within 100 gold and keeps the normal background; the shield at 150 does
    // not and turns red.
    stock("short_sword", Equipement::MEDIUM_ITEMS, 50);
    stock("wooden_shield", Equipement::MEDIUM_ITEMS + 1, 150);
    m_player->getEquipement()->setGold(100);
    m_trade->updateSilently();
    EXPECT_EQ(slot("TraderMediumItem", 0)->getProperty("BackgroundColours"), ItemWindow::NORMAL_BACKGROUND);
    EXPECT_EQ(slot("TraderMediumItem", 1)->getProperty("BackgroundColours"), ItemWindow::FAILED_BACKGROUND);
    EXPECT_TRUE(sounds().empty());

    // The player sells what it holds with a click on the window: it comes into the grid.
    give("copper_ring", Equipement::CURSOR_ITEM)->m_price = 30;
    give("heal_potion", Equipement::SMALL_ITEMS);
    press(m_trade->getCEGUIWindow(), CEGUI::LeftButton);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::CURSOR_ITEM), nullptr);
    EXPECT_EQ(m_player->getEquipement()->getGold(), 130);
    stock("heal_potion", Equipement::SMALL_ITEMS + 5, 10);
    // A plain update, unlike updateSilently, may play a sound for goods new to the trader's grids.
    m_trade->update();
    EXPECT_EQ(slot("TraderSmallItem", 0)->getProperty("Image"), "Items/copper_ring");
    EXPECT_EQ(sounds(), std::vector<std::string>{"glass_drop"}) << "the ring has no sound, the potion the first one";
}

TEST_F(TradeWindowTest, ATradersItemShowsItsPlainValueAndTheStashShowsThePlayersOwnGoods)
{
    stock("copper_ring", Equipement::SMALL_ITEMS, 150);
    // A pay factor of 0.5 on the trader's dialogue leaves the shown value alone: the tooltip still
    // says 150 and has no selling line.
    Dialogue::getNPCTrade("trader")->m_payFactor = 0.5f;
    m_trade->update();
    enter(slot("TraderSmallItem", 0));
    std::vector<std::string> texts = tooltipTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Value: 150"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("Selling"), std::string::npos) << texts[0];

    Item* sword = makeItem("short_sword");
    ASSERT_NE(m_player->getStash()->insertItem(sword), 0);
    // A player trading with itself sees its stash: the sword fills the first medium slot, and the
    // trader's ring no longer shows in the small grid.
    m_player->setTradePartner(m_player->getId());
    m_trade->update();
    EXPECT_EQ(slot("TraderMediumItem", 0)->getProperty("Image"), "Items/short_sword");
    EXPECT_EQ(slot("TraderSmallItem", 0)->getProperty("Image"), "");

    // The close button ends the trade; without a partner the grids stay as they were.
    click("TradeCloseButton");
    EXPECT_EQ(m_player->getTradePartnerId(), 0);
    m_trade->update();
    EXPECT_EQ(slot("TraderMediumItem", 0)->getProperty("Image"), "Items/short_sword");
}

TEST_F(TradeWindowTest, TheTitleNamesTheTraderAndThePlayersOwnStashIsAChest)
{
    m_trade->update();
    EXPECT_EQ(widgetregistry::get("TradeLabel")->getText(), "trader") << "a trader without a name of his own";
    // The opening bracket comes back escaped with a backslash, so CEGUI's text markup shows it as
    // written instead of reading a tag.
    m_trader->setName(TranslatableString("Mara [the] trader", ""));
    m_trade->update();
    EXPECT_EQ(widgetregistry::get("TradeLabel")->getText(), "Mara \\[the] trader") << "shown as it is";

    // With the player as its own partner, the title names the chest rather than a creature.
    m_player->setTradePartner(m_player->getId());
    m_trade->update();
    EXPECT_EQ(widgetregistry::get("TradeLabel")->getText(), "Chest");
}
