/*
 * Tests that NPCTrade::checkRefresh builds a trader inventory from its stock records, logs records
 * naming unknown items, scales the prices of plain goods, and refills only once the refresh time
 * has run out. SetUp registers a "sword" small weapon before each test and TearDown clears the
 * ItemFactory, so registrations do not leak between tests. The goods helper lists what the
 * inventory holds so the test can count it and compare it.
 */
#include "npcdata.h"

#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logcapture.h"
#include "random.h"
#include "worldtestutil.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class NPCTradeTest : public ::testing::Test
{
protected:
    void SetUp() override { worldtest::registerSmallWeapon("sword", 101); }

    void TearDown() override { ItemFactory::cleanup(); }

    // Returns raw pointers to the filled small-item slots and skips empty ones; the inventory
    // keeps ownership, so the pointers are valid only while it lives.
    static std::vector<Item*> goods(const Equipement& inventory)
    {
        std::vector<Item*> items;
        for (const auto& item : inventory.getInventory().getItems(ITEM_SMALL))
        {
            if (item != nullptr)
                items.push_back(item.get());
        }
        return items;
    }
};

TEST_F(NPCTradeTest, ARefillRollsTheStockAndScalesThePrices)
{
    NPCTrade trade;
    // Together these records must yield five swords, two of them magical; "ghost_blade" is never
    // registered, so its record yields only an error line.
    trade.m_stock.push_back(TradeStockEntry{"sword", 3, 0, 0.0f, 0.0f, 1.0f});
    trade.m_stock.push_back(TradeStockEntry{"sword", 0, 2, 10.0f, 20.0f, 1.0f});
    trade.m_stock.push_back(TradeStockEntry{"ghost_blade", 1, 0, 0.0f, 0.0f, 1.0f});
    Equipement* inventory = nullptr;
    LogCapture log;
    // A fixed seed makes the stock roll repeatable, so the counts below are exact.
    Random::srand(4);

    ASSERT_TRUE(trade.checkRefresh(inventory));
    // checkRefresh fills the null pointer with a new inventory, and the test takes ownership of it
    // here.
    std::unique_ptr<Equipement> owned(inventory);
    ASSERT_NE(nullptr, inventory);
    EXPECT_EQ(std::vector<std::string>{"[E] could not create Item ghost_blade"}, log.lines());
    std::unique_ptr<Item> plain(ItemFactory::createItem(ITEM_WEAPON, "sword", 0, 0.0f, ITEM_NORMAL));
    // Expected price of a plain sword after the 1.5 factor; for example, a base price of 7 would
    // give 10.5, and the int cast makes it 10.
    const int scaled = static_cast<int>(1.5f * static_cast<float>(plain->m_price));
    std::vector<Item*> items = goods(*inventory);
    ASSERT_EQ(5u, items.size());
    int magical = 0;
    for (Item* item : items)
    {
        if (item->m_rarity == ITEM_MAGICAL)
            ++magical;
        else
            EXPECT_EQ(scaled, item->m_price); // the factor applied, cut toward zero
    }
    EXPECT_EQ(2, magical);

    // A young record keeps what its trader holds.
    Item* first = items.front();
    // The record was just refreshed, so nothing is rolled again and the very same first item is
    // still in place.
    EXPECT_FALSE(trade.checkRefresh(inventory));
    EXPECT_EQ(first, goods(*inventory).front());
    // An old one refills at every opening.
    trade.m_refreshTime = -1.0f;
    EXPECT_TRUE(trade.checkRefresh(inventory));
    EXPECT_EQ(5u, goods(*inventory).size());
}
} // namespace
