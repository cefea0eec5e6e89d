#include "application.h"
#include "document.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "platformhelper.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <Ogre.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace
{
/// The whole client started from the test's own folder, as the program starts
/// from its folder; one per process, as OGRE allows.
class ApplicationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(chdir(PlatformHelper::getExecutableDirectory().c_str()), 0);
        ASSERT_NE(PHYSFS_init(nullptr), 0);
        s_app = new Application();
    }

    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }

    void SetUp() override { ASSERT_FALSE(s_app->isShutdown()); }

    static void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(s_app->runFrame());
    }

    /// Saves the screen's picture and reads it back.
    static Ogre::Image screenshot(const std::string& name)
    {
        std::string path = PlatformHelper::getExecutableDirectory() + name;
        EXPECT_EQ(std::system(("xwd -root -silent | /usr/bin/convert xwd:- " + path).c_str()), 0);
        std::printf("screenshot: %s\n", path.c_str());
        Ogre::Image image;
        std::ifstream file(path, std::ios::binary);
        Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
        image.load(stream, "png");
        return image;
    }

    static Application* s_app;
};

Application* ApplicationTest::s_app = nullptr;

/// A point inside the loading bar, which sits at 30 % to 70 % across and 90 % to 95 % down.
Ogre::ColourValue barPixel(const Ogre::Image& image)
{
    return image.getColourAt(image.getWidth() * 4 / 10, image.getHeight() * 925 / 1000, 0);
}
} // namespace

TEST_F(ApplicationTest, StartScreenShowsTheLoadingBarUntilTheDataIsLoaded)
{
    MainWindow* view = s_app->getMainWindow();
    EXPECT_TRUE(view->isReadyToStart());
    EXPECT_FALSE(widgetregistry::get("LoadRessourcesProgressBar")->isVisible());
    EXPECT_EQ(s_app->getDocument()->getGuiState().shownWindows, SHOW_START_MENU);

    view->setReadyToStart(false);
    view->setLoadingProgress(0.6f);
    frames(3);
    Ogre::Image loading = screenshot("loading.png");
    view->setReadyToStart(true);
    frames(3);
    Ogre::Image menu = screenshot("startmenu.png");

    EXPECT_NE(barPixel(loading), barPixel(menu));
    // Outside the bar the start screen is the same picture.
    EXPECT_EQ(loading.getColourAt(loading.getWidth() / 2, loading.getHeight() / 4, 0),
              menu.getColourAt(menu.getWidth() / 2, menu.getHeight() / 4, 0));
}

TEST_F(ApplicationTest, TheGuiCursorFollowsThePointer)
{
    const std::pair<int, int> points[] = {{300, 400}, {1000, 100}, {20, 900}};
    for (const auto& [x, y] : points)
    {
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str()), 0);
        frames(3);
        CEGUI::Vector2f cursor = CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().getPosition();
        EXPECT_EQ(cursor.d_x, x);
        EXPECT_EQ(cursor.d_y, y);
    }
}

TEST_F(ApplicationTest, TheViewAppliesTheSheetAndTheShownWindowsOnlyWhenFlagged)
{
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    GuiState& gui = s_app->getDocument()->getGuiState();
    CEGUI::Window* saveExit = widgetregistry::get("SaveExitWindow");

    gui.sheet = GuiState::GAME_SCREEN;
    gui.shownWindows = SHOW_SAVE_EXIT;
    frames(1);
    EXPECT_EQ(context.getRootWindow()->getName(), "MainMenu");
    EXPECT_FALSE(saveExit->isVisible());

    gui.changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
    frames(1);
    EXPECT_EQ(context.getRootWindow()->getName(), "GameScreen");
    EXPECT_TRUE(saveExit->isVisible());
    EXPECT_TRUE(saveExit->getModalState());
    EXPECT_EQ(gui.changeFlags, 0);

    s_app->getDocument()->onButtonSaveExitAbort();
    frames(1);
    EXPECT_FALSE(saveExit->isVisible());
    EXPECT_FALSE(saveExit->getModalState());

    gui.sheet = GuiState::MAIN_MENU;
    gui.shownWindows = SHOW_START_MENU;
    gui.changeFlags = GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS;
    frames(1);
    EXPECT_EQ(context.getRootWindow()->getName(), "MainMenu");
    EXPECT_TRUE(widgetregistry::get("StartScreenImage")->isVisible());
}

TEST_F(ApplicationTest, ReloadRequestLoadsTheRequestedDataOnceInTheNextFrame)
{
    LogCapture log;
    s_app->getDocument()->requestDataReload(0x20);
    frames(2);
    EXPECT_EQ(log.count("reload request 20"), 1u);
    EXPECT_EQ(log.count("Loading items."), 1u);
    EXPECT_FALSE(log.contains("Loading images."));
    EXPECT_EQ(s_app->getDocument()->getDataReloadRequest(), 0);
}

TEST_F(ApplicationTest, DataThatCannotBeOpenedDuringAReloadIsLoggedAndTheGameGoesOn)
{
    const std::string folder = PlatformHelper::getExecutableDirectory() + "share/resources/itempictures";
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    const std::string broken = folder + "/broken.imageset";
    std::ofstream(broken) << "<Imageset version=\"2\" name=\"broken\" imagefile=\"missing.png\"><Image";
    LogCapture log;
    s_app->getDocument()->requestDataReload(0x80000);
    frames(2);
    std::remove(broken.c_str());
    EXPECT_TRUE(log.contains("reload request 80000"));
    EXPECT_TRUE(log.contains("Error message: "));
    EXPECT_NE(s_app->getDocument()->getGameState(), GAME_STATE_QUIT);
}
