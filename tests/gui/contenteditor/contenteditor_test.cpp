/*
 * Tests of the content editor's window. They check that each widget the editor code names exists
 * in the layout as the CEGUI kind it is used as, and that the tab controls start on their first
 * pages. They also cover finding components by exact name, the left Ctrl+K chord that shows and
 * hides the editor, both close buttons, drags in the preview picture, and copy lists after
 * repeated reloads. The chord fixture replaces the editor's clock with the test's own counter and
 * drives update() with a stub keyboard, so every timing in those tests is set by the test itself.
 */
#include "contenteditor.h"

#include "contenteditortab.h"
#include "editortest.h"
#include "editorwidgets.h"
#include "itemfactory.h"
#include "objectfactory.h"

#include "../devtools/stubinput.h"

#include <set>

namespace
{
namespace W = EditorWidget;
using editortest::click;
using editortest::ContentEditorTest;

// Looks up each name in the widget registry. A missing widget stops the test before the cast is
// tried, and a widget of another kind reports its actual CEGUI type.
template <typename Kind> void expectKind(const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        CEGUI::Window* widget = widgetregistry::find(names[i]);
        ASSERT_NE(widget, nullptr) << names[i];
        EXPECT_NE(dynamic_cast<Kind*>(widget), nullptr) << names[i] << " is a " << widget->getType();
    }
}

// Takes the count from the array's size, so callers can pass a braced list or a named array of
// names without counting them.
template <typename Kind, size_t N> void expectKind(const char* const (&names)[N])
{
    expectKind<Kind>(names, N);
}

class ContentEditorChordTest : public ContentEditorTest
{
protected:
    // m_visible is set before the base SetUp runs, so its value is already in place during that
    // setup; the chord test expects the editor to start hidden.
    void SetUp() override
    {
        m_visible = false;
        ContentEditorTest::SetUp();
        m_editor->setClock([this] { return m_now; });
    }

    /// Frames of 100 ms with the keys held.
    void hold(std::set<OIS::KeyCode> keys, int frames)
    {
        // Each frame moves the clock forward 100 ms before update(), so n frames move it by 100 *
        // n ms. The keys are released afterwards, so the next hold starts with nothing pressed.
        m_keyboard.m_down = std::move(keys);
        for (int i = 0; i < frames; ++i)
        {
            m_now += 100;
            m_editor->update(&m_keyboard, nullptr);
        }
        m_keyboard.m_down.clear();
    }

    StubKeyboard m_keyboard;
    unsigned long m_now = 0;
};
} // namespace

TEST_F(ContentEditorTest, EveryWidgetTheCodeNamesIsInTheLayoutAsItsKind)
{
    expectKind<CEGUI::TabControl>({W::OBJECT_TABS, W::RI_TABS, W::FO_TABS, W::ITEM_TABS, W::MONSTER_TABS});
    for (const char* page : {W::RENDER_INFO_TAB, W::FIXED_OBJECT_TAB, W::ITEM_TAB, W::MONSTER_TAB, W::RI_MESH_PAGE,
                             W::RI_SUBMESH_PAGE, W::RI_XML_PAGE, W::FO_PROPERTIES_PAGE, W::FO_CREATE_PAGE,
                             W::FO_XML_PAGE, W::ITEM_GENERAL_PAGE, W::ITEM_CREATE_PAGE, W::ITEM_XML_PAGE,
                             W::MONSTER_PROPERTIES_PAGE, W::MONSTER_CREATE_PAGE, W::MONSTER_XML_PAGE})
    {
        CEGUI::Window* widget = widgetregistry::find(page);
        ASSERT_NE(widget, nullptr) << page;
        // The page's grandparent, not its parent, must be the TabControl.
        EXPECT_NE(dynamic_cast<CEGUI::TabControl*>(widget->getParent()->getParent()), nullptr) << page;
    }
    expectKind<CEGUI::Combobox>({W::RI_MESH_SELECTOR, W::RI_SUBMESH_SELECTOR, W::RI_EDIT_SELECTOR,
                                 W::RI_ATTACH_SELECTOR, W::RI_BONE_SELECTOR, W::FO_LAYER, W::FO_COPY_BOX,
                                 W::MONSTER_COPY_BOX, W::ITEM_TYPE, W::ITEM_SIZE, W::ITEM_COPY_BOX});
    expectKind<CEGUI::PushButton>(
        {W::CLOSE_BUTTON,     W::RI_ADD_SUBMESH,     W::RI_DELETE_SUBMESH,       W::RI_SUBMIT,
         W::FO_DETECT_CIRCLE, W::FO_DETECT_RECT,     W::FO_COPY_BUTTON,          W::FO_SUBMIT,
         W::FO_CREATE,        W::FO_PLAYER_POSITION, W::FO_DELETE_ALL,           W::MONSTER_COPY_BUTTON,
         W::MONSTER_SUBMIT,   W::MONSTER_CREATE,     W::MONSTER_PLAYER_POSITION, W::MONSTER_DELETE_ALL,
         W::ITEM_COPY_BUTTON, W::ITEM_SUBMIT,        W::ITEM_CREATE_DROP,        W::ITEM_CREATE_INVENTORY});
    // Only the array overload takes a single argument, so each of these names is an array of
    // widget names.
    expectKind<CEGUI::Spinner>(W::RI_ROTATE);
    expectKind<CEGUI::Spinner>(W::RI_OFFSET);
    expectKind<CEGUI::Spinner>(W::ITEM_CONSUME_STATUS);
    expectKind<CEGUI::Spinner>(W::ITEM_EQUIP_RESISTANCE);
    expectKind<CEGUI::Spinner>(W::ITEM_WEAPON_MIN);
    expectKind<CEGUI::Spinner>(W::ITEM_WEAPON_MAX);
    expectKind<CEGUI::Spinner>(W::ITEM_WEAPON_MULT);
    expectKind<CEGUI::Spinner>({W::RI_SCALE,
                                W::FO_RADIUS,
                                W::FO_WIDTH,
                                W::FO_DEPTH,
                                W::FO_POS_X,
                                W::FO_POS_Y,
                                W::FO_ANGLE,
                                W::MONSTER_RADIUS,
                                W::MONSTER_POS_X,
                                W::MONSTER_POS_Y,
                                W::MONSTER_ANGLE,
                                W::ITEM_PRICE,
                                W::ITEM_ENCHANT_MIN,
                                W::ITEM_ENCHANT_MAX,
                                W::ITEM_CREATE_ENCHANT,
                                W::ITEM_CONSUME_HEALTH,
                                W::ITEM_EQUIP_HEALTH,
                                W::ITEM_EQUIP_STRENGTH,
                                W::ITEM_EQUIP_DEXTERITY,
                                W::ITEM_EQUIP_MAGIC_POWER,
                                W::ITEM_EQUIP_WILLPOWER,
                                W::ITEM_EQUIP_ARMOR,
                                W::ITEM_EQUIP_BLOCK,
                                W::ITEM_EQUIP_ATTACK,
                                W::ITEM_EQUIP_POWER,
                                W::ITEM_WEAPON_PRECISION,
                                W::ITEM_WEAPON_POWER,
                                W::ITEM_WEAPON_CRIT,
                                W::ITEM_WEAPON_RANGE,
                                W::ITEM_WEAPON_SPEED});
    expectKind<CEGUI::MultiLineEditbox>({W::RI_XML, W::FO_XML, W::MONSTER_XML, W::ITEM_XML});
    expectKind<CEGUI::Editbox>({W::RI_SUBMESH_NAME, W::ITEM_NAME, W::ITEM_WEAPON_TYPE});
    expectKind<CEGUI::ToggleButton>({W::RI_ATTACH_CHECKBOX, W::ITEM_WEAPON_TWOHANDED});
    expectKind<CEGUI::RadioButton>({W::FO_CIRCLE, W::FO_RECTANGLE});
    // CEGUI radio buttons that share a group ID deselect each other, so the circle and rectangle
    // choices cannot both be on.
    EXPECT_EQ(static_cast<CEGUI::RadioButton*>(widgetregistry::get(W::FO_CIRCLE))->getGroupID(),
              static_cast<CEGUI::RadioButton*>(widgetregistry::get(W::FO_RECTANGLE))->getGroupID());
    for (const char* picture : {W::RI_PREVIEW, W::ITEM_PREVIEW, W::STATUS})
        EXPECT_NE(widgetregistry::find(picture), nullptr) << picture;

    // Captions are compared after devtools::fromGuiText turns the GUI string back into the text of
    // the message table.
    for (size_t i = 0; i < W::CAPTION_COUNT; ++i)
    {
        CEGUI::Window* widget = widgetregistry::find(W::CAPTIONS[i].widget);
        ASSERT_NE(widget, nullptr) << W::CAPTIONS[i].widget;
        EXPECT_EQ(devtools::fromGuiText(widget->getText()), W::CAPTIONS[i].message) << W::CAPTIONS[i].widget;
    }
}

TEST_F(ContentEditorTest, TheTabsStartOnTheirFirstPagesAndTheComponentsAnswerToTheirNames)
{
    for (const auto& [tabs, page] : {std::pair{W::OBJECT_TABS, W::RENDER_INFO_TAB},
                                     {W::RI_TABS, W::RI_MESH_PAGE},
                                     {W::FO_TABS, W::FO_PROPERTIES_PAGE},
                                     {W::MONSTER_TABS, W::MONSTER_PROPERTIES_PAGE}})
        EXPECT_TRUE(static_cast<CEGUI::TabControl*>(widgetregistry::get(tabs))
                        ->isTabContentsSelected(widgetregistry::get(page)))
            << page;

    ContentEditorTab* renderInfo = m_editor->getComponent(ContentEditor::RENDER_INFO_EDITOR);
    ASSERT_NE(renderInfo, nullptr);
    // Names that differ by case, by a trailing space or by being empty find no component. Marking
    // them dirty must leave the render info lists clean.
    for (const char* other : {"", "riEditor", "ContentEditor", "RIEditor "})
    {
        EXPECT_EQ(m_editor->getComponent(other), nullptr) << other;
        m_editor->markComponentDirty(other);
    }
    EXPECT_FALSE(renderInfo->areListsDirty());
    m_editor->markComponentDirty(ContentEditor::RENDER_INFO_EDITOR);
    EXPECT_TRUE(renderInfo->areListsDirty());
}

TEST_F(ContentEditorChordTest, LeftCtrlKFlipsTheEditorTwiceASecondWhileHeld)
{
    // The clock still reads 500 ms or less: the chord does nothing yet.
    m_now = 0;
    // Five frames bring the clock from 0 to 500 ms.
    hold({OIS::KC_LCONTROL, OIS::KC_K}, 5);
    EXPECT_FALSE(m_editor->isVisible());

    // Held for two seconds: a flip every 600 ms (the first frame after more than 500 ms).
    int flips = 0;
    bool shown = m_editor->isVisible();
    m_keyboard.m_down = {OIS::KC_LCONTROL, OIS::KC_K};
    for (int i = 0; i < 20; ++i)
    {
        m_now += 100;
        m_editor->update(&m_keyboard, nullptr);
        // A flip is counted whenever visibility differs from the previous frame's.
        flips += m_editor->isVisible() != shown ? 1 : 0;
        shown = m_editor->isVisible();
    }
    EXPECT_GE(flips, 3);
    EXPECT_LE(flips, 4);

    // Either key alone does nothing.
    m_now += 1000;
    const bool before = m_editor->isVisible();
    hold({OIS::KC_K}, 2);
    hold({OIS::KC_LCONTROL}, 2);
    // Right Control with K is not the chord either; only left Control with K counts.
    hold({OIS::KC_RCONTROL, OIS::KC_K}, 2);
    EXPECT_EQ(m_editor->isVisible(), before);
}

TEST_F(ContentEditorChordTest, AClickOnCloseCountsAsAFlip)
{
    // Starting at 10000 ms puts the clock well past any wait, so the single frame at 10100 ms
    // flips the editor on.
    m_now = 10000;
    hold({OIS::KC_LCONTROL, OIS::KC_K}, 1);
    ASSERT_TRUE(m_editor->isVisible());
    m_now += 1000;
    click(W::CLOSE_BUTTON);
    EXPECT_FALSE(m_editor->isVisible());
    // The click at 11000 ms counts as a flip. Four frames bring the clock to 11400 ms, which is
    // too soon. Of the next two frames, 11500 ms is exactly 500 ms after the click, and 11600 ms
    // is the first time more than 500 ms have passed, so the editor shows again.
    hold({OIS::KC_LCONTROL, OIS::KC_K}, 4);
    EXPECT_FALSE(m_editor->isVisible());
    hold({OIS::KC_LCONTROL, OIS::KC_K}, 2);
    EXPECT_TRUE(m_editor->isVisible());

    // The frame's own close button does the same.
    m_now += 1000;
    // Fires the frame window's own close event directly, as a click on its title bar button would.
    CEGUI::WindowEventArgs args(widgetregistry::get(W::FRAME));
    widgetregistry::get(W::FRAME)->fireEvent(CEGUI::FrameWindow::EventCloseClicked, args);
    EXPECT_FALSE(m_editor->isVisible());
}

TEST_F(ContentEditorTest, ThePreviewDragsLastFromAPressToTheReleaseOfThatButtonOverThePicture)
{
    CEGUI::MouseEventArgs press(widgetregistry::get(W::RI_PREVIEW));
    press.button = CEGUI::LeftButton;
    // A left press starts turning and a right press starts dollying; the two drags run side by
    // side.
    m_editor->onPreviewMouseDown(press);
    press.button = CEGUI::RightButton;
    m_editor->onPreviewMouseDown(press);
    EXPECT_TRUE(m_editor->isTurning());
    EXPECT_TRUE(m_editor->isDollying());

    // Leaving the picture names no button and ends neither drag.
    CEGUI::MouseEventArgs leave(widgetregistry::get(W::RI_PREVIEW));
    leave.button = CEGUI::NoButton;
    m_editor->onPreviewMouseUp(leave);
    EXPECT_TRUE(m_editor->isTurning());
    EXPECT_TRUE(m_editor->isDollying());
    press.button = CEGUI::LeftButton;
    // Releasing a button ends only the drag that button started.
    m_editor->onPreviewMouseUp(press);
    EXPECT_FALSE(m_editor->isTurning());
    EXPECT_TRUE(m_editor->isDollying());
    press.button = CEGUI::RightButton;
    m_editor->onPreviewMouseUp(press);
    EXPECT_FALSE(m_editor->isDollying());
}

TEST_F(ContentEditorTest, AReloadOfTheGameDataLeavesEachCopyListWithoutDuplicates)
{
    editortest::loadGameData();
    const std::pair<const char*, const char*> lists[] = {{ContentEditor::FIXED_OBJECT_EDITOR, W::FO_COPY_BOX},
                                                         {ContentEditor::MONSTER_EDITOR, W::MONSTER_COPY_BOX},
                                                         {ContentEditor::ITEM_EDITOR, W::ITEM_COPY_BOX}};
    // The expected sizes come from the factories after the load, so the check follows whatever
    // data the tests ship.
    const size_t expected[] = {ObjectFactory::getRegisteredNames("fixed objects").size(),
                               ObjectFactory::getRegisteredNames("monsters").size(), ItemFactory::getItemData().size()};
    // Two reloads, each a dirty mark followed by a frame, show whether refilling a list appends to
    // its old entries instead of replacing them.
    for (int reload = 0; reload < 2; ++reload)
    {
        for (const auto& [component, box] : lists)
            m_editor->markComponentDirty(component);
        frame();
    }
    for (size_t i = 0; i < 3; ++i)
    {
        auto* box = static_cast<CEGUI::Combobox*>(widgetregistry::get(lists[i].second));
        EXPECT_EQ(box->getItemCount(), expected[i]) << lists[i].first;
        // A load that registered nothing would make the equality above pass trivially; this guards
        // against that.
        EXPECT_GT(box->getItemCount(), 0u) << lists[i].first;
    }
    editortest::clearGameData();
}
