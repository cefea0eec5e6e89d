#include "gamefixture.h"

#include "creature.h"
#include "document.h"
#include "graphicobject.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "itemwindow.h"
#include "player.h"
#include "region.h"
#include "scene.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>

#include <string>
#include <vector>

namespace
{
/// The control panel, the inventory and the trade window in the running game, driven
/// with the mouse and the keyboard.
class GameItemWindowsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        m_endGame = false;
        document()->getGuiState().hoveredObject = 0;
        document()->getGuiState().hoveredItem = 0;
    }

    void TearDown() override
    {
        // A test that failed while the hero was away or trading ends the game; the next one starts it again.
        if (m_endGame && HasFailure())
        {
            EXPECT_TRUE(endGame());
        }
        GameTest::TearDown();
    }

    static Player* hero() { return static_cast<Player*>(player()); }
    static Equipement* items() { return hero()->getEquipement(); }

    static bool shown(const char* widget) { return widgetregistry::get(widget)->isEffectiveVisible(); }
    static std::string property(const std::string& widget, const char* name)
    {
        return widgetregistry::get(widget)->getProperty(name).c_str();
    }

    static void clickOn(const std::string& widget, int button = 1)
    {
        auto [x, y] = centreOf(widget);
        clickAt(x, y, button);
    }

    /// The hero's weapon hangs on its model.
    static bool modelCarriesWeapon()
    {
        GraphicObject* model = scene()->getGraphicObject(hero()->getId());
        return model != nullptr && model->getSubobject("weapon:" + std::to_string(hero()->getId())) != nullptr;
    }

    /// Puts a new item of the subtype at the hero's place, replacing what was there.
    static Item* give(const std::string& subtype, int position)
    {
        Item* item = ItemFactory::createItem(ItemFactory::getItemType(subtype), subtype, 0, 0, 0);
        Item* held = item;
        items()->swapItem(held, position);
        delete held;
        return item;
    }

    /// The index of the hero's first free place from the base on (Equipement::SMALL_ITEMS, ...).
    static int freePlace(int base)
    {
        int n = 0;
        while (items()->getItem(base + n) != nullptr)
            ++n;
        return n;
    }

    bool m_endGame = false;
};
} // namespace

TEST_F(GameItemWindowsTest, TheControlPanelShowsHealthExperienceAbilitiesAndTheBelt)
{
    hero()->getDynAttr().m_health = hero()->getBaseAttrMod().m_maxHealth * 0.75f;
    give("small_heal", Equipement::EXTRA_ITEMS);
    give("small_heal", Equipement::SMALL_ITEMS);
    frames(3);
    ASSERT_TRUE(shown("ControlPanel"));
    const float health = hero()->getDynAttr().m_health;
    const float maxHealth = hero()->getBaseAttrMod().m_maxHealth;
    EXPECT_EQ(widgetregistry::get("HealthProgressBar")->getTooltipText(),
              "Hitpoints: " + std::to_string(static_cast<int>(health)) + "/" +
                  std::to_string(static_cast<int>(maxHealth)));
    EXPECT_NEAR(static_cast<CEGUI::ProgressBar*>(widgetregistry::get("HealthProgressBar"))->getProgress(), 0.75f,
                0.01f);
    EXPECT_EQ(widgetregistry::get("ExperienceProgressBar")->getTooltipText().substr(0, 11), "Experience:");
    // The basic attack shows the picture of its type; the game's imagesets define every picture shown.
    EXPECT_EQ(property("LeftClickAbilityImage", "Image"), "skills/attack");
    EXPECT_EQ(property("InventoryItem0", "Image"), "Items/small_heal");
    EXPECT_EQ(ItemWindow::getItemImage("short_sword"), "Items/short_sword");
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("Items/short_sword"));
    EXPECT_TRUE(shown("BeltPotionCounter0"));
    // Earlier tests may have left more of them in the inventory.
    const int potions = items()->countItems("small_heal");
    EXPECT_GE(potions, 2);
    EXPECT_EQ(widgetregistry::get("BeltPotionCounter0")->getText(), "(" + std::to_string(potions) + ")");
    screenshot("control_panel");
}

TEST_F(GameItemWindowsTest, TheInventoryKeyOpensItAndASwordPutOnTheWeaponSlotIsWorn)
{
    xdotool("mousemove 5 5");
    xdotool("key i");
    frames(5);
    ASSERT_TRUE(document()->getGuiState().shownWindows & SHOW_INVENTORY);
    ASSERT_TRUE(shown("Inventory"));
    Item* sword = items()->getItem(Equipement::WEAPON);
    ASSERT_NE(sword, nullptr) << "the warrior starts with a sword in hand";
    // Earlier tests may have left items in the inventory.
    int free = 0;
    while (items()->getItem(Equipement::MEDIUM_ITEMS + free) != nullptr)
        ++free;
    const std::string slot = "MediumItem" + std::to_string(free) + "Label";
    EXPECT_EQ(property("WeaponItemLabel", "Image"), "Items/" + sword->m_subtype);
    EXPECT_TRUE(modelCarriesWeapon());
    const float armedDamage = hero()->getBaseActionDamage().getSumMaxDamage();
    screenshot("inventory");

    // Off the hand into the medium page: the hero stands unarmed.
    clickOn("WeaponItemLabel");
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), sword);
    clickOn("MediumTabButton");
    EXPECT_TRUE(shown("MediumTabMain"));
    clickOn(slot);
    frames(3);
    EXPECT_EQ(items()->getItem(Equipement::MEDIUM_ITEMS + free), sword);
    EXPECT_EQ(items()->getItem(Equipement::WEAPON), nullptr);
    EXPECT_EQ(property(slot, "Image"), "Items/" + sword->m_subtype);
    EXPECT_FALSE(modelCarriesWeapon());
    EXPECT_LT(hero()->getBaseActionDamage().getSumMaxDamage(), armedDamage);

    // Picked up and put on the weapon slot it is worn again.
    clickOn(slot);
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), sword);
    EXPECT_TRUE(shown("CursorItemImage"));
    EXPECT_EQ(property("CursorItemImage", "Image"), "Items/" + sword->m_subtype);
    clickOn("WeaponItemLabel");
    frames(3);
    EXPECT_EQ(items()->getItem(Equipement::WEAPON), sword);
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), nullptr);
    EXPECT_TRUE(modelCarriesWeapon());
    EXPECT_FLOAT_EQ(hero()->getBaseActionDamage().getSumMaxDamage(), armedDamage);
    screenshot("inventory_sword_worn");

    // The tooltips of a sword beside the worn one, and of the worn one, show beside the
    // pointer to their last line, the damage among them.
    Item* other = give(sword->m_subtype, Equipement::MEDIUM_ITEMS + free);
    frames(3);
    std::vector<std::string> tooltips = tooltipsOver(slot);
    ASSERT_EQ(tooltips.size(), 2u) << "the hovered sword and the worn one";
    EXPECT_NE(tooltips[0].find("Hovered:"), std::string::npos) << tooltips[0];
    EXPECT_NE(tooltips[1].find("Equipped:"), std::string::npos) << tooltips[1];
    for (const std::string& text : tooltips)
        EXPECT_NE(text.find("Damage"), std::string::npos) << text;
    screenshot("inventory_tooltips");
    tooltips = tooltipsOver("WeaponItemLabel");
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_NE(tooltips[0].find("Equipped:"), std::string::npos) << tooltips[0];
    xdotool("mousemove 5 5");
    Item* none = nullptr;
    items()->swapItem(none, Equipement::MEDIUM_ITEMS + free);
    EXPECT_EQ(none, other);
    delete none;

    xdotool("key i");
    frames(3);
    EXPECT_FALSE(document()->getGuiState().shownWindows & SHOW_INVENTORY);
}

TEST_F(GameItemWindowsTest, APotionInTheBeltIsDrunkWithItsNumberKey)
{
    // The only antidote: nothing refills its place.
    give("antidote", Equipement::EXTRA_ITEMS + 1);
    give("small_heal", Equipement::EXTRA_ITEMS + 2);
    const int healing = items()->countItems("small_heal");
    hero()->getDynAttr().m_health = 10;
    xdotool("mousemove 5 5");
    frames(2);
    EXPECT_EQ(property("InventoryItem1", "Image"), "Items/antidote");
    xdotool("key 2");
    frames(3);
    EXPECT_EQ(items()->getItem(Equipement::EXTRA_ITEMS + 1), nullptr);
    EXPECT_EQ(property("InventoryItem1", "Image"), "");

    xdotool("key 3");
    frames(3);
    EXPECT_EQ(items()->countItems("small_heal"), healing - 1);
    EXPECT_GT(hero()->getDynAttr().m_health, 10.0f);
}

// A person's fight: the nearest goblin clicked about every 0.7 s; below half health 1 is pressed
// between two clicks, and the belt's draught is drunk at once.
TEST_F(GameItemWindowsTest, TheBeltKeyDrinksBetweenTheClicksOfAFight)
{
    m_endGame = true;
    const Vector start = hero()->getPosition();
    give("small_heal", Equipement::EXTRA_ITEMS);
    give("small_heal", Equipement::SMALL_ITEMS + freePlace(Equipement::SMALL_ITEMS));
    const float maxHealth = hero()->getBaseAttrMod().m_maxHealth;
    // Just above half: the goblins bring him below it within a few blows.
    hero()->getDynAttr().m_health = maxHealth * 0.55f;
    // Goblins that outlast the fight: a kill brings experience, and a level gained on it would fill the
    // hero's health again (when depends on what earlier tests gave him), or the last goblin could fall
    // with the blow that brings him below half.
    std::vector<int> goblins;
    for (float side : {1.0f, -1.0f})
    {
        const Vector& at = hero()->getPosition();
        const int id =
            region()->createObject("goblin", at.m_x + 3.0f, at.m_y + 2.0f * side, 0.0f, 0.0f, GameObject::STATE_ACTIVE);
        auto* goblin = static_cast<Creature*>(region()->getObject(id));
        ASSERT_NE(goblin, nullptr);
        goblin->getBaseAttr().m_maxHealth = goblin->getBaseAttrMod().m_maxHealth = 1e6f;
        goblin->getDynAttr().m_health = 1e6f;
        goblins.push_back(id);
    }
    auto nearestGoblin = [&goblins]() -> WorldObject*
    {
        WorldObject* nearest = nullptr;
        for (int id : goblins)
        {
            WorldObject* goblin = region()->getObject(id);
            if (goblin != nullptr && goblin->getState() == GameObject::STATE_ACTIVE &&
                (nearest == nullptr || goblin->getPosition().distanceTo(hero()->getPosition()) <
                                           nearest->getPosition().distanceTo(hero()->getPosition())))
                nearest = goblin;
        }
        return nearest;
    };
    // Points at the goblin and clicks once the screen names it under the mouse; false when it never does.
    auto clickOnGoblin = [](const WorldObject* goblin)
    {
        const int id = goblin->getId();
        auto [x, y] = pixelOf(goblin->getPosition());
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y - 20));
        if (!framesUntil([id] { return document()->getGuiState().hoveredObject == id; }, 1000))
            return false;
        xdotool("click 1");
        return true;
    };

    int clicks = 0;
    for (int round = 0; round < 60 && hero()->getDynAttr().m_health >= maxHealth * 0.5f; ++round)
    {
        WorldObject* goblin = nearestGoblin();
        ASSERT_NE(goblin, nullptr);
        if (clickOnGoblin(goblin))
            ++clicks;
        framesFor(700);
    }
    const float health = hero()->getDynAttr().m_health;
    ASSERT_LT(health, maxHealth * 0.5f) << "the goblins never hurt the hero so much";
    ASSERT_GT(clicks, 0);
    ASSERT_NE(nearestGoblin(), nullptr) << "a goblin still fights the hero";
    const int draughts = items()->countItems("small_heal");
    xdotool("key 1");
    EXPECT_TRUE(framesUntil([draughts] { return items()->countItems("small_heal") == draughts - 1; }, 1000))
        << "the key drank nothing";
    EXPECT_GT(hero()->getDynAttr().m_health, health);
    ASSERT_NE(items()->getItem(Equipement::EXTRA_ITEMS), nullptr) << "the belt is refilled from the bag";
    screenshot("fight_belt_key");

    // The fight goes on with the next click.
    if (WorldObject* goblin = nearestGoblin())
    {
        const int id = goblin->getId();
        if (clickOnGoblin(goblin))
        {
            EXPECT_TRUE(framesUntil(
                [id]
                { return hero()->getCommand().m_goalObjectId == id || hero()->getNextCommand().m_goalObjectId == id; },
                1000));
        }
    }

    for (int id : goblins)
    {
        if (WorldObject* goblin = region()->getObject(id))
            goblin->setDestroyed(true);
    }
    xdotool("mousemove 5 5");
    frames(3);
    hero()->getDynAttr().m_health = maxHealth;
    ASSERT_TRUE(region()->moveObject(hero(), start.m_x, start.m_y));
    frames(3);
}

TEST_F(GameItemWindowsTest, TalkingToTheTraderOpensTheTradeWhereTheHeroBuysAndSells)
{
    Creature* trader = creatureNamed("trader");
    ASSERT_NE(trader, nullptr);
    m_endGame = true;
    const Vector start = hero()->getPosition();
    const int gold = items()->getGold();
    // The hero steps next to the trader, who then stands in the middle of the view.
    ASSERT_TRUE(region()->moveObject(hero(), trader->getPosition().m_x + 1.5f, trader->getPosition().m_y));
    frames(10);
    items()->setGold(1000);

    auto [x, y] = pixelOf(trader->getPosition());
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y - 20));
    ASSERT_TRUE(framesUntil([&] { return document()->getGuiState().hoveredObject == trader->getId(); }, 3000))
        << "the mouse is not over the trader";
    xdotool("click 1");
    ASSERT_TRUE(framesUntil([] { return hero()->getDialogueId() != 0; }, 10000)) << "no conversation";

    // The answer of the dialogue window, once the question is asked.
    const int trade = answerTo("trade");
    ASSERT_GE(trade, 0);
    document()->onAnswerClicked(trade);
    ASSERT_TRUE(framesUntil([] { return hero()->getTradePartnerId() != 0 && shown("TradeWindow"); }, 10000))
        << "trading with " << hero()->getTradePartnerId() << ", windows " << document()->getGuiState().shownWindows;
    EXPECT_TRUE(shown("Inventory"));
    frames(10);
    screenshot("trade");
    EXPECT_EQ(widgetregistry::get("TradeLabel")->getText(), trader->getName().getTranslation().c_str())
        << "the window names the trader";
    // With too little gold the dearer goods turn red.
    items()->setGold(30);
    frames(3);
    EXPECT_EQ(property("TraderBigItem0Label", "BackgroundColours"), ItemWindow::FAILED_BACKGROUND);
    screenshot("trade_little_gold");
    items()->setGold(1000);
    frames(3);

    // A click on a good buys it onto the cursor; a click on a free slot of the inventory puts it there.
    Equipement* goods = trader->getEquipement();
    Item* good = goods->getItem(Equipement::MEDIUM_ITEMS);
    ASSERT_NE(good, nullptr) << "the trader sells medium goods";
    const int price = good->m_price;
    EXPECT_EQ(property("TraderMediumItem0Label", "Image"), ItemWindow::getItemImage(good->m_subtype));
    // Its tooltip shows beside the pointer, to the last line.
    const std::vector<std::string> tooltips = tooltipsOver("TraderMediumItem0Label");
    ASSERT_FALSE(tooltips.empty());
    EXPECT_NE(tooltips.front().find("Value: " + std::to_string(price)), std::string::npos) << tooltips.front();
    screenshot("trade_tooltip");
    clickOn("TraderMediumItem0Label");
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), good);
    EXPECT_EQ(items()->getGold(), 1000 - price);
    int free = 0;
    while (items()->getItem(Equipement::MEDIUM_ITEMS + free) != nullptr)
        ++free;
    const std::string slot = "MediumItem" + std::to_string(free) + "Label";
    clickOn("MediumTabButton");
    clickOn(slot);
    EXPECT_EQ(items()->getItem(Equipement::MEDIUM_ITEMS + free), good);
    EXPECT_EQ(property(slot, "Image"), ItemWindow::getItemImage(good->m_subtype));
    screenshot("trade_bought");

    // A right click on it in the inventory sells it again.
    clickOn(slot, 3);
    EXPECT_EQ(items()->getItem(Equipement::MEDIUM_ITEMS + free), nullptr);
    EXPECT_GT(items()->getGold(), 1000 - price);
    frames(3);
    EXPECT_EQ(property("TraderMediumItem0Label", "Image"), ItemWindow::getItemImage(good->m_subtype))
        << "the trader has it back";

    // A right click on a draught of a stack in the belt sells that one; the rest stays in the belt.
    give("small_heal", Equipement::EXTRA_ITEMS);
    give("small_heal", Equipement::SMALL_ITEMS + freePlace(Equipement::SMALL_ITEMS));
    const int draughts = items()->countItems("small_heal");
    // The belt's counter counts the draughts; a right click on the belt sells one and pays for it.
    auto sellFromBelt = [draughts]
    {
        const int goldBefore = items()->getGold();
        frames(3);
        EXPECT_EQ(widgetregistry::get("BeltPotionCounter0")->getText(), "(" + std::to_string(draughts) + ")");
        clickOn("InventoryItem0", 3);
        frames(3);
        EXPECT_GT(items()->getGold(), goldBefore);
        EXPECT_EQ(items()->countItems("small_heal"), draughts - 1);
    };
    sellFromBelt();
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), nullptr) << "nothing on the cursor";
    ASSERT_NE(items()->getItem(Equipement::EXTRA_ITEMS), nullptr) << "the rest stays in its slot";
    EXPECT_EQ(items()->getItem(Equipement::EXTRA_ITEMS)->m_subtype, "small_heal");
    EXPECT_EQ(property("InventoryItem0", "Image"), "Items/small_heal");
    screenshot("trade_sold_from_belt");

    // A draught bought with a click comes onto the cursor and a click on a free place of the small bag
    // puts it there; the draught sold from the belt then leaves the bag's last one in its place and
    // nothing on the cursor.
    int draughtGood = 0;
    while (draughtGood < 30 && (goods->getItem(Equipement::SMALL_ITEMS + draughtGood) == nullptr ||
                                goods->getItem(Equipement::SMALL_ITEMS + draughtGood)->m_subtype != "small_heal"))
        ++draughtGood;
    ASSERT_LT(draughtGood, 30) << "the trader sells healing draughts";
    const std::string draughtSlot = "TraderSmallItem" + std::to_string(draughtGood) + "Label";
    clickOn(draughtSlot);
    Item* bought = items()->getItem(Equipement::CURSOR_ITEM);
    ASSERT_NE(bought, nullptr);
    ASSERT_EQ(bought->m_subtype, "small_heal");
    clickOn("SmallTabButton");
    const int small = freePlace(Equipement::SMALL_ITEMS);
    clickOn("SmallItem" + std::to_string(small) + "Label");
    ASSERT_EQ(items()->getItem(Equipement::SMALL_ITEMS + small), bought);
    ASSERT_EQ(items()->getItem(Equipement::CURSOR_ITEM), nullptr);
    // The belt takes the bag's draught of the highest place.
    auto lastDraughtInBag = []
    {
        int place = Equipement::SMALL_ITEMS + 29;
        while (place >= Equipement::SMALL_ITEMS &&
               (items()->getItem(place) == nullptr || items()->getItem(place)->m_subtype != "small_heal"))
            --place;
        return place;
    };
    const int refillPlace = lastDraughtInBag();
    const Item* refill = items()->getItem(refillPlace);
    const Item* sold = items()->getItem(Equipement::EXTRA_ITEMS);
    ASSERT_NE(sold, nullptr);
    sellFromBelt();
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), nullptr) << "nothing on the cursor";
    EXPECT_EQ(items()->getItem(Equipement::EXTRA_ITEMS), refill) << "the bag's draught fills the belt";
    EXPECT_EQ(items()->getItem(refillPlace), nullptr);
    EXPECT_NE(items()->getItem(Equipement::EXTRA_ITEMS), sold);
    EXPECT_FALSE(widgetregistry::get("CursorItemImage")->isVisible());
    screenshot("trade_sold_from_belt_after_purchase");

    // A draught bought onto the cursor stays there while the belt's own draught is sold: the cursor
    // shows the purchase, over the belt's slot where the click was.
    clickOn(draughtSlot);
    bought = items()->getItem(Equipement::CURSOR_ITEM);
    ASSERT_NE(bought, nullptr);
    const int goldNow = items()->getGold();
    clickOn("InventoryItem0", 3);
    frames(3);
    EXPECT_GT(items()->getGold(), goldNow);
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), bought) << "the cursor holds the draught bought";
    EXPECT_NE(items()->getItem(Equipement::EXTRA_ITEMS), refill) << "the belt's draught is sold";
    screenshot("trade_sold_from_belt_with_purchase_on_cursor");
    clickOn("SmallItem" + std::to_string(freePlace(Equipement::SMALL_ITEMS)) + "Label");
    EXPECT_EQ(items()->getItem(Equipement::CURSOR_ITEM), nullptr);

    clickOn("TradeCloseButton");
    ASSERT_TRUE(framesUntil([] { return hero()->getTradePartnerId() == 0 && hero()->getDialogueId() == 0; }, 3000));

    // Back where it stood, as the next test expects.
    items()->setGold(gold);
    ASSERT_TRUE(region()->moveObject(hero(), start.m_x, start.m_y));
    show(SHOW_CONTROL_PANEL);
}
