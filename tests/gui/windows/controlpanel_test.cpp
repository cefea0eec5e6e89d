/*
 * Tests ControlPanel on the item-window fixture. The panel is built on the fixture's Document and
 * its window is put on the fixture's sheet. update or updateSilently copies the player's health,
 * experience, belt items, abilities and timers into widgets found by name in widgetregistry.
 * Clicks and presses go through fixture helpers or, for ability images, a raw mouse-click event,
 * and their effect is read from the Document's GuiState. Each test sets the player's state first
 * and then refreshes the panel before checking.
 */
#include "controlpanel.h"
#include "itemwindowfixture.h"

#include "clientcommand.h"

using namespace itemwindowtest;

namespace
{
class ControlPanelTest : public ItemWindowFixture
{
protected:
    void SetUp() override
    {
        ItemWindowFixture::SetUp();
        m_panel = std::make_unique<ControlPanel>(&m_document);
        m_sheet->addChild(m_panel->getCEGUIWindow());
    }

    void TearDown() override
    {
        // The panel goes before the fixture's teardown, while the sheet that holds its window is
        // still there.
        m_panel.reset();
        ItemWindowFixture::TearDown();
    }

    static float progress(const char* bar)
    {
        // The named widget must be a progress bar, since it is cast without a check.
        return static_cast<CEGUI::ProgressBar*>(widgetregistry::get(bar))->getProgress();
    }

    static std::string tooltip(const char* widget) { return widgetregistry::get(widget)->getTooltipText().c_str(); }

    // Fires a left-button mouse click on the named image directly; the ability images are raised
    // this way rather than through click.
    static void clickImage(const char* image)
    {
        CEGUI::MouseEventArgs args(widgetregistry::get(image));
        args.button = CEGUI::LeftButton;
        widgetregistry::get(image)->fireEvent(CEGUI::Window::EventMouseClick, args);
    }

    std::unique_ptr<ControlPanel> m_panel;
};
} // namespace

TEST_F(ControlPanelTest, HealthAndExperienceShowTheirShareAndWholeFigures)
{
    ASSERT_EQ(m_player->getBaseAttrMod().m_maxHealth, 120);
    // Health 37.6 of 120 is truncated to 37 in the tooltip, while the bar uses the exact share:
    // 37.6 / 120 = 0.3133. Experience likewise shows 45 of 100 and fills 45.9 / 100 = 0.459.
    m_player->getDynAttr().m_health = 37.6f;
    m_player->getDynAttr().m_experience = 45.9f;
    m_panel->update();
    EXPECT_EQ(tooltip("HealthProgressBar"), "Hitpoints: 37/120");
    EXPECT_NEAR(progress("HealthProgressBar"), 0.313f, 0.001f);
    EXPECT_EQ(tooltip("ExperienceProgressBar"), "Experience: 45/100");
    EXPECT_NEAR(progress("ExperienceProgressBar"), 0.459f, 0.001f);
}

TEST_F(ControlPanelTest, TheBeltCountsThePotionsOfItsKindThatThePlayerCarries)
{
    // Three heal potions of the same kind: one in belt slot 0 and two elsewhere in the inventory,
    // so slot 0 counts (3). The potion in belt slot 1 has subtype big_heal and does not count with
    // them; being alone, it shows no counter.
    give("heal_potion", Equipement::EXTRA_ITEMS);
    give("heal_potion", Equipement::SMALL_ITEMS);
    give("heal_potion", Equipement::SMALL_ITEMS + 4);
    give("heal_potion", Equipement::EXTRA_ITEMS + 1)->m_subtype = "big_heal";
    m_panel->update();
    EXPECT_EQ(property("InventoryItem0", "Image"), "Items/heal_potion");
    CEGUI::Window* three = widgetregistry::get("BeltPotionCounter0");
    EXPECT_TRUE(three->isVisible());
    EXPECT_EQ(three->getText(), "(3)");
    EXPECT_FALSE(widgetregistry::get("BeltPotionCounter1")->isVisible()) << "a single one has no counter";
    EXPECT_FALSE(widgetregistry::get("BeltPotionCounter2")->isVisible()) << "an empty place has none";
    // Each belt slot's label shows the slot number plus one and lets mouse events through to the
    // item under it. The slot's item widget has ID 3500 + slot.
    for (int i = 0; i < ControlPanel::BELT_SLOTS; ++i)
    {
        CEGUI::Window* number = widgetregistry::get("InventoryShortcutLabel" + std::to_string(i));
        EXPECT_EQ(number->getText(), std::to_string(i + 1));
        EXPECT_TRUE(number->isMousePassThroughEnabled());
        EXPECT_EQ(widgetregistry::get("InventoryItem" + std::to_string(i))->getID(), 3500u + i);
    }

    // Drinking the one in the belt refills it from the inventory.
    press(widgetregistry::get("InventoryItem0"), CEGUI::RightButton);
    m_panel->update();
    EXPECT_EQ(three->getText(), "(2)");
}

TEST_F(ControlPanelTest, AbilitiesShowTheirPictureDescriptionAndTimer)
{
    defineImage("noMedia.png");
    m_document.setRightAction("fire_ball");
    // The alternate action is set through a client command carrying war_cry.
    ClientCommand alternate(15);
    alternate.m_action = "war_cry";
    m_player->onClientCommand(alternate, 0);
    ASSERT_EQ(m_player->getRightAction(), "fire_ball");
    ASSERT_EQ(m_player->getAlternateAction(), "war_cry");
    // Timer 0 at 3000 of 4000 fills the right-click bar to 0.75. The left ability has no timer and
    // stays at 0, and setting timer 0 back to 0 empties the right bar.
    m_player->getTimers()[0] = 3000;
    m_player->getTimerMaxima()[0] = 4000;
    m_panel->update();

    // The learnable ability's picture, else the skills' picture of its type, else the default.
    EXPECT_EQ(property("LeftClickAbilityImage", "Image"), "skills/Attack");
    EXPECT_EQ(property("RightClickAbilityImage", "Image"), "skills/fire_ball");
    EXPECT_EQ(property("AlternateRightClickAbilityImage", "Image"), "noMedia.png");
    EXPECT_EQ(tooltip("RightClickAbilityImage"), m_document.getAbilityDescription("fire_ball"));
    EXPECT_FALSE(tooltip("RightClickAbilityImage").empty());
    EXPECT_FLOAT_EQ(progress("RightClickAbilityProgressBar"), 0.75f);
    EXPECT_FLOAT_EQ(progress("LeftClickAbilityProgressBar"), 0.0f) << "no timer";
    m_player->getTimers()[0] = 0;
    m_panel->update();
    EXPECT_FLOAT_EQ(progress("RightClickAbilityProgressBar"), 0.0f);
}

TEST_F(ControlPanelTest, ButtonsOpenTheirWindowsAndTheAbilitiesTheSkillTreeForTheirButton)
{
    const std::pair<const char*, int> buttons[] = {
        {"InventoryButton", SHOW_INVENTORY},  {"CharInfoButton", SHOW_CHAR_INFO}, {"PartyButton", SHOW_PARTY_INFO},
        {"QuestInfoButton", SHOW_QUEST_INFO}, {"ChatOpenButton", SHOW_CHAT_LINE}, {"OptionsButton", SHOW_OPTIONS},
    };
    // Each button toggles its own bit: one click adds it to SHOW_CONTROL_PANEL, and the second
    // click removes it again.
    for (const auto& [button, bit] : buttons)
    {
        m_document.getGuiState().shownWindows = SHOW_CONTROL_PANEL;
        click(button);
        EXPECT_EQ(m_document.getGuiState().shownWindows, SHOW_CONTROL_PANEL | bit) << button;
        click(button);
        EXPECT_EQ(m_document.getGuiState().shownWindows, SHOW_CONTROL_PANEL) << button;
    }
    EXPECT_EQ(tooltip("InventoryButton"), "Inventory");
    EXPECT_EQ(tooltip("SaveExitButton"), "Save & Exit");

    struct Opener
    {
        const char* widget;
        bool image;
        bool rightSlot;
        bool alternateSlot;
    };
    // The skill tree opens from its button and from each ability image. Which image was used is
    // passed on in skilltreeRightSlot and skilltreeAlternateSlot, both of which are false for the
    // button and for the left image.
    const Opener openers[] = {
        {"SkillTreeButton", false, false, false},
        {"LeftClickAbilityImage", true, false, false},
        {"RightClickAbilityImage", true, true, false},
        {"AlternateRightClickAbilityImage", true, true, true},
    };
    for (const Opener& opener : openers)
    {
        GuiState& gui = m_document.getGuiState();
        gui.shownWindows = SHOW_CONTROL_PANEL;
        if (opener.image)
            clickImage(opener.widget);
        else
            click(opener.widget);
        EXPECT_EQ(gui.shownWindows, SHOW_CONTROL_PANEL | SHOW_SKILLTREE) << opener.widget;
        EXPECT_EQ(gui.skilltreeRightSlot, opener.rightSlot) << opener.widget;
        EXPECT_EQ(gui.skilltreeAlternateSlot, opener.alternateSlot) << opener.widget;
    }

    m_document.getGuiState().shownWindows = SHOW_CONTROL_PANEL;
    // Save & Exit replaces the whole mask, so even the control panel's bit goes.
    click("SaveExitButton");
    EXPECT_EQ(m_document.getGuiState().shownWindows, SHOW_SAVE_EXIT);
}

TEST_F(ControlPanelTest, TheFirstRefreshIsSilentAndALaterOnePlaysOneSound)
{
    give("heal_potion", Equipement::EXTRA_ITEMS);
    give("short_sword", Equipement::EXTRA_ITEMS + 1);
    // updateSilently fills the belt without a sound. The later update, after two more potions
    // arrive, plays glass_drop once, not once per item.
    m_panel->updateSilently();
    EXPECT_EQ(property("InventoryItem1", "Image"), "Items/short_sword");
    EXPECT_TRUE(sounds().empty());

    give("heal_potion", Equipement::EXTRA_ITEMS + 2);
    give("heal_potion", Equipement::EXTRA_ITEMS + 3);
    m_panel->update();
    EXPECT_EQ(sounds(), std::vector<std::string>{"glass_drop"});
}
