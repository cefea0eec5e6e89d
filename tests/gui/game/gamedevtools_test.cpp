#include "drivengame.h"

#include "childprocess.h"
#include "contenteditor.h"
#include "creature.h"
#include "debugcameratab.h"
#include "debugpanel.h"
#include "document.h"
#include "eventsystem.h"
#include "filebrowser.h"
#include "graphicobject.h"
#include "luasandbox.h"
#include "luascripttab.h"
#include "region.h"
#include "scene.h"
#include "textfileeditwindow.h"
#include "widgetregistry.h"
#include "world.h"
#include "worldobject.h"

#include <CEGUI/CEGUI.h>
#include <OgreCamera.h>
#include <OgreColourValue.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// The share of dark pixels in the rectangle.
float darkShare(const Ogre::Image& image, const CEGUI::Rectf& area)
{
    int dark = 0;
    int all = 0;
    for (size_t y = size_t(area.top()); y < size_t(area.bottom()) && y < image.getHeight(); y += 3)
        for (size_t x = size_t(area.left()); x < size_t(area.right()) && x < image.getWidth(); x += 3)
        {
            const Ogre::ColourValue c = image.getColourAt(x, y, 0);
            dark += c.r + c.g + c.b < 0.15f ? 1 : 0;
            ++all;
        }
    return all == 0 ? 0.0f : float(dark) / float(all);
}

/// The game screen with only the control panel and the debug panel on a clock of the
/// test's own, so that the chord's half second does not depend on the machine's pace.
class GameDevToolsTest : public DrivenGameTest
{
protected:
    void SetUp() override
    {
        DrivenGameTest::SetUp();
        show(SHOW_CONTROL_PANEL);
        m_panel = DebugPanel::getSingletonPtr();
        ASSERT_NE(m_panel, nullptr);
        m_panel->setClock(toolClock);
    }

    void TearDown() override
    {
        // The panel opens at its first tab, as a new game finds it.
        if (m_panel != nullptr)
            static_cast<CEGUI::TabControl*>(widgetregistry::get("DebugPanelTabControl"))->setSelectedTabAtIndex(0);
        releaseTool(m_panel, &DebugPanel::toggleVisibility);
    }

    void showPanelAt(const char* tab)
    {
        if (!m_panel->isVisible())
            hold("Control_L d");
        ASSERT_TRUE(m_panel->isVisible());
        static_cast<CEGUI::TabControl*>(widgetregistry::get("DebugPanelTabControl"))->setSelectedTab(tab);
        frames(2);
    }

    /// A menu item of the Lua tab's File menu.
    static void chooseFromFileMenu(const std::string& item)
    {
        clickOn("luaScriptTab/MenuBar/FileItem");
        clickOn("luaScriptTab/MenuBar/FileItem" + item);
    }

    DebugPanel* m_panel = nullptr;
};
} // namespace

TEST_F(GameDevToolsTest, LeftCtrlDShowsThePanelAndTheInspectorNamesTheWidgetUnderTheMouse)
{
    ASSERT_FALSE(m_panel->isVisible());
    // (Right Ctrl cannot be told from the left one here: xdotool presses the left one with it.)
    hold("d");
    EXPECT_FALSE(m_panel->isVisible());
    hold("Control_L d");
    ASSERT_TRUE(m_panel->isVisible());
    EXPECT_TRUE(widgetregistry::get("GuiDebugTab")->isEffectiveVisible());

    CEGUI::Window* button =
        CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/Button", "InspectorTestButton");
    button->setPosition(CEGUI::UVector2(CEGUI::UDim(0.75f, 0), CEGUI::UDim(0.8f, 0)));
    button->setSize(CEGUI::USize(CEGUI::UDim(0, 80), CEGUI::UDim(0, 24)));
    button->setText("Press");
    widgetregistry::get("GameScreen")->addChild(button);
    auto [x, y] = centreOf(button);
    mouseTo(x, y);
    frames(2);
    EXPECT_EQ(text("windowUnderMouseStaticText"), "InspectorTestButton");
    EXPECT_EQ(text("typeStaticText"), "TaharezLook/Button");
    EXPECT_EQ(text("xSizeLabel"), "80");
    EXPECT_EQ(text("ySizeLabel"), "24");
    EXPECT_EQ(text("contentsTextbox"), "Press\n");
    screenshot("debugpanel_inspector");

    // Open ground: the game sheet itself, sized by its parent only.
    mouseTo(x, 20);
    EXPECT_EQ(text("windowUnderMouseStaticText"), "GameScreen");
    EXPECT_EQ(text("typeStaticText"), "DefaultWindow");
    EXPECT_EQ(text("xSizeLabel"), "0");
    EXPECT_EQ(text("ySizeLabel"), "0");
    CEGUI::WindowManager::getSingleton().destroyWindow(button);

    hold("Control_L d");
    EXPECT_FALSE(m_panel->isVisible());
}

TEST_F(GameDevToolsTest, TheChordsWorkRightAfterTheKeysOfAFocusChangeCameUpInAnotherWindow)
{
    ContentEditor* editor = ContentEditor::getSingletonPtr();
    ASSERT_NE(editor, nullptr);
    editor->setClock(toolClock);
    ASSERT_FALSE(m_panel->isVisible());
    ASSERT_FALSE(editor->isVisible());
    mouseTo(600, 400);
    // Shift+Alt+Tab: the keys go down in the game and come up in another client's window.
    xdotool("keydown Alt_L keydown Shift_L");
    frames(3);
    auto other = focusElsewhere("xlogo_chords.txt");
    frames(2);
    xdotool("keyup Alt_L keyup Shift_L");
    frames(3);
    focusBack(other);
    // The focus back (the other client gone, the pointer in the game): neither key is pressed again.
    frames(3);
    hold("Control_L d");
    EXPECT_TRUE(m_panel->isVisible());
    hold("Control_L k");
    EXPECT_TRUE(editor->isVisible());
    releaseTool(editor, &ContentEditor::toggle);
}

TEST_F(GameDevToolsTest, TheDebugCameraShowsTheRegionAndThePlayersViewTurnsToWireframe)
{
    showPanelAt("DebugCamera");
    auto* tab = dynamic_cast<DebugCameraTab*>(widgetregistry::get("DebugCamera"));
    ASSERT_NE(tab, nullptr);
    static_cast<CEGUI::TabControl*>(widgetregistry::get("DebugCameraTabTabs"))
        ->setSelectedTab("DebugCameraTab_DebugCamViewTab");
    frames(2);
    CEGUI::Window* view = widgetregistry::get("DebugCameraTab/DebugCamView");
    ASSERT_TRUE(view->isEffectiveVisible());
    const CEGUI::Rectf area = view->getUnclippedInnerRect().get();
    const int left = int(area.left()) + 10;
    const int right = int(area.right()) - 10;
    const int top = int(area.top()) + 10;
    const int bottom = int(area.bottom()) - 10;

    // From its corner of the region the camera turns towards the player: left drags over
    // the picture, each ended over it so that moving back does not turn it again.
    const Ogre::Vector3 target(player()->getPosition().m_x * SCENE_SCALE, 0, player()->getPosition().m_y * SCENE_SCALE);
    const float yaw = std::atan2(-target.x, -target.z);
    int turn = int(std::lround(yaw / DebugCameraTab::TURN_PER_PIXEL));
    while (turn != 0)
    {
        int stroke = turn > 0 ? std::min(turn, right - left) : std::max(turn, left - right);
        int from = stroke > 0 ? left : right;
        mouseTo(from, (top + bottom) / 2);
        xdotool("mousedown 1");
        frames(1);
        mouseTo(from + stroke, (top + bottom) / 2);
        xdotool("mouseup 1");
        frames(1);
        turn -= stroke;
    }
    // Looking down, then backwards along the view: up and away from the region's corner.
    mouseTo((left + right) / 2, bottom);
    xdotool("mousedown 1");
    frames(1);
    mouseTo((left + right) / 2, bottom - 120);
    xdotool("mouseup 1");
    frames(1);
    mouseTo((left + right) / 2, top);
    xdotool("mousedown 3");
    frames(1);
    mouseTo((left + right) / 2, top + 6);
    xdotool("mouseup 3");
    frames(3);
    EXPECT_FALSE(tab->isTurning());
    EXPECT_FALSE(tab->isMoving());

    const Ogre::Vector3 forward = tab->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
    const Ogre::Vector3 flat = Ogre::Vector3(forward.x, 0, forward.z).normalisedCopy();
    EXPECT_GT(flat.dotProduct(Ogre::Vector3(target.x, 0, target.z).normalisedCopy()), 0.99f);
    EXPECT_NEAR(std::asin(-forward.y), 0.6f, 0.05f);
    EXPECT_NEAR(tab->getPosition().length(), 30.0f, 3.0f);
    EXPECT_GT(tab->getPosition().y, 10.0f);
    const Ogre::Image picture = screenshot("debugcamera");
    EXPECT_GT(colours(picture, area), 12u);

    // The player's view as wire frames, chosen in the combo box of the first page.
    static_cast<CEGUI::TabControl*>(widgetregistry::get("DebugCameraTabTabs"))
        ->setSelectedTab("DebugCameraTab_PlayerCamOptions");
    frames(2);
    auto* modes = static_cast<CEGUI::Combobox*>(widgetregistry::get("DebugCameraTab/PlayerCamOptions/ViewModes"));
    const Ogre::Image solid = screenshot("playerview_solid");
    chooseInComboBox(modes, 1);
    EXPECT_EQ(scene()->getCamera()->getPolygonMode(), Ogre::PM_WIREFRAME);
    const Ogre::Image wireframe = screenshot("playerview_wireframe");
    // Most of the solid ground goes: the view is mostly the black behind the lines.
    const CEGUI::Rectf field(0, 0, float(solid.getWidth()), float(solid.getHeight()) / 2);
    EXPECT_GT(darkShare(wireframe, field), darkShare(solid, field) + 0.2f);
    chooseInComboBox(modes, 2);
    EXPECT_EQ(scene()->getCamera()->getPolygonMode(), Ogre::PM_POINTS);
    screenshot("playerview_points");
    chooseInComboBox(modes, 0);
    EXPECT_EQ(scene()->getCamera()->getPolygonMode(), Ogre::PM_SOLID);
}

namespace
{
/// Goblins of the region within the distance of the point.
int goblinsNear(const Region* region, const Vector& point, float distance)
{
    int count = 0;
    for (const auto& [id, object] : region->getAllObjects())
        if (object->getSubtype() == "goblin" && !object->isDestroyed() &&
            object->getPosition().distanceTo(point) < distance)
            ++count;
    return count;
}
} // namespace

TEST_F(GameDevToolsTest, ALuaFileWrittenInTheTabAndRunSpawnsAGoblinNextToThePlayer)
{
    const std::string file = "spawngoblin.lua";
    std::remove(file.c_str());
    showPanelAt("LuaScriptTab");
    auto* tab = dynamic_cast<LuaScriptTab*>(widgetregistry::get("LuaScriptTab"));
    ASSERT_NE(tab, nullptr);
    const size_t pages = tab->getPageCount();
    chooseFromFileMenu("New");
    ASSERT_EQ(tab->getPageCount(), pages + 1);
    TextFileEditWindow* page = tab->getSelectedPage();
    clickOn(page->getEditBox());
    // Each opening bracket brings its closing one: Right steps over one, End over all at the line's end.
    typeText("hero = getRolePlayers(\"all\"");
    xdotool("key Right");
    typeText("[1");
    xdotool("key End Return");
    typeText("at = getObjectValue(hero, \"position\"");
    xdotool("key End Return");
    typeText("createObject(\"goblin\", {at[1");
    xdotool("key Right");
    typeText(" + 2, at[2");
    xdotool("key End");
    frames(3);
    const std::string lua = "hero = getRolePlayers(\"all\")[1]\nat = getObjectValue(hero, \"position\")\n"
                            "createObject(\"goblin\", {at[1] + 2, at[2]})\n";
    EXPECT_EQ(page->getFileText(), lua);
    EXPECT_EQ(std::string(page->getText().c_str()), " *");

    chooseFromFileMenu("Save");
    ASSERT_TRUE(FileBrowser::isShown());
    clickOn("FileName");
    typeText(file);
    frames(2);
    screenshot("lua_save_dialog");
    clickOn("Ok");
    EXPECT_FALSE(FileBrowser::isShown());
    EXPECT_EQ(std::string(page->getText().c_str()), file);
    std::ifstream saved(file);
    std::stringstream content;
    content << saved.rdbuf();
    EXPECT_EQ(content.str(), lua);

    const Vector next(player()->getPosition().m_x + 2, player()->getPosition().m_y);
    std::set<int> before;
    for (const auto& [id, object] : region()->getAllObjects())
        before.insert(id);
    chooseFromFileMenu("Run");
    frames(5);
    std::vector<WorldObject*> made;
    for (const auto& [id, object] : region()->getAllObjects())
        if (before.count(id) == 0)
            made.push_back(static_cast<WorldObject*>(object));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->getSubtype(), "goblin");
    EXPECT_LT(made[0]->getPosition().distanceTo(next), 1.5f);
    hold("Control_L d");
    frames(10);
    screenshot("lua_goblin");
    made[0]->setDestroyed(true);
    showPanelAt("LuaScriptTab");
    chooseFromFileMenu("Close");
    EXPECT_EQ(tab->getPageCount(), pages);
    std::remove(file.c_str());
}

TEST_F(GameDevToolsTest, ALuaFileThatWouldNeverEndIsStoppedWithAnErrorAndTheGameGoesOn)
{
    showPanelAt("LuaScriptTab");
    auto* tab = dynamic_cast<LuaScriptTab*>(widgetregistry::get("LuaScriptTab"));
    ASSERT_NE(tab, nullptr);
    const size_t pages = tab->getPageCount();
    chooseFromFileMenu("New");
    TextFileEditWindow* page = tab->getSelectedPage();
    clickOn(page->getEditBox());
    typeText("while true do end");
    frames(3);
    ASSERT_EQ(page->getFileText(), "while true do end\n");

    // The run's clock moves a millisecond each time the limit looks at it: its deadline comes after
    // a fixed number of looks instead of ten seconds of the machine's time.
    auto time = std::chrono::steady_clock::time_point();
    LuaSandbox::Clock steady = LuaSandbox::setClock(
        [&time]
        {
            time += std::chrono::milliseconds(1);
            return time;
        });
    const double before = world()->getGameTime();
    chooseFromFileMenu("Run");
    LuaSandbox::setClock(std::move(steady));
    frames(10);
    EXPECT_EQ(text("luaScriptTab/RunStatus"), "Error: time limit reached");
    EXPECT_GT(world()->getGameTime(), before) << "the game goes on";
    screenshot("lua_endless_script_stopped");

    // The page goes without its file: the save question is declined.
    chooseFromFileMenu("Close");
    ASSERT_TRUE(FileBrowser::isShown());
    clickOn("Cancel");
    EXPECT_EQ(tab->getPageCount(), pages);
}

TEST_F(GameDevToolsTest, TheBenchmarkReportsTheMachineWalksTheHeroAndLogsTheFigures)
{
    showPanelAt("BenchmarkTab");
    EventSystem::doString("benchmark.duration = 1500");
    const Vector start = player()->getPosition();
    const int goblins = goblinsNear(region(), start, 20.0f);
    passTime();
    clickOn("BenchmarkTab/StartButton");
    EXPECT_FALSE(m_panel->isVisible());
    const std::string report = text("BenchmarkTab/ResultsEditbox");
    EXPECT_NE(report.find("\nogre.cfg\nRender System="), std::string::npos) << report;
    EXPECT_EQ(goblinsNear(region(), start, 20.0f), goblins + 3);

    EXPECT_TRUE(framesUntil(
        [] { return text("BenchmarkTab/ResultsEditbox").find("avarage FPS:") != std::string::npos; }, 10000));
    EXPECT_GT(player()->getPosition().distanceTo(start), 1.0f);
    frames(3);
    EXPECT_EQ(goblinsNear(region(), start, 20.0f), goblins);
    // The hero stops where the measurement ended.
    auto* hero = static_cast<Creature*>(player());
    EXPECT_TRUE(framesUntil(
        [hero] { return hero->getCommand().m_type == "noaction" && hero->getNextCommand().m_type == "noaction"; },
        5000));
    showPanelAt("BenchmarkTab");
    screenshot("benchmark_report");
    EventSystem::doString("benchmark.duration = 15000");
}
