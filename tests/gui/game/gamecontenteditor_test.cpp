#include "drivengame.h"

#include "contenteditor.h"
#include "contenteditortab.h"
#include "document.h"
#include "editorwidgets.h"
#include "gettext.h"
#include "graphicobject.h"
#include "renderinfoeditor.h"

#include <OgreBone.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>

#include <cstdlib>
#include <string>

namespace
{
namespace W = EditorWidget;

/// The game screen with only the control panel and the content editor on a clock of the
/// test's own, so that the chord's half second does not depend on the machine's pace.
class GameContentEditorTest : public DrivenGameTest
{
protected:
    void SetUp() override
    {
        DrivenGameTest::SetUp();
        GuiState& gui = document()->getGuiState();
        gui.shownWindows = SHOW_CONTROL_PANEL;
        gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
        m_editor = ContentEditor::getSingletonPtr();
        ASSERT_NE(m_editor, nullptr);
        m_editor->setClock([] { return m_now; });
        m_tab = dynamic_cast<RenderInfoEditor*>(m_editor->getComponent(ContentEditor::RENDER_INFO_EDITOR));
        ASSERT_NE(m_tab, nullptr);
        frames(2);
    }

    void TearDown() override
    {
        if (m_editor != nullptr)
        {
            if (m_editor->isVisible())
            {
                m_now += 1000;
                m_editor->toggle();
            }
            m_editor->setClock(nullptr);
        }
        frames(2);
    }

    /// The keys held down for a few frames, then released.
    void hold(const std::string& keys)
    {
        m_now += 1000;
        xdotool("keydown " + keys);
        frames(3);
        xdotool("keyup " + keys);
        frames(2);
    }

    void showEditorAt(const char* tabs, const char* page)
    {
        if (!m_editor->isVisible())
            hold("Control_L k");
        ASSERT_TRUE(m_editor->isVisible());
        static_cast<CEGUI::TabControl*>(widgetregistry::get(tabs))->setSelectedTab(page);
        frames(2);
    }

    /// The picture of the preview, and how many colours it shows.
    static size_t previewColours(const std::string& screenshotName)
    {
        const Ogre::Image picture = screenshot(screenshotName);
        return colours(picture, widgetregistry::get(W::RI_PREVIEW)->getUnclippedInnerRect().get());
    }

    /// Where the preview camera must be for the preview object as it stands.
    void expectFramedCamera()
    {
        GraphicObject* preview = m_tab->getPreviewObject();
        ASSERT_NE(preview, nullptr);
        Ogre::Vector3 minimum(1000, 1000, 1000);
        Ogre::Vector3 maximum(-1000, -1000, -1000);
        ContentEditorTab::getBoundingBox(preview->getTopNode(), minimum, maximum, 1);
        ASSERT_LT(minimum.y, maximum.y);
        Ogre::Vector3 eye;
        Ogre::Vector3 target;
        RenderInfoEditor::framePreview(minimum, maximum, eye, target);
        Ogre::Camera* camera =
            Ogre::Root::getSingleton().getSceneManager(ContentEditor::SCENE_MANAGER)->getCamera(ContentEditor::CAMERA);
        EXPECT_TRUE(camera->getDerivedPosition().positionEquals(eye, 1e-3f)) << camera->getDerivedPosition();
        EXPECT_GT(camera->getDerivedDirection().dotProduct((target - eye).normalisedCopy()), 0.999f);
    }

    ContentEditor* m_editor = nullptr;
    RenderInfoEditor* m_tab = nullptr;
    /// Only goes forward, across the tests: the editor keeps its last toggle time.
    static unsigned long m_now;
};
unsigned long GameContentEditorTest::m_now = 1000000;
} // namespace

TEST_F(GameContentEditorTest, LeftCtrlKShowsTheEditorAndItsPreviewShowsAKnightWithASwordInHisHand)
{
    ASSERT_FALSE(m_editor->isVisible());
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
    EXPECT_GT(knight, empty + 3);

    // The sword as a sub-object, hung at the right hand.
    showEditorAt(W::RI_TABS, W::RI_SUBMESH_PAGE);
    chooseInComboBox(W::RI_SUBMESH_SELECTOR, "sword.mesh");
    EXPECT_EQ(text(W::RI_SUBMESH_NAME), "sword");
    clickOn(W::RI_ADD_SUBMESH);
    EXPECT_EQ(text(W::RI_EDIT_SELECTOR), "sword");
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
    const Ogre::Vector3 hand = body->getParentSceneNode()->_getFullTransform() *
                               body->getSkeleton()->getBone("itemRightHand")->_getDerivedPosition();
    EXPECT_TRUE(sword->getParentSceneNode()->_getDerivedPosition().positionEquals(hand, 1e-3f));
    expectFramedCamera();
    EXPECT_GE(previewColours("contenteditor_knight_sword"), knight);

    // The XML page shows the render info; a helmet added there and submitted joins the preview.
    showEditorAt(W::RI_TABS, W::RI_XML_PAGE);
    EXPECT_EQ(text(W::RI_XML), "<RenderInfo name=\"EditorRenderInfo\">\n"
                               "    <Entity source=\"humanoid.mesh\" />\n"
                               "    <Entity objectname=\"sword\" source=\"sword.mesh\" bone=\"itemRightHand\" />\n"
                               "</RenderInfo>\n");
    screenshot("contenteditor_xml");
    clickOn(W::RI_XML);
    xdotool("key ctrl+End");
    frames(1);
    const std::string closing = "</RenderInfo>\n";
    for (size_t i = 0; i < closing.size(); ++i)
        xdotool("key BackSpace");
    typeText("<Entity objectname=\"helmet\" source=\"helmet.mesh\" position=\"0 2.5 0\" scale=\"3\"/>");
    xdotool("key Return");
    typeText("</RenderInfo>");
    frames(3);
    clickOn(W::RI_SUBMIT);
    frames(2);
    ASSERT_EQ(m_tab->getRenderInfo().getObjects().size(), 3u) << text(W::RI_XML);
    Ogre::Entity* helmet = preview->getEntity("helmet");
    ASSERT_NE(helmet, nullptr);
    EXPECT_FLOAT_EQ(helmet->getParentSceneNode()->_getDerivedScale().x, 3.0f);
    expectFramedCamera();
    showEditorAt(W::RI_TABS, W::RI_MESH_PAGE);
    screenshot("contenteditor_helmet");
}

TEST_F(GameContentEditorTest, DraggingOverThePreviewTurnsTheViewAndTheWheelMovesTheCamera)
{
    showEditorAt(W::RI_TABS, W::RI_MESH_PAGE);
    if (m_tab->getPreviewObject() == nullptr)
    {
        chooseInComboBox(W::RI_MESH_SELECTOR, "goblin.mesh");
        frames(2);
    }
    Ogre::Camera* camera =
        Ogre::Root::getSingleton().getSceneManager(ContentEditor::SCENE_MANAGER)->getCamera(ContentEditor::CAMERA);
    const Ogre::Vector3 before = camera->getDerivedPosition();
    auto [x, y] = centreOf(widgetregistry::get(W::RI_PREVIEW));
    mouseTo(x, y);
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
    xdotool("click 5");
    frames(2);
    EXPECT_NEAR(std::abs(camera->getDerivedPosition().distance(turned)), ContentEditor::WHEEL_STEP, 1e-3f);
    EXPECT_NE(camera->getDerivedPosition().length(), distance);
}

TEST_F(GameContentEditorTest, TheCaptionsComeFromTheToolsCatalogueAndStayThroughALanguageChange)
{
    const std::string locale = Gettext::getLocale();
    const char* language = std::getenv("LANGUAGE");
    const std::string oldLanguage = language == nullptr ? "" : language;
    Gettext::setLocale("de");
    frames(1);
    // The editor sets its captions when asked, not at every change of the language.
    const std::string unchanged = text("RITab_SM_RotateLabel");
    m_editor->updateTranslation();
    const std::string rotate = text("RITab_SM_RotateLabel");
    const std::string close = text(W::CLOSE_BUTTON);
    Gettext::setLocale(locale.empty() ? "en" : locale.c_str());
    frames(1);
    if (locale.empty())
    {
        Gettext::cleanup();
        if (language == nullptr)
            unsetenv("LANGUAGE");
        else
            setenv("LANGUAGE", oldLanguage.c_str(), 1);
    }
    m_editor->updateTranslation();
    EXPECT_EQ(unchanged, "Rotate(x,y,z):");
    EXPECT_EQ(rotate, "Drehen (x,y,z):");
    EXPECT_EQ(close, "Schließen");
    EXPECT_EQ(text(W::CLOSE_BUTTON), "Close");
    // The monster tab keeps the texts of its layout.
    EXPECT_EQ(text("MonsterTab_Prop_RadiusLabel"), "Radius:");
}
