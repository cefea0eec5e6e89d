/*
 * Tests mouse picking in the running game: hovering monsters, the player and items on the ground,
 * item labels, clicks that pick items up, floating texts and the region name. Input goes to the X
 * display through xdotool; each test then runs frames and reads the document's GuiState, widgets
 * found in the widget registry and the scene's graphic objects. The fixture records the drop items
 * present before a test and the ids of objects it creates, and TearDown destroys those objects,
 * deletes the new drops, turns item labels off and parks the pointer, so the next test starts in
 * the same state.
 */
#include "gamefixture.h"

#include "childprocess.h"
#include "creature.h"
#include "document.h"
#include "dropitem.h"
#include "gameoverlays.h"
#include "gettext.h"
#include "graphicobject.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "mainwindow.h"
#include "region.h"
#include "scene.h"
#include "widgetregistry.h"
#include "world.h"
#include "worldobject.h"

#include <CEGUI/CEGUI.h>
#include <OgreEntity.h>
#include <OgreSubEntity.h>
#include <OgreViewport.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
void xdotool(const std::string& arguments)
{
    // A nonzero exit of the shell command is reported with its arguments, but the test goes on.
    EXPECT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

/// Puts the pointer on a pixel of the view (the render window fills the display from its corner).
void pointAt(float x, float y)
{
    // Fractions are cut off to whole pixels.
    xdotool("mousemove " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
}

bool shown(const char* name)
{
    // find yields null for an unknown name, so a missing widget counts as hidden; isVisible reads
    // the widget's own flag, not its parents'.
    const CEGUI::Window* widget = widgetregistry::find(name);
    return widget != nullptr && widget->isVisible();
}

std::string text(const char* name)
{
    const CEGUI::Window* widget = widgetregistry::find(name);
    // An empty string stands for a missing widget.
    return widget == nullptr ? std::string() : std::string(widget->getText().c_str());
}

class GamePickingTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Only drops not in this set are deleted in TearDown, so the region's own items stay.
        for (const auto& entry : region()->getDropItems())
            m_dropsBefore.insert(entry.first);
    }

    void TearDown() override
    {
        // The pointer goes near the corner (OIS loses track of it closer in), objects
        // made here go.
        pointAt(20, 20);
        // The game may have been left during the test, so there may be no region to clean up.
        if (Region* here = region())
        {
            for (int id : m_created)
            {
                // An object already gone, such as a killed goblin, is skipped.
                if (WorldObject* object = here->getObject(id))
                    object->setDestroyed(true);
            }
        }
        m_created.clear();
        if (Region* here = region())
        {
            // Ids are gathered first and deleted afterwards, so no drop item is removed while the
            // loop walks the region's drop items.
            std::vector<int> drops;
            for (const auto& entry : here->getDropItems())
            {
                if (m_dropsBefore.count(entry.first) == 0)
                    drops.push_back(entry.first);
            }
            for (int id : drops)
                here->deleteDropItem(id, true);
        }
        // Tests turn item labels on directly, so they are switched off for the next one.
        document()->getGuiState().showItemLabels = false;
        frames(3);
    }

    /// Runs a few frames with the pointer over the world point at the height.
    void hover(const Vector& position, float height)
    {
        // The projection gives fractions of the view, scaled here to pixels: 0.5 and 0.25 in a
        // 1280 by 720 viewport give pixel 640, 180.
        const Ogre::Vector2 screen = scene()->getProjection(position.m_x, position.m_y, height);
        const Ogre::Viewport* viewport = scene()->getViewport();
        pointAt(screen.x * static_cast<float>(viewport->getActualWidth()),
                screen.y * static_cast<float>(viewport->getActualHeight()));
        // A few frames let the picking code see the new pointer position.
        frames(3);
    }

    /// A goblin (fraction MONSTER, hostile to players) beside the player, standing still.
    WorldObject* createGoblin()
    {
        const Vector& at = player()->getPosition();
        // Three units east and one north of the player.
        const int id =
            region()->createObject("goblin", at.m_x + 3.0f, at.m_y + 1.0f, 0.0f, 0.0f, GameObject::STATE_ACTIVE);
        m_created.push_back(id);
        // It would walk to the player: the pointer put on it must stay on it, however long a frame takes.
        if (auto* creature = dynamic_cast<Creature*>(region()->getObject(id)))
        {
            // Recalculation makes the zero base speed take effect.
            creature->getBaseAttr().m_walkSpeed = 0;
            creature->recalcAttributes();
        }
        frames(3);
        return region()->getObject(id);
    }

    std::vector<int> m_created;
    std::set<int> m_dropsBefore;
};

TEST_F(GamePickingTest, HoveringAHostileMonsterNamesItShowsItsHealthAndHighlightsItRed)
{
    WorldObject* goblin = createGoblin();
    ASSERT_NE(goblin, nullptr);
    auto* creature = dynamic_cast<Creature*>(goblin);
    ASSERT_NE(creature, nullptr);
    // Half the maximum health, so the bar below must stand at 0.5.
    creature->getDynAttr().m_health = creature->getBaseAttrMod().m_maxHealth / 2;
    frames(2);
    screenshot("picking_goblin_not_hovered");

    // A height of 0.8 aims at the goblin's body rather than the ground under it.
    hover(goblin->getPosition(), 0.8f);
    const GuiState& gui = document()->getGuiState();
    EXPECT_EQ(gui.hoveredObject, goblin->getId());
    EXPECT_EQ(gui.hoveredItem, 0);
    EXPECT_TRUE(shown("ObjectInfoLabel"));
    EXPECT_EQ(text("ObjectInfoLabel"), creature->getName().getTranslation());
    EXPECT_TRUE(shown("MonsterHealthProgressBar"));
    const auto* bar = static_cast<const CEGUI::ProgressBar*>(widgetregistry::find("MonsterHealthProgressBar"));
    EXPECT_NEAR(bar->getProgress(), 0.5f, 0.01f);

    EXPECT_EQ(mainWindow()->getOverlays()->getHighlightedObject(), goblin->getId());
    GraphicObject* graphic = scene()->getGraphicObject(goblin->getId());
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(graphic->getHighlight());
    // The highlight copy's material is red for a hostile monster.
    const Ogre::Entity* copy = graphic->getHighlightEntity("");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSubEntity(0)->getMaterialName(), "red_highlight_alpha_nodepth");
    screenshot("picking_hostile_goblin");

    // The mouse leaves it: name, bar and highlight go.
    hover(player()->getPosition() + Vector(-4.0f, 4.0f), 0.0f);
    EXPECT_EQ(gui.hoveredObject, 0);
    EXPECT_FALSE(shown("ObjectInfoLabel"));
    EXPECT_FALSE(shown("MonsterHealthProgressBar"));
    EXPECT_FALSE(graphic->getHighlight());
}

TEST_F(GamePickingTest, WhileTheButtonIsHeldTheAttackedMonsterStaysPicked)
{
    WorldObject* goblin = createGoblin();
    ASSERT_NE(goblin, nullptr);
    hover(goblin->getPosition(), 0.8f);
    const GuiState& gui = document()->getGuiState();
    ASSERT_EQ(gui.hoveredObject, goblin->getId());

    // With the button held over the goblin it becomes the click target.
    xdotool("mousedown 1");
    frames(3);
    EXPECT_EQ(gui.clickTarget, goblin->getId());
    // Even with the pointer moved off, the held button keeps the goblin hovered and highlighted.
    hover(player()->getPosition() + Vector(-4.0f, 4.0f), 0.0f);
    EXPECT_EQ(gui.hoveredObject, goblin->getId());
    EXPECT_EQ(mainWindow()->getOverlays()->getHighlightedObject(), goblin->getId());

    // Only the release lets the picked object go.
    xdotool("mouseup 1");
    frames(3);
    EXPECT_EQ(gui.hoveredObject, 0);
    EXPECT_EQ(mainWindow()->getOverlays()->getHighlightedObject(), 0);
}

TEST_F(GamePickingTest, HoveringThePlayerShowsNothingButMakesItTheHoveredObject)
{
    // The player counts as hovered, yet gets no name, bar or highlight.
    hover(player()->getPosition(), 1.0f);
    EXPECT_EQ(document()->getGuiState().hoveredObject, player()->getId());
    EXPECT_FALSE(shown("ObjectInfoLabel"));
    EXPECT_FALSE(shown("MonsterHealthProgressBar"));
    EXPECT_FALSE(shown("ItemInfoLabel"));
    EXPECT_EQ(mainWindow()->getOverlays()->getHighlightedObject(), 0);
    GraphicObject* graphic = scene()->getGraphicObject(player()->getId());
    ASSERT_NE(graphic, nullptr);
    EXPECT_FALSE(graphic->getHighlight());
}

TEST_F(GamePickingTest, ItemLabelsDoNotOverlapAndAClickOnOnePicksTheItemUp)
{
    auto* owner = dynamic_cast<Creature*>(player());
    ASSERT_NE(owner, nullptr);
    const std::string subtype = "goblin_club";
    // findItem gives 0 when the hero owns no such item, so a later nonzero result proves the
    // pickup.
    ASSERT_EQ(owner->getEquipement()->findItem(subtype), 0);
    const Vector at = player()->getPosition();
    // A heap of items on neighbouring places, their labels all wanting one spot.
    std::set<int> heap;
    int id = 0;
    for (const std::string& kind :
         {std::string("short_sword"), std::string("long_sword"), std::string("short_bow"), subtype})
    {
        Item* item = ItemFactory::createItem(ITEM_WEAPON, kind);
        ASSERT_NE(item, nullptr);
        heap.insert(item->m_id);
        // Keeps the id of the goblin club, whose label is clicked later.
        id = kind == subtype ? item->m_id : id;
        // All four land at the same point, so their labels compete for one place.
        ASSERT_TRUE(region()->dropItem(item, at.m_x + 2.0f, at.m_y + 1.0f));
    }
    const std::string text = region()->getDropItem(id)->getItem()->getString();

    // Held, the item-label key shows a label per item on the screen, each on its row
    // (0.03 of the screen high) apart from the others.
    document()->getGuiState().showItemLabels = true;
    frames(5);
    struct Placed
    {
        float left, right, top;
    };
    std::vector<Placed> placed;
    CEGUI::Window* label = nullptr;
    // Labels are named ItemLabel0, ItemLabel1 and so on, and the loop ends at the first name the
    // registry lacks; hidden labels are skipped.
    for (int i = 0; CEGUI::Window* candidate = widgetregistry::find("ItemLabel" + std::to_string(i)); ++i)
    {
        if (!candidate->isVisible())
            continue;
        const Placed p{candidate->getPosition().d_x.d_scale,
                       candidate->getPosition().d_x.d_scale + candidate->getSize().d_width.d_scale,
                       candidate->getPosition().d_y.d_scale};
        for (const Placed& other : placed)
        {
            // Two labels are apart when their rows differ by the 0.03 row height (less a small
            // tolerance) or they do not overlap sideways: tops 0.40 and 0.43 differ by 0.03, more
            // than 0.0299, so they pass.
            const bool apart = std::abs(p.top - other.top) > 0.03f - 1e-4f || p.right <= other.left + 1e-4f ||
                               other.right <= p.left + 1e-4f;
            EXPECT_TRUE(apart) << p.left << " " << p.top << " / " << other.left << " " << other.top;
        }
        placed.push_back(p);
        // A label's ID is its drop item's id, so each labelled item leaves the set.
        heap.erase(static_cast<int>(candidate->getID()));
        if (static_cast<int>(candidate->getID()) == id)
            label = candidate;
    }
    EXPECT_TRUE(heap.empty()) << heap.size() << " items without a label";
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->getText().c_str()), text);
    screenshot("picking_item_labels");

    const CEGUI::Rectf area = label->getUnclippedOuterRect().get();
    // The click goes to the centre of the club's label.
    pointAt(area.left() + area.getWidth() / 2, area.top() + area.getHeight() / 2);
    frames(2);
    xdotool("click 1");
    // The hero may have to walk to the item, so the wait allows up to ten seconds.
    EXPECT_TRUE(framesUntil([&]() { return region()->getDropItem(id) == nullptr; }, 10000));
    EXPECT_NE(owner->getEquipement()->findItem(subtype), 0);
}

TEST_F(GamePickingTest, ItemLabelsLieUnderOpenWindowsAndKeysReleasedInAnotherWindowHoldNothing)
{
    const Vector at = player()->getPosition();
    Item* item = ItemFactory::createItem(ITEM_WEAPON, "short_sword");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(region()->dropItem(item, at.m_x + 2.0f, at.m_y + 1.0f));
    // The skill tree lies over the part of the view where the item labels appear.
    show(SHOW_CONTROL_PANEL | SHOW_SKILLTREE);
    const CEGUI::Window* tree = mainWindow()->getWindow("SkillTree")->getCEGUIWindow();
    const GuiState& gui = document()->getGuiState();
    auto shownLabels = []
    {
        std::vector<CEGUI::Window*> shown;
        for (int i = 0; CEGUI::Window* label = widgetregistry::find("ItemLabel" + std::to_string(i)); ++i)
        {
            if (label->isVisible())
                shown.push_back(label);
        }
        return shown;
    };

    // Held, the item-label key names the items under the open windows.
    pointAt(600, 400);
    // Left Alt shows the item labels; Shift is pressed too so its held state is checked as well.
    xdotool("keydown Alt_L keydown Shift_L");
    frames(3);
    EXPECT_TRUE(gui.showItemLabels);
    EXPECT_TRUE(gui.shiftHeld);
    ASSERT_FALSE(shownLabels().empty());
    // Labels must be drawn behind the open skill tree.
    for (const CEGUI::Window* label : shownLabels())
        EXPECT_TRUE(label->isBehind(*tree)) << label->getName();

    // Another client's window takes the keyboard focus, and the keys come up there.
    auto other = focusElsewhere("xlogo.txt");
    frames(2);
    xdotool("keyup Alt_L keyup Shift_L");
    frames(3);
    EXPECT_FALSE(gui.showItemLabels);
    EXPECT_FALSE(gui.shiftHeld);
    EXPECT_TRUE(shownLabels().empty());

    // The focus back (the other client gone, the pointer in the game), keys work as before.
    focusBack(other);
    frames(3);
    // With the skill tree open, t must leave only the control panel shown, proving the keyboard
    // reaches the game again.
    xdotool("key t");
    frames(3);
    EXPECT_EQ(SHOW_CONTROL_PANEL, gui.shownWindows);
    xdotool("keydown Alt_L");
    frames(3);
    EXPECT_TRUE(gui.showItemLabels);
    xdotool("keyup Alt_L");
    frames(3);
    EXPECT_FALSE(gui.showItemLabels);
}

TEST_F(GamePickingTest, AHoveredItemOnTheGroundIsNamedAndAClickOnItPicksItUp)
{
    auto* owner = dynamic_cast<Creature*>(player());
    ASSERT_NE(owner, nullptr);
    const std::string subtype = "short_bow";
    ASSERT_EQ(owner->getEquipement()->findItem(subtype), 0);
    Item* item = ItemFactory::createItem(ITEM_WEAPON, subtype);
    ASSERT_NE(item, nullptr);
    const int id = item->m_id;
    const std::string name = item->getString();
    const Vector at = player()->getPosition();
    ASSERT_TRUE(region()->dropItem(item, at.m_x - 2.0f, at.m_y + 1.0f));
    // It lands first.
    frames(40);

    // A height just over the ground aims at the item lying there.
    hover(region()->getDropItem(id)->getPosition(), 0.05f);
    const GuiState& gui = document()->getGuiState();
    EXPECT_EQ(gui.hoveredItem, id);
    // An item under the pointer is hovered as an item, not as an object.
    EXPECT_EQ(gui.hoveredObject, 0);
    EXPECT_TRUE(shown("ItemInfoLabel"));
    EXPECT_EQ(text("ItemInfoLabel"), name);
    EXPECT_FALSE(shown("ObjectInfoLabel"));
    screenshot("picking_hovered_item");

    xdotool("click 1");
    EXPECT_TRUE(framesUntil([&]() { return region()->getDropItem(id) == nullptr; }, 10000));
    EXPECT_NE(owner->getEquipement()->findItem(subtype), 0);
}

TEST_F(GamePickingTest, AClickOnAnItemWhoseButtonComesUpOnlyAfterSomeFramesStillPicksItUp)
{
    // A click on a slow machine: the button stays down while several frames pass, and the hero
    // walks to the item under way.
    auto* owner = dynamic_cast<Creature*>(player());
    ASSERT_NE(owner, nullptr);
    const std::string subtype = "long_sword";
    Equipement& equipment = *owner->getEquipement();
    // Lists every equipment place holding the subtype, each search starting after the last find
    // and stopping at 0; the hero may already own such swords.
    auto owned = [&]()
    {
        std::vector<short> places;
        for (short p = equipment.findItem(subtype); p != 0; p = equipment.findItem(subtype, short(p + 1)))
            places.push_back(p);
        return places;
    };
    const std::vector<short> before = owned();
    Item* item = ItemFactory::createItem(ITEM_WEAPON, subtype);
    ASSERT_NE(item, nullptr);
    const int id = item->m_id;
    const Vector at = player()->getPosition();
    // Four units away, so the hero has to walk while the button is down.
    ASSERT_TRUE(region()->dropItem(item, at.m_x - 4.0f, at.m_y + 1.0f));
    frames(40);
    hover(region()->getDropItem(id)->getPosition(), 0.05f);
    ASSERT_EQ(document()->getGuiState().hoveredItem, id);

    xdotool("mousedown 1");
    // The button stays down for 600 ms of frames, as on a slow machine.
    framesFor(600);
    xdotool("mouseup 1");
    EXPECT_TRUE(framesUntil([&]() { return region()->getDropItem(id) == nullptr; }, 10000))
        << "the hero stands at " << player()->getPosition().m_x << " " << player()->getPosition().m_y;
    const std::vector<short> after = owned();
    // Exactly one more sword must be owned after the pickup.
    ASSERT_EQ(after.size(), before.size() + 1);
    // The hero leaves with what he had.
    Item* taken = nullptr;
    // Swapping a null into the last listed place takes the item there out, and it is then deleted.
    equipment.swapItem(taken, after.back());
    delete taken;
}

TEST_F(GamePickingTest, FloatingTextsRiseOverTheirPlace)
{
    const Vector& at = player()->getPosition();
    region()->createFloatingText(TranslatableString("42", "velmora"), at.m_x + 1.0f, at.m_y, 2, "FFFF4040", 1000.0f,
                                 0.1f);
    frames(2);
    EXPECT_TRUE(shown("FloatingTextLabel0"));
    EXPECT_EQ(text("FloatingTextLabel0"), "42");
    screenshot("picking_floating_text");
    // The text must disappear again within three seconds.
    EXPECT_TRUE(framesUntil([]() { return !shown("FloatingTextLabel0"); }, 3000));
}

TEST_F(GamePickingTest, MissesAtOnePlaceStackInsteadOfCoveringEachOther)
{
    const Vector& at = player()->getPosition();
    // Three texts at the same place and time.
    for (int i = 0; i < 3; ++i)
        region()->createFloatingText(TranslatableString("Miss", "menu"), at.m_x + 1.0f, at.m_y, 2, "FFFF5555", 1000.0f,
                                     0.1f);
    frames(2);
    std::vector<CEGUI::Rectf> areas;
    for (int i = 0; i < 3; ++i)
    {
        CEGUI::Window* label = widgetregistry::find("FloatingTextLabel" + std::to_string(i));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        areas.push_back(label->getUnclippedOuterRect().get());
    }
    // Each pair of labels must share no area.
    for (size_t i = 0; i < areas.size(); ++i)
        for (size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_EQ(areas[i].getIntersection(areas[j]).getSize().d_width *
                          areas[i].getIntersection(areas[j]).getSize().d_height,
                      0.0f)
                << i << " and " << j;
    screenshot("picking_three_misses");
    EXPECT_TRUE(framesUntil([]() { return !shown("FloatingTextLabel0"); }, 3000));
}
} // namespace

namespace
{
TEST_F(GamePickingTest, TheRegionNameShowsForAWhileAfterEnteringTheGameButNotOverTheMinimap)
{
    // A restarted game shows the region name again.
    ASSERT_TRUE(restartGame());
    EXPECT_TRUE(framesUntil([]() { return shown("RegionInfoLabel"); }, 3000));
    // The label shows the region's name as the data's catalogue translates it.
    EXPECT_EQ(text("RegionInfoLabel"), Gettext::translate(region()->getName(), "velmora"));
    screenshot("picking_region_name");
    EXPECT_TRUE(framesUntil([]() { return !shown("RegionInfoLabel"); }, 4000));

    ASSERT_TRUE(restartGame());
    // A slow first frame can show the name before the minimap opens: the frame after hides it.
    document()->getGuiState().shownWindows |= SHOW_MINIMAP;
    frames(1);
    // The label must stay hidden for longer than the three seconds it took to appear above.
    EXPECT_FALSE(framesUntil([]() { return shown("RegionInfoLabel"); }, 3200));
    // Cleared so the minimap stays closed for later tests.
    document()->getGuiState().shownWindows &= ~SHOW_MINIMAP;
}
} // namespace
