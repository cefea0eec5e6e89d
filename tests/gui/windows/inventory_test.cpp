/*
 * Tests the Inventory window in the item-window fixture's game: tab pages and their borders, a
 * page's fade-in, dropping gold from the gold box, the two weapon sets, refresh sounds, wearing
 * the cursor item and closing. SetUp builds the Inventory after the fixture's world and sheet
 * exist and attaches its root to the sheet. Tests fire CEGUI events on widgets found by name, then
 * call update or updateSilently before reading images, texts, alpha and the player's equipment.
 */
#include "inventory.h"
#include "itemwindowfixture.h"

#include "dropitem.h"

using namespace itemwindowtest;

namespace
{
class InventoryTest : public ItemWindowFixture
{
protected:
    void SetUp() override
    {
        ItemWindowFixture::SetUp();
        // Built after the fixture's SetUp, because the window needs the Document, the local player
        // and the sheet that SetUp makes.
        m_inventory = std::make_unique<Inventory>(&m_document);
        m_sheet->addChild(m_inventory->getCEGUIWindow());
    }

    void TearDown() override
    {
        // Reset first, so the Inventory is destroyed while the fixture's widgets and world still
        // exist.
        m_inventory.reset();
        ItemWindowFixture::TearDown();
    }

    static bool shown(const char* widget) { return widgetregistry::get(widget)->isVisible(); }

    /// The gold lying in the region, in amounts.
    int goldOnTheGround() const
    {
        // For a gold drop, m_price holds the amount; drops of any other type are skipped.
        int sum = 0;
        for (const auto& [id, drop] : m_region->getDropItems())
            if (drop->getItem()->m_type == ITEM_GOLD_TYPE)
                sum += drop->getItem()->m_price;
        return sum;
    }

    std::unique_ptr<Inventory> m_inventory;
};
} // namespace

TEST_F(InventoryTest, EachTabShowsItsPageAndHidesTheBorderUnderItself)
{
    struct Case
    {
        int tab;
        bool small, borderSmall, medium, borderMedium, big, borderBig;
    };
    // The active tab shows its page and hides the border under itself; any other value leaves the
    // state as it was, here the big tab's.
    const Case cases[] = {
        {Inventory::SMALL_TAB, true, false, false, true, false, true},
        {Inventory::MEDIUM_TAB, false, true, true, false, false, true},
        {Inventory::BIG_TAB, false, true, false, true, true, false},
        // Any other value changes nothing.
        {7, false, true, false, true, true, false},
        {-1, false, true, false, true, true, false},
    };
    // A new Inventory starts on the small tab.
    EXPECT_TRUE(shown("SmallTabMain"));
    EXPECT_FALSE(shown("MediumTabMain"));
    EXPECT_FALSE(shown("BigTabMain"));
    for (const Case& c : cases)
    {
        m_inventory->setActiveTab(c.tab);
        const std::pair<const char*, bool> expected[] = {{"SmallTabMain", c.small},   {"BorderHorzS", c.borderSmall},
                                                         {"MediumTabMain", c.medium}, {"BorderHorzM", c.borderMedium},
                                                         {"BigTabMain", c.big},       {"BorderHorzB", c.borderBig}};
        for (const auto& [widget, visible] : expected)
            EXPECT_EQ(shown(widget), visible) << "tab " << c.tab << ": " << widget;
    }
}

TEST_F(InventoryTest, APageThatAppearsFadesItsSlotsIn)
{
    // Ten pulses of 0.1 s take the page's fade to its end, alpha 1.
    click("MediumTabButton");
    ASSERT_TRUE(shown("MediumTabMain"));
    CEGUI::Window* page = widgetregistry::get("MediumTabMain");
    for (int i = 0; i < 10; ++i)
        CEGUI::System::getSingleton().injectTimePulse(0.1f);
    EXPECT_FLOAT_EQ(page->getAlpha(), 1.0f);

    // Leaving and coming back restarts the fade below 0.5; after 0.2 s it lies between 0 and 1,
    // and five more pulses end it.
    click("SmallTabButton");
    click("MediumTabButton");
    EXPECT_LT(page->getAlpha(), 0.5f) << "starts faded out";
    CEGUI::System::getSingleton().injectTimePulse(0.1f);
    CEGUI::System::getSingleton().injectTimePulse(0.1f);
    EXPECT_GT(page->getAlpha(), 0.0f);
    EXPECT_LT(page->getAlpha(), 1.0f);
    for (int i = 0; i < 5; ++i)
        CEGUI::System::getSingleton().injectTimePulse(0.1f);
    EXPECT_FLOAT_EQ(page->getAlpha(), 1.0f);
}

TEST_F(InventoryTest, TheGoldBoxDropsOnlyAWholeAmountThePlayerHas)
{
    struct Case
    {
        const char* text;
        int dropped;
    };
    // Only a whole number from 1 to the player's 1000 is dropped, with blanks around it allowed.
    // "4294967546" is 2^32 + 250, so it must still drop nothing even though it would be 250 if cut
    // to 32 bits.
    const Case cases[] = {
        {"250", 250}, {" 40 ", 40}, {"1000", 1000}, {"-5", 0},  {"99999999999", 0}, {"4294967546", 0},
        {"1001", 0},  {"0", 0},     {"", 0},        {"abc", 0}, {"12abc", 0},       {"2 5", 0},
    };
    CEGUI::Window* box = widgetregistry::get("GoldDropValueBox");
    for (const Case& c : cases)
    {
        // The gold is set back to 1000 each round, and the ground is measured before each drop, so
        // each case stands alone.
        m_player->getEquipement()->setGold(1000);
        const int before = goldOnTheGround();
        box->setText(c.text);
        // Activated so that the check below shows that accepting the text deactivates the box;
        // valid or not, every case sets the text back to "0".
        box->activate();
        CEGUI::WindowEventArgs enter(box);
        box->fireEvent(CEGUI::Editbox::EventTextAccepted, enter);
        EXPECT_EQ(m_player->getEquipement()->getGold(), 1000 - c.dropped) << "'" << c.text << "'";
        EXPECT_EQ(goldOnTheGround() - before, c.dropped) << "'" << c.text << "'";
        EXPECT_EQ(box->getText(), "0") << "'" << c.text << "'";
        EXPECT_FALSE(box->isActive()) << "'" << c.text << "'";
    }

    // The drop button drops the box's amount as accepting the text does.
    m_player->getEquipement()->setGold(100);
    box->setText("30");
    click("GoldDropButton");
    EXPECT_EQ(m_player->getEquipement()->getGold(), 70);
    EXPECT_EQ(box->getText(), "0");
}

TEST_F(InventoryTest, ATwoHandedWeaponShowsFaintlyInTheEmptyShieldSlotAndTheSwitchShowsTheSet)
{
    // With the shield slot empty, the two-handed weapon's picture also shows there at
    // TWO_HANDED_ALPHA; a real shield replaces it at full alpha.
    give("great_axe", Equipement::WEAPON);
    m_inventory->update();
    CEGUI::Window* shield = widgetregistry::get("ShieldItemLabel");
    EXPECT_EQ(property("WeaponItemLabel", "Image"), "Items/great_axe");
    EXPECT_EQ(property("ShieldItemLabel", "Image"), "Items/great_axe");
    EXPECT_FLOAT_EQ(shield->getAlpha(), Inventory::TWO_HANDED_ALPHA);
    // The switch button's picture names the active set: state 1 for the first set, state 2 for the
    // second in all three of its images.
    EXPECT_EQ(property("SwapEquipButton", "NormalImage"), "Inventory/WeaponSwitchState1");

    give("wooden_shield", Equipement::SHIELD);
    m_inventory->update();
    EXPECT_EQ(property("ShieldItemLabel", "Image"), "Items/wooden_shield");
    EXPECT_FLOAT_EQ(shield->getAlpha(), 1.0f);

    // The second set: a sword and no shield.
    give("short_sword", Equipement::WEAPON2);
    // The click switches the player's set, and the window shows it only after update.
    click("SwapEquipButton");
    ASSERT_TRUE(m_player->isUsingSecondWeaponSet());
    m_inventory->update();
    EXPECT_EQ(property("WeaponItemLabel", "Image"), "Items/short_sword");
    EXPECT_EQ(property("ShieldItemLabel", "Image"), "");
    EXPECT_FLOAT_EQ(shield->getAlpha(), 1.0f);
    for (const char* image : {"NormalImage", "HoverImage", "PushedImage"})
        EXPECT_EQ(property("SwapEquipButton", image), "Inventory/WeaponSwitchState2") << image;
}

TEST_F(InventoryTest, OpeningIsSilentAndAChangeOfGoldSoundsOnce)
{
    give("short_sword", Equipement::MEDIUM_ITEMS);
    give("heal_potion", Equipement::SMALL_ITEMS + 29);
    m_player->getEquipement()->setGold(321);
    // updateSilently fills the gold label and every slot without sound; the first later update
    // with changed gold plays sell_buy once, and the second, with nothing changed, plays nothing.
    m_inventory->updateSilently();
    EXPECT_EQ(property("GoldValueLabel", "Text"), "321");
    EXPECT_EQ(property("MediumItem0Label", "Image"), "Items/short_sword");
    EXPECT_EQ(property("SmallItem29Label", "Image"), "Items/heal_potion");
    EXPECT_TRUE(sounds().empty());

    m_player->getEquipement()->setGold(300);
    m_inventory->update();
    m_inventory->update();
    EXPECT_EQ(property("GoldValueLabel", "Text"), "300");
    EXPECT_EQ(sounds(), std::vector<std::string>{"sell_buy"});
}

TEST_F(InventoryTest, TheCursorItemGoesOnTheCharacterWhenThePlayerMayWearIt)
{
    // CharacterImage has ID 0; pressing it moves the cursor item into the armour slot when the
    // player may wear it, and otherwise leaves it on the cursor.
    Item* armour = give("leather_armor", Equipement::CURSOR_ITEM);
    CEGUI::Window* character = widgetregistry::get("CharacterImage");
    EXPECT_EQ(character->getID(), 0u);
    press(character, CEGUI::LeftButton);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::ARMOR), armour);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::CURSOR_ITEM), nullptr);

    Item* robe = give("mage_robe", Equipement::CURSOR_ITEM);
    press(character, CEGUI::LeftButton);
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::CURSOR_ITEM), robe) << "a warrior wears no robe";
    EXPECT_EQ(m_player->getEquipement()->getItem(Equipement::ARMOR), armour);

    // The close button clears only SHOW_INVENTORY and keeps the control panel.
    m_document.getGuiState().shownWindows = SHOW_CONTROL_PANEL | SHOW_INVENTORY;
    click("InvCloseButton");
    EXPECT_EQ(m_document.getGuiState().shownWindows, SHOW_CONTROL_PANEL);
}
