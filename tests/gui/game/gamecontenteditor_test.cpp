/*
 * Drives the game's content editor the way a developer would, with xdotool clicks, typed text and
 * chords, and checks the results in the editor's objects, the region, the scene and screenshots.
 * Each test shows the editor with the chord, picks a tab and page, fills it by copying a known
 * type or editing XML, and presses a button. The fixture records in SetUp what those steps change
 * and puts it back in TearDown, so any test can run after any other. The editor reads
 * DrivenGameTest's toolClock from SetUp until releaseTool detaches it.
 */
#include "drivengame.h"

#include "childprocess.h"
#include "contenteditor.h"
#include "contenteditortab.h"
#include "creature.h"
#include "datareloadbits.h"
#include "document.h"
#include "dropitem.h"
#include "editorwidgets.h"
#include "fixedobjecteditor.h"
#include "graphicobject.h"
#include "itemeditor.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "itemwindow.h"
#include "monstereditor.h"
#include "platformhelper.h"
#include "player.h"
#include "region.h"
#include "renderinfoeditor.h"
#include "scene.h"
#include "world.h"
#include "worldobject.h"
#include "worldtestutil.h"

#include <OgreBone.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreTextureManager.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace
{
namespace W = EditorWidget;

/// The editor's tab controls.
const char* const TAB_CONTROLS[] = {W::OBJECT_TABS, W::RI_TABS, W::FO_TABS, W::ITEM_TABS, W::MONSTER_TABS};

// The static_cast assumes the name is a tab control; callers pass only the names in TAB_CONTROLS
// or the W:: tab names.
CEGUI::TabControl* tabControl(const char* name)
{
    return static_cast<CEGUI::TabControl*>(widgetregistry::get(name));
}

// The preview has its own scene manager and camera, apart from the game's; SetUp,
// expectFramedCamera and the drag test all read this one.
Ogre::Camera* previewCamera()
{
    return Ogre::Root::getSingleton().getSceneManager(ContentEditor::SCENE_MANAGER)->getCamera(ContentEditor::CAMERA);
}

/// The subtypes the item registry holds.
std::vector<std::string> itemTypes()
{
    // TearDown compares two of these lists with ==, so an added or removed type, or a change in
    // the registry's order, counts as a change.
    std::vector<std::string> subtypes;
    for (const auto& [subtype, data] : ItemFactory::getItemData())
        subtypes.push_back(subtype);
    return subtypes;
}

/// The game screen with only the control panel and the content editor on a clock of the
/// test's own, so that the chord's half second does not depend on the machine's pace.
/// What a test changes of the editor that the next one sees goes back as the test found
/// it: the pages of its tab controls, the XML of the render info and item tabs, the
/// preview camera's nodes and the item registry, which keeps the types loaded into the game.
class GameContentEditorTest : public DrivenGameTest
{
protected:
    // The clock must be set before any hold(), or the chord would read the editor's own time. An
    // ASSERT failing here leaves the later fields empty, which TearDown checks through m_items.
    void SetUp() override
    {
        DrivenGameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        m_editor = ContentEditor::getSingletonPtr();
        ASSERT_NE(m_editor, nullptr);
        m_editor->setClock(toolClock);
        // m_tab is set before m_items, so a non-null m_items in TearDown also means a non-null
        // m_tab.
        m_tab = dynamic_cast<RenderInfoEditor*>(m_editor->getComponent(ContentEditor::RENDER_INFO_EDITOR));
        ASSERT_NE(m_tab, nullptr);
        // m_pages is filled in TAB_CONTROLS order; TearDown restores it by the same index.
        for (const char* tabs : TAB_CONTROLS)
            m_pages.push_back(tabControl(tabs)->getSelectedTabIndex());
        m_items = dynamic_cast<ItemEditor*>(m_editor->getComponent(ContentEditor::ITEM_EDITOR));
        ASSERT_NE(m_items, nullptr);
        m_renderInfoXml = ContentEditorTab::printXml(m_tab->getDocument());
        m_itemXml = ContentEditorTab::printXml(m_items->getDocument());
        m_itemTypes = itemTypes();
        // Every ancestor from the camera's parent up to the root is recorded, since a drag may
        // turn any of them.
        for (Ogre::Node* node = previewCamera()->getParentNode(); node != nullptr; node = node->getParent())
            m_cameraNodes.push_back({node, node->getPosition(), node->getOrientation()});
    }

    void TearDown() override
    {
        // Runs even when SetUp stopped early; with a null editor it only waits two frames.
        releaseTool(m_editor, &ContentEditor::toggle);
        // A null m_items means SetUp did not finish, so the recorded pages, XML and nodes may be
        // partial and are not put back.
        if (m_items == nullptr)
            return;
        for (size_t i = 0; i < m_pages.size(); ++i)
            tabControl(TAB_CONTROLS[i])->setSelectedTabAtIndex(m_pages[i]);
        // submitAgain calls the submit handler directly, so it works whichever page is showing.
        submitAgain(*m_tab, W::RI_XML, m_renderInfoXml);
        submitAgain(*m_items, W::ITEM_XML, m_itemXml);
        // The submissions take effect in these frames, before the item types are compared.
        frames(2);
        // The game's own item types loaded anew; the icons of the others go with them.
        if (itemTypes() != m_itemTypes)
        {
            document()->requestDataReload(DATA_ITEMS);
            frames(2);
            // The reload must bring back exactly the list SetUp found.
            EXPECT_EQ(itemTypes(), m_itemTypes);
        }
        // A drag turns the view, a rebuilt preview places the eye.
        for (const NodePlace& place : m_cameraNodes)
        {
            place.node->setPosition(place.position);
            place.node->setOrientation(place.orientation);
        }
        // Without this redraw the preview would keep the picture of the camera the test left.
        ContentEditor::renderPreview();
    }

    // The chord toggles the editor, so it is pressed only when the editor is hidden; pressing it
    // while shown would hide it. A failed ASSERT here ends only this helper, not the test.
    void showEditorAt(const char* tabs, const char* page)
    {
        if (!m_editor->isVisible())
            hold("Control_L k");
        ASSERT_TRUE(m_editor->isVisible());
        tabControl(tabs)->setSelectedTab(page);
        frames(2);
    }

    /// The picture of the preview, and how many colours it shows.
    static size_t previewColours(const std::string& screenshotName)
    {
        const Ogre::Image picture = screenshot(screenshotName);
        // Only the preview's inner rectangle is sampled. For example, the empty preview gives a
        // baseline, and the knight test wants more than three colours above it.
        return colours(picture, widgetregistry::get(W::RI_PREVIEW)->getUnclippedInnerRect().get());
    }

    /// Where the preview camera must be for the preview object as it stands.
    void expectFramedCamera()
    {
        GraphicObject* preview = m_tab->getPreviewObject();
        ASSERT_NE(preview, nullptr);
        // The ±1000 seeds are replaced by the first corners getBoundingBox widens them with; the
        // next ASSERT fails if nothing widened them.
        Ogre::Vector3 minimum(1000, 1000, 1000);
        Ogre::Vector3 maximum(-1000, -1000, -1000);
        ContentEditorTab::getBoundingBox(preview->getTopNode(), minimum, maximum, 1);
        ASSERT_LT(minimum.y, maximum.y);
        Ogre::Vector3 eye;
        Ogre::Vector3 target;
        // Recomputes the framing from the same box, so the camera must have been placed by
        // framePreview from the current preview object.
        RenderInfoEditor::framePreview(minimum, maximum, eye, target);
        Ogre::Camera* camera = previewCamera();
        EXPECT_TRUE(camera->getDerivedPosition().positionEquals(eye, 1e-3f)) << camera->getDerivedPosition();
        // A dot product above 0.999 means the camera looks within about 2.6 degrees of the line
        // from eye to target.
        EXPECT_GT(camera->getDerivedDirection().dotProduct((target - eye).normalisedCopy()), 0.999f);
    }

    /// A page of one of the editor's tabs, the editor shown.
    void showPage(const char* tab, const char* pages, const char* page)
    {
        if (!m_editor->isVisible())
            hold("Control_L k");
        ASSERT_TRUE(m_editor->isVisible());
        // The outer object tab is chosen before the page inside it.
        tabControl(W::OBJECT_TABS)->setSelectedTab(tab);
        tabControl(pages)->setSelectedTab(page);
        frames(2);
    }

    /// The render info tab shows the mesh alone.
    void showLook(const std::string& mesh)
    {
        showPage(W::RENDER_INFO_TAB, W::RI_TABS, W::RI_MESH_PAGE);
        // A render info left with several objects, such as a knight with a sword from another
        // test, is emptied through the XML page so the mesh chosen next shows alone.
        if (m_tab->getRenderInfo().getObjects().size() > 1)
        {
            showPage(W::RENDER_INFO_TAB, W::RI_TABS, W::RI_XML_PAGE);
            widgetregistry::get(W::RI_XML)->setText("<RenderInfo/>");
            clickOn(W::RI_SUBMIT);
            showPage(W::RENDER_INFO_TAB, W::RI_TABS, W::RI_MESH_PAGE);
        }
        chooseInComboBox(W::RI_MESH_SELECTOR, mesh);
        frames(2);
        ASSERT_NE(m_tab->getPreviewObject(), nullptr);
    }

    /// Clicks on the spinner's arrow up, once per step.
    static void stepUp(const char* spinner, int steps)
    {
        // Each click is one step; in the fixed object test four steps move the position 2 units
        // along x, as its check of at.m_x + 2 shows.
        CEGUI::Window* arrow = widgetregistry::get(spinner)->getChild(CEGUI::Spinner::IncreaseButtonName);
        for (int i = 0; i < steps; ++i)
            clickOn(arrow);
    }

    /// The hero's health back at its maximum.
    static void heal()
    {
        auto* hero = static_cast<Creature*>(player());
        // Sets the current health straight to the maximum of the modified attributes, undoing a
        // fight's damage for later tests.
        hero->getDynAttr().m_health = hero->getBaseAttrMod().m_maxHealth;
    }

    ContentEditor* m_editor = nullptr;
    RenderInfoEditor* m_tab = nullptr;

private:
    /// The tab's XML as it was, submitted again when it changed.
    template <typename Tab> static void submitAgain(Tab& tab, const char* xml, const std::string& found)
    {
        // An unchanged tab is not submitted again, so TearDown leaves it as it is.
        if (ContentEditorTab::printXml(tab.getDocument()) == found)
            return;
        widgetregistry::get(xml)->setText(found);
        // The handler is called with empty EventArgs, so the XML page need not be visible or
        // clickable.
        tab.onSubmitXMLClicked(CEGUI::EventArgs());
    }

    // One node above the preview camera and its place when SetUp ran.
    struct NodePlace
    {
        Ogre::Node* node;
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
    };
    ItemEditor* m_items = nullptr;
    std::vector<size_t> m_pages;
    std::string m_renderInfoXml;
    std::string m_itemXml;
    std::vector<std::string> m_itemTypes;
    std::vector<NodePlace> m_cameraNodes;
};
} // namespace

// Checks that k alone does nothing, then that the Left Control chord shows the editor and the
// preview draws a knight, a sword at his right hand and a helmet added through the XML page.
TEST_F(GameContentEditorTest, LeftCtrlKShowsTheEditorAndItsPreviewShowsAKnightWithASwordInHisHand)
{
    ASSERT_FALSE(m_editor->isVisible());
    // hold() moves the tool clock by a second before each press, so this press and the chord below
    // are not read as one.
    hold("k");
    EXPECT_FALSE(m_editor->isVisible());
    hold("Control_L k");
    ASSERT_TRUE(m_editor->isVisible());
    EXPECT_TRUE(widgetregistry::get(W::RI_MESH_SELECTOR)->isEffectiveVisible());
    const size_t empty = previewColours("contenteditor_empty");

    // The main mesh, chosen in its list: the preview shows it, framed.
    chooseInComboBox(W::RI_MESH_SELECTOR, "humanoid.mesh");
    frames(2);
    expectFramedCamera();
    const size_t knight = previewColours("contenteditor_knight");
    // The knight must add at least four colours, counted in 1/8 steps, to the empty preview.
    EXPECT_GT(knight, empty + 3);

    // The sword as a sub-object, hung at the right hand.
    showEditorAt(W::RI_TABS, W::RI_SUBMESH_PAGE);
    chooseInComboBox(W::RI_SUBMESH_SELECTOR, "sword.mesh");
    EXPECT_EQ(text(W::RI_SUBMESH_NAME), "sword");
    clickOn(W::RI_ADD_SUBMESH);
    EXPECT_EQ(text(W::RI_EDIT_SELECTOR), "sword");
    // Attachment is switched on before its target and bone can be chosen.
    clickOn(W::RI_ATTACH_CHECKBOX);
    chooseInComboBox(W::RI_ATTACH_SELECTOR, "mainmesh");
    chooseInComboBox(W::RI_BONE_SELECTOR, "itemRightHand");
    frames(2);
    GraphicObject* preview = m_tab->getPreviewObject();
    ASSERT_NE(preview, nullptr);
    Ogre::Entity* body = preview->getEntity("mainmesh");
    Ogre::Entity* sword = preview->getEntity("sword");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(sword, nullptr);
    // The bone's derived position is in the body's local space; the body node's full transform
    // takes it into world space, where the sword's node must stand.
    const Ogre::Vector3 hand = body->getParentSceneNode()->_getFullTransform() *
                               body->getSkeleton()->getBone("itemRightHand")->_getDerivedPosition();
    EXPECT_TRUE(sword->getParentSceneNode()->_getDerivedPosition().positionEquals(hand, 1e-3f));
    expectFramedCamera();
    EXPECT_GE(previewColours("contenteditor_knight_sword"), knight);

    // The XML page shows the render info; a helmet added there and submitted joins the preview.
    showEditorAt(W::RI_TABS, W::RI_XML_PAGE);
    // The exact text the editor prints: an entity per object, four-space indentation and a closing
    // newline.
    EXPECT_EQ(text(W::RI_XML), "<RenderInfo name=\"EditorRenderInfo\">\n"
                               "    <Entity source=\"humanoid.mesh\" />\n"
                               "    <Entity objectname=\"sword\" source=\"sword.mesh\" bone=\"itemRightHand\" />\n"
                               "</RenderInfo>\n");
    screenshot("contenteditor_xml");
    clickOn(W::RI_XML);
    xdotool("key ctrl+End");
    frames(1);
    const std::string closing = "</RenderInfo>\n";
    // "</RenderInfo>\n" is 14 characters, so 14 BackSpaces remove the closing tag and its newline
    // before the helmet is typed.
    for (size_t i = 0; i < closing.size(); ++i)
        xdotool("key BackSpace");
    // typeText wraps the text in single quotes for the shell, so the typed XML uses only double
    // quotes.
    typeText("<Entity objectname=\"helmet\" source=\"helmet.mesh\" position=\"0 2.5 0\" scale=\"3\"/>");
    xdotool("key Return");
    typeText("</RenderInfo>");
    frames(3);
    clickOn(W::RI_SUBMIT);
    frames(2);
    // Three objects: the main mesh, the sword and the helmet.
    ASSERT_EQ(m_tab->getRenderInfo().getObjects().size(), 3u) << text(W::RI_XML);
    Ogre::Entity* helmet = preview->getEntity("helmet");
    ASSERT_NE(helmet, nullptr);
    EXPECT_FLOAT_EQ(helmet->getParentSceneNode()->_getDerivedScale().x, 3.0f);
    expectFramedCamera();
    showEditorAt(W::RI_TABS, W::RI_MESH_PAGE);
    screenshot("contenteditor_helmet");
}

// Drags over the preview to turn the camera about the upright axis, then scrolls to move it by one
// wheel step.
TEST_F(GameContentEditorTest, DraggingOverThePreviewTurnsTheViewAndTheWheelMovesTheCamera)
{
    showLook("goblin.mesh");
    Ogre::Camera* camera = previewCamera();
    const Ogre::Vector3 before = camera->getDerivedPosition();
    auto [x, y] = centreOf(widgetregistry::get(W::RI_PREVIEW));
    mouseTo(x, y);
    // The button is held down over the preview across frames so the editor sees a turn start.
    xdotool("mousedown 1");
    frames(2);
    EXPECT_TRUE(m_editor->isTurning());
    mouseTo(x + 20, y);
    xdotool("mouseup 1");
    frames(2);
    EXPECT_FALSE(m_editor->isTurning());
    const Ogre::Vector3 turned = camera->getDerivedPosition();
    // Turned about the upright axis through the origin: as far from it and as high as before.
    EXPECT_NEAR(turned.length(), before.length(), 1e-3f);
    EXPECT_NEAR(turned.y, before.y, 1e-3f);
    EXPECT_GT(turned.distance(before), 0.5f);
    screenshot("contenteditor_turned");

    const float distance = turned.length();
    // X button 5 is the wheel turned down.
    xdotool("click 5");
    frames(2);
    // The camera moves exactly WHEEL_STEP, and its distance from the origin changes.
    EXPECT_NEAR(std::abs(camera->getDerivedPosition().distance(turned)), ContentEditor::WHEEL_STEP, 1e-3f);
    EXPECT_NE(camera->getDerivedPosition().length(), distance);
}

// Captions change with the language only when updateTranslation is called, and come back when it
// is called again after the language is restored.
TEST_F(GameContentEditorTest, TheCaptionsComeFromTheToolsCatalogueAndStayThroughALanguageChange)
{
    std::string unchanged;
    std::string rotate;
    std::string close;
    withLanguage("de",
                 [&]
                 {
                     // The editor sets its captions when asked, not at every change of the language.
                     unchanged = text("RITab_SM_RotateLabel");
                     m_editor->updateTranslation();
                     rotate = text("RITab_SM_RotateLabel");
                     close = text(W::CLOSE_BUTTON);
                 });
    // Without this call the German captions would stay for the tests that follow.
    m_editor->updateTranslation();
    EXPECT_EQ(unchanged, "Rotate(x,y,z):");
    EXPECT_EQ(rotate, "Drehen (x,y,z):");
    EXPECT_EQ(close, "Schließen");
    EXPECT_EQ(text(W::CLOSE_BUTTON), "Close");
    // The monster tab keeps the texts of its layout.
    EXPECT_EQ(text("MonsterTab_Prop_RadiusLabel"), "Radius:");
}

// Creates a fixed object copied from "tree" two units beside the player, then deletes all created
// objects through the Delete all button.
TEST_F(GameContentEditorTest, CreateObjectPutsTheEditedObjectBesideThePlayerAndDeleteAllTakesItAway)
{
    showLook("tree.mesh");
    auto* tab = dynamic_cast<FixedObjectEditor*>(m_editor->getComponent(ContentEditor::FIXED_OBJECT_EDITOR));
    ASSERT_NE(tab, nullptr);
    showPage(W::FIXED_OBJECT_TAB, W::FO_TABS, W::FO_PROPERTIES_PAGE);
    chooseInComboBox(W::FO_COPY_BOX, "tree");
    clickOn(W::FO_COPY_BUTTON);
    // The copy fills the XML with the tree's collision radius, checked again on the made object.
    EXPECT_NE(text(W::FO_XML).find("radius=\"0.6\""), std::string::npos) << text(W::FO_XML);

    showPage(W::FIXED_OBJECT_TAB, W::FO_TABS, W::FO_CREATE_PAGE);
    // Fills the position spinners with the player's position, read on the next line as the base of
    // the expected place.
    clickOn(W::FO_PLAYER_POSITION);
    const Vector at = player()->getPosition();
    stepUp(W::FO_POS_X, 4);
    screenshot("contenteditor_fixedobject_tab");
    // Each entry of getCreatedObjects pairs something with the object's id, which is its second
    // member.
    clickOn(W::FO_CREATE);
    ASSERT_EQ(tab->getCreatedObjects().size(), 1u) << text(W::STATUS);
    const int id = tab->getCreatedObjects()[0].second;
    WorldObject* made = region()->getObject(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getSubtype(), FixedObjectEditor::SUBTYPE);
    EXPECT_LT(made->getPosition().distanceTo(Vector(at.m_x + 2, at.m_y)), 0.01f);
    EXPECT_FLOAT_EQ(made->getShape()->m_radius, 0.6f);
    frames(3);
    // Shown with the look of that moment, a snapshot of the render info tab's.
    GraphicObject* shown = scene()->getGraphicObject(id);
    ASSERT_NE(shown, nullptr);
    // rfind at 0 returns 0 only when the type starts with the snapshot prefix.
    EXPECT_EQ(shown->getType().rfind(RenderInfoEditor::SNAPSHOT_PREFIX, 0), 0u) << shown->getType();
    EXPECT_NE(shown->getEntity("mainmesh"), nullptr);
    // The editor is hidden for the screenshot and shown again through showPage.
    hold("Control_L k");
    frames(5);
    screenshot("contenteditor_fixedobject");

    showPage(W::FIXED_OBJECT_TAB, W::FO_TABS, W::FO_CREATE_PAGE);
    // Ended as the game ends objects: the region deletes it in its next step.
    auto [x, y] = centreOf(widgetregistry::get(W::FO_DELETE_ALL));
    mouseTo(x, y);
    // The mouse click is sent by hand, with a single frame after it, so the object can be caught
    // before the region's next step removes it.
    xdotool("click 1");
    frames(1);
    ASSERT_EQ(region()->getObject(id), made);
    EXPECT_TRUE(made->isDestroyed());
    EXPECT_TRUE(tab->getCreatedObjects().empty());
    frames(3);
    // Three frames later the object is gone from both the region and the scene.
    EXPECT_EQ(region()->getObject(id), nullptr);
    EXPECT_EQ(scene()->getGraphicObject(id), nullptr);
}

// A monster copied from "goblin" and made three units beside the hero (six half-unit steps) must
// attack him and hurt him.
TEST_F(GameContentEditorTest, ACreatedMonsterFightsTheHero)
{
    showLook("goblin.mesh");
    auto* tab = dynamic_cast<MonsterEditor*>(m_editor->getComponent(ContentEditor::MONSTER_EDITOR));
    ASSERT_NE(tab, nullptr);
    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_PROPERTIES_PAGE);
    chooseInComboBox(W::MONSTER_COPY_BOX, "goblin");
    clickOn(W::MONSTER_COPY_BUTTON);
    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_CREATE_PAGE);
    clickOn(W::MONSTER_PLAYER_POSITION);
    stepUp(W::MONSTER_POS_X, 6);
    clickOn(W::MONSTER_CREATE);
    ASSERT_EQ(tab->getCreatedObjects().size(), 1u) << text(W::STATUS);
    const int id = tab->getCreatedObjects()[0].second;
    auto* monster = dynamic_cast<Creature*>(region()->getObject(id));
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->getSubtype(), MonsterEditor::SUBTYPE);
    // The editor is hidden so the game runs with the fight in view.
    hold("Control_L k");

    auto* hero = static_cast<Creature*>(player());
    const float health = hero->getDynAttr().m_health;
    bool attacked = false;
    EXPECT_TRUE(framesUntil(
        [&]
        {
            // The attack flag stays true once seen, since the monster's action may change before
            // the health drop is noticed.
            attacked = attacked || monster->getAction().m_type == "attack";
            return attacked && hero->getDynAttr().m_health < health;
        },
        15000));
    screenshot("contenteditor_monster");

    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_CREATE_PAGE);
    clickOn(W::MONSTER_DELETE_ALL);
    // clickOn waits two frames after the click, enough for the monster to be gone here.
    EXPECT_EQ(region()->getObject(id), nullptr);
    EXPECT_TRUE(tab->getCreatedObjects().empty());
    // Undoes the fight's damage for later tests.
    heal();
}

// With an empty render info tab and a monster pointing at the editor's render info, nothing is
// made; a monster copied from "goblin" shows the goblin's own look.
TEST_F(GameContentEditorTest, AMonsterCopiedWithoutALookOfTheEditorsShowsTheCopiedLook)
{
    // No mesh in the render info tab.
    showPage(W::RENDER_INFO_TAB, W::RI_TABS, W::RI_XML_PAGE);
    widgetregistry::get(W::RI_XML)->setText("<RenderInfo/>");
    clickOn(W::RI_SUBMIT);
    ASSERT_TRUE(m_tab->getRenderInfo().getObjects().empty());
    auto* tab = dynamic_cast<MonsterEditor*>(m_editor->getComponent(ContentEditor::MONSTER_EDITOR));
    ASSERT_NE(tab, nullptr);

    // Nothing to look like: nothing is made.
    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_XML_PAGE);
    widgetregistry::get(W::MONSTER_XML)
        ->setText("<Monster subtype=\"EditorMonster\"><RenderInfo name=\"EditorRenderInfo\"/></Monster>");
    clickOn(W::MONSTER_SUBMIT);
    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_CREATE_PAGE);
    clickOn(W::MONSTER_PLAYER_POSITION);
    // The spinner position set here is kept for the second create below, which does not step
    // again.
    stepUp(W::MONSTER_POS_X, 6);
    clickOn(W::MONSTER_CREATE);
    EXPECT_TRUE(tab->getCreatedObjects().empty());
    EXPECT_NE(text(W::STATUS).find("No look"), std::string::npos) << text(W::STATUS);

    // A copied goblin looks like a goblin.
    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_PROPERTIES_PAGE);
    chooseInComboBox(W::MONSTER_COPY_BOX, "goblin");
    clickOn(W::MONSTER_COPY_BUTTON);
    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_CREATE_PAGE);
    clickOn(W::MONSTER_CREATE);
    ASSERT_EQ(tab->getCreatedObjects().size(), 1u) << text(W::STATUS);
    const int id = tab->getCreatedObjects()[0].second;
    frames(3);
    GraphicObject* shown = scene()->getGraphicObject(id);
    ASSERT_NE(shown, nullptr);
    // The copied look is the goblin's graphic type, not a snapshot of the editor's tab.
    EXPECT_EQ(shown->getType(), "goblin");
    EXPECT_NE(shown->getEntity("mainmesh"), nullptr);
    hold("Control_L k");
    frames(5);
    screenshot("contenteditor_copied_look");

    showPage(W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_CREATE_PAGE);
    clickOn(W::MONSTER_DELETE_ALL);
    EXPECT_EQ(region()->getObject(id), nullptr);
    heal();
}

// While this program hosts and a headless peer has joined, every create button is refused with a
// message, in English and German, and nothing of the editor's types reaches the region, the
// inventory or the peer.
TEST_F(GameContentEditorTest, InAGameOverTheNetworkTheEditorCreatesNothingAndSaysWhy)
{
    // This program hosts; a headless copy of the game joins it from a folder of its own.
    const std::string folder = PlatformHelper::getExecutableDirectory() + "editorpeer/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string program = folder + "worldpeer";
    // The peer runs from its own folder, with the game data given as its last argument.
    ASSERT_TRUE(placeProgram(VELMORA_TOOL_WORLDPEER, program));
    const int port = freePort();
    ASSERT_GT(port, 0);
    // The running single player game ends before this program hosts on the free port.
    ASSERT_TRUE(endGame());
    ASSERT_TRUE(hostGame(port));
    const std::string output = folder + "out.txt";
    ChildProcess peer(
        program,
        {"client", std::to_string(port), "EditorPeer", PlatformHelper::getExecutableDirectory() + "share/data"}, {},
        output);
    ASSERT_TRUE(framesUntil([] { return world()->getPlayers().size() == 2; }, 90000))
        << "the peer did not join; its output is in " << output;
    // The peer's output shows "placed " once its hero stands in the world.
    ASSERT_TRUE(framesUntil([&] { return fileContains(output, "placed "); }, 60000)) << output;
    for (const auto& [id, joined] : world()->getPlayers())
        ASSERT_EQ(joined->getRegion(), region()) << "both heroes stand in one region";

    // Every button that would make an object or item of the editor's own types.
    struct Case
    {
        const char* tab;
        const char* pages;
        const char* copyPage;
        const char* copyBox;
        const char* copyButton;
        const char* copied;
        const char* createPage;
        const char* create;
    };
    // Each case copies a known type and presses one create button; the item tab has two, dropping
    // and putting into the inventory.
    const Case cases[] = {
        {W::MONSTER_TAB, W::MONSTER_TABS, W::MONSTER_PROPERTIES_PAGE, W::MONSTER_COPY_BOX, W::MONSTER_COPY_BUTTON,
         "goblin", W::MONSTER_CREATE_PAGE, W::MONSTER_CREATE},
        {W::FIXED_OBJECT_TAB, W::FO_TABS, W::FO_PROPERTIES_PAGE, W::FO_COPY_BOX, W::FO_COPY_BUTTON, "tree",
         W::FO_CREATE_PAGE, W::FO_CREATE},
        {W::ITEM_TAB, W::ITEM_TABS, W::ITEM_GENERAL_PAGE, W::ITEM_COPY_BOX, W::ITEM_COPY_BUTTON, "short_sword",
         W::ITEM_CREATE_PAGE, W::ITEM_CREATE_DROP},
        {W::ITEM_TAB, W::ITEM_TABS, W::ITEM_GENERAL_PAGE, W::ITEM_COPY_BOX, W::ITEM_COPY_BUTTON, "short_sword",
         W::ITEM_CREATE_PAGE, W::ITEM_CREATE_INVENTORY},
    };
    const std::string refusal = "Not created: other players' copies of the game lack the editor's types.";
    showLook("goblin.mesh");
    Equipement* items = static_cast<Player*>(player())->getEquipement();
    const int carried = items->getNumberItems();
    // Every case must give the same refusal in the status line.
    for (const Case& c : cases)
    {
        showPage(c.tab, c.pages, c.copyPage);
        chooseInComboBox(c.copyBox, c.copied);
        clickOn(c.copyButton);
        showPage(c.tab, c.pages, c.createPage);
        clickOn(c.create);
        EXPECT_EQ(text(W::STATUS), refusal) << c.create;
    }
    screenshot("contenteditor_refused_in_network_game");
    // The German status set inside stays after the language is restored, as the check after it
    // shows.
    withLanguage("de",
                 []
                 {
                     clickOn(W::ITEM_CREATE_INVENTORY);
                     screenshot("contenteditor_refused_in_german");
                 });
    EXPECT_EQ(text(W::STATUS), "Nicht erzeugt: Den anderen Spielern fehlen die Typen des Editors.");
    hold("Control_L k");

    // Nothing of the editor's types came into the game, and the peer met none.
    for (const char* component : {ContentEditor::MONSTER_EDITOR, ContentEditor::FIXED_OBJECT_EDITOR})
        EXPECT_TRUE(dynamic_cast<ObjectTypeEditor*>(m_editor->getComponent(component))->getCreatedObjects().empty());
    EXPECT_TRUE(worldtest::objectsOfSubtype(*region(), MonsterEditor::SUBTYPE).empty());
    EXPECT_TRUE(worldtest::objectsOfSubtype(*region(), FixedObjectEditor::SUBTYPE).empty());
    // No dropped item's subtype starts with the item editor's prefix.
    for (const auto& [id, dropped] : region()->getDropItems())
        EXPECT_NE(dropped->getItem()->m_subtype.rfind(ItemEditor::SUBTYPE, 0), 0u) << dropped->getItem()->m_subtype;
    EXPECT_EQ(items->getNumberItems(), carried);
    // The peer gets two seconds to report a type it could not find.
    framesFor(2000);
    EXPECT_FALSE(fileContains(output, "subtype not found")) << output;
    EXPECT_FALSE(fileContains(output, "failed to create")) << output;

    peer.stop();
    EXPECT_TRUE(endGame());
}

// Wheel turns over the mesh selector and over the preview must not change the game camera's goal
// distance.
TEST_F(GameContentEditorTest, TheWheelOverTheEditorLeavesTheGameCameraAlone)
{
    showEditorAt(W::RI_TABS, W::RI_MESH_PAGE);
    PlayerCamera& camera = player()->getCamera();
    for (const char* widget : {W::RI_MESH_SELECTOR, W::RI_PREVIEW})
    {
        auto [x, y] = centreOf(widgetregistry::get(widget));
        mouseTo(x, y);
        const float distance = camera.m_goalDistance;
        xdotool("click 5");
        frames(3);
        // Exact float equality holds, since the distance must stay untouched.
        EXPECT_EQ(camera.m_goalDistance, distance) << widget;
    }
}

namespace
{
/// The inventory slot that shows a place of the equipment.
std::string slotOf(int position)
{
    // The worn places map to their named slots; every other position falls into the ranges below.
    const std::pair<int, const char*> worn[] = {
        {Equipement::ARMOR, "ArmorItemLabel"},          {Equipement::HELMET, "HelmetItemLabel"},
        {Equipement::GLOVES, "GlovesItemLabel"},        {Equipement::WEAPON, "WeaponItemLabel"},
        {Equipement::SHIELD, "ShieldItemLabel"},        {Equipement::RING_LEFT, "RingLeftItemLabel"},
        {Equipement::RING_RIGHT, "RingRightItemLabel"}, {Equipement::AMULET, "AmuletItemLabel"}};
    for (const auto& [place, slot] : worn)
        if (position == place)
            return slot;
    // The ranges are tested from SMALL_ITEMS down, which relies on SMALL_ITEMS > MEDIUM_ITEMS >
    // BIG_ITEMS. For example, SMALL_ITEMS + 2 gives "SmallItem2Label".
    if (position >= Equipement::SMALL_ITEMS)
        return "SmallItem" + std::to_string(position - Equipement::SMALL_ITEMS) + "Label";
    if (position >= Equipement::MEDIUM_ITEMS)
        return "MediumItem" + std::to_string(position - Equipement::MEDIUM_ITEMS) + "Label";
    return "BigItem" + std::to_string(position - Equipement::BIG_ITEMS) + "Label";
}

/// Distinct colours of the texture's pixels.
size_t textureColours(const std::string& name)
{
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName(name, Ogre::RGN_DEFAULT);
    // A missing texture counts as no colours.
    if (!texture)
        return 0;
    Ogre::Image image;
    texture->convertToImage(image);
    std::set<int> seen;
    for (size_t y = 0; y < image.getHeight(); y += 4)
        for (size_t x = 0; x < image.getWidth(); x += 4)
        {
            const Ogre::ColourValue c = image.getColourAt(x, y, 0);
            // Each channel becomes 0 to 8, one decimal digit apiece. For example, (1, 0.5, 0)
            // gives 8*100 + 4*10 + 0 = 840.
            seen.insert(int(c.r * 8) * 100 + int(c.g * 8) * 10 + int(c.b * 8));
        }
    return seen.size();
}

/// The resident memory of the process in kilobytes.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line reads like "VmRSS:   1234 kB"; stol skips the spaces after the colon and stops
    // before "kB". Without such a line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}
} // namespace

// An item copied from "short_sword", renamed and put into the inventory gets an icon rendered from
// the preview; replacing its type with one that has an image removes that icon and its texture.
TEST_F(GameContentEditorTest, AnItemCreatedInTheInventoryShowsItsRenderedIconUntilItsTypeIsReplaced)
{
    showLook("sword.mesh");
    auto* tab = dynamic_cast<ItemEditor*>(m_editor->getComponent(ContentEditor::ITEM_EDITOR));
    ASSERT_NE(tab, nullptr);
    showPage(W::ITEM_TAB, W::ITEM_TABS, W::ITEM_GENERAL_PAGE);
    chooseInComboBox(W::ITEM_COPY_BOX, "short_sword");
    clickOn(W::ITEM_COPY_BUTTON);
    EXPECT_EQ(text(W::ITEM_NAME), "Short sword");
    // A design of its own: the name says so.
    clickOn(W::ITEM_NAME);
    xdotool("key End");
    typeText(" of the editor");
    frames(2);
    // The record takes the name as it is typed, with no submit.
    EXPECT_EQ(tab->getRecord().m_name, "Short sword of the editor");

    // The counter before creating names the new subtype and its icon; creating into the inventory
    // raises it by one.
    const int n = tab->getCounter();
    const std::string subtype = ItemEditor::SUBTYPE + std::to_string(n);
    const ItemEditor::IconNames icon = ItemEditor::iconNames(n);
    showPage(W::ITEM_TAB, W::ITEM_TABS, W::ITEM_CREATE_PAGE);
    clickOn(W::ITEM_CREATE_INVENTORY);
    Equipement* items = static_cast<Player*>(player())->getEquipement();
    const short position = items->findItem(subtype);
    // findItem gives 0 when the subtype is not carried.
    ASSERT_NE(position, 0) << text(W::STATUS);
    EXPECT_EQ(ItemWindow::getItemImage(subtype), icon.image);
    EXPECT_EQ(std::string(widgetregistry::get(W::ITEM_PREVIEW)->getProperty("Image").c_str()), icon.image);
    // The blade and its hilt on black.
    EXPECT_GT(textureColours(icon.texture), 1u);
    EXPECT_EQ(tab->getCounter(), n + 1);

    hold("Control_L k");
    show(SHOW_CONTROL_PANEL | SHOW_INVENTORY);
    frames(3);
    EXPECT_EQ(std::string(widgetregistry::get(slotOf(position))->getProperty("Image").c_str()), icon.image);
    // A medium item's slot shows only on its tab.
    if (position >= Equipement::MEDIUM_ITEMS && position < Equipement::SMALL_ITEMS)
        clickOn("MediumTabButton");
    // The slots fade in.
    framesFor(1000);
    screenshot("contenteditor_item_inventory");

    // The type replaced by one with another picture: the icon goes, and the slot shows the new picture.
    showPage(W::ITEM_TAB, W::ITEM_TABS, W::ITEM_XML_PAGE);
    widgetregistry::get(W::ITEM_XML)
        ->setText("<Item type=\"weapon\" subtype=\"" + subtype +
                  "\" name=\"Replaced\" size=\"medium\"><Image image=\"Items/short_sword\"/>"
                  "<RenderInfo name=\"sword\"/></Item>");
    clickOn(W::ITEM_SUBMIT);
    frames(2);
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined(icon.image));
    EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists(icon.texture, Ogre::RGN_DEFAULT));
    EXPECT_EQ(std::string(widgetregistry::get(slotOf(position))->getProperty("Image").c_str()), "Items/short_sword");
    EXPECT_EQ(tab->getIconCount(), 0u);

    Item* made = nullptr;
    // Swapping in a null pointer takes the item out of its place; the test then deletes it.
    items->swapItem(made, position);
    delete made;
    show(SHOW_CONTROL_PANEL);
}

// Creating items of one subtype a hundred times keeps one icon and does not raise the counter, and
// resident memory grows by less than 5 MB over the last ninety.
TEST_F(GameContentEditorTest, AnItemCreatedAHundredTimesKeepsOneIcon)
{
    showLook("sword.mesh");
    auto* tab = dynamic_cast<ItemEditor*>(m_editor->getComponent(ContentEditor::ITEM_EDITOR));
    ASSERT_NE(tab, nullptr);
    showPage(W::ITEM_TAB, W::ITEM_TABS, W::ITEM_XML_PAGE);
    widgetregistry::get(W::ITEM_XML)
        ->setText("<Item type=\"ring\" subtype=\"EditorItem\" name=\"Ring of many\" size=\"small\">"
                  "<Image image=\"noMedia.png\"/><RenderInfo name=\"EditorRenderInfo\"/></Item>");
    clickOn(W::ITEM_SUBMIT);
    frames(2);

    auto createSome = [tab](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // createItem returns an item the caller deletes; a frame passes after each so the
            // editor's per-frame work happens too.
            Item* item = tab->createItem();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->m_type, ITEM_RING);
            delete item;
            frames(1);
        }
    };
    // The first ten let one-time allocations settle before memory is measured.
    createSome(10);
    const long before = residentKilobytes();
    const int counter = tab->getCounter();
    createSome(90);
    // residentKilobytes counts kilobytes, so 5 * 1024 is 5 MB.
    EXPECT_LT(residentKilobytes() - before, 5 * 1024);
    EXPECT_EQ(tab->getCounter(), counter);
    EXPECT_EQ(tab->getIconCount(), 1u);
}
