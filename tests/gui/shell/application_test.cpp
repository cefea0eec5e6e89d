#include "application.h"
#include "desktopkeys.h"
#include "document.h"
#include "eventsystem.h"
#include "keyrepeat.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "markup.h"
#include "music.h"
#include "network.h"
#include "objectfactory.h"
#include "platformhelper.h"
#include "screenshot.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <Ogre.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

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
        return takeScreenshot(PlatformHelper::getExecutableDirectory() + name);
    }

    /// Runs frames while a key is held down: for at least ms, and then until a frame has begun at least
    /// leastCounted after the frame in which the game saw the press (pressSeen turned true). The game counts
    /// a held key's time from the frames after that one, however slow they are: returns the time from the
    /// start of that frame to the start of the last frame run (0 when none ran after it).
    static float framesWhileHeld(int ms, float leastCounted, const std::function<bool()>& pressSeen)
    {
        using Clock = std::chrono::steady_clock;
        const auto since = [](Clock::time_point from)
        { return std::chrono::duration<float, std::milli>(Clock::now() - from).count(); };
        const auto start = Clock::now();
        std::optional<Clock::time_point> pressed;
        float counted = 0.0f;
        while (since(start) < static_cast<float>(ms) || counted < leastCounted)
        {
            const auto frameStart = Clock::now();
            if (pressed)
                counted = std::chrono::duration<float, std::milli>(frameStart - *pressed).count();
            EXPECT_TRUE(s_app->runFrame());
            if (!pressed && pressSeen())
                pressed = frameStart;
            if (!pressed && since(start) > 60000.0f)
            {
                ADD_FAILURE() << "the game did not see the key's press for 60 s";
                break;
            }
        }
        return counted;
    }

    /// Runs frames until the file holds the text (or, without a text, exists); false when the application
    /// shuts down first or 60 s pass.
    static bool framesUntilFile(const std::string& path, const std::string& text = "")
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end)
        {
            std::ifstream file(path);
            std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (file.is_open() && content.find(text) != std::string::npos)
                return true;
            if (!s_app->runFrame())
                return false;
        }
        return false;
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
    // Outside the bar the start menu is the same: its logo and buttons, which hide the camp behind them (the
    // fire's light and sparks change the scene from frame to frame).
    for (const char* name : {"StartMenuLogo", "SinglePlayerButton", "EndGameButton"})
    {
        const CEGUI::Rectf area = widgetregistry::get(name)->getUnclippedOuterRect().get();
        const auto x = static_cast<size_t>(area.left() + area.getWidth() / 2);
        const auto y = static_cast<size_t>(area.top() + area.getHeight() / 2);
        EXPECT_EQ(loading.getColourAt(x, y, 0), menu.getColourAt(x, y, 0)) << name;
    }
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
    // Run first, the test finds the start-up's changes still waiting: they are applied first.
    frames(1);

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

TEST_F(ApplicationTest, TheStartMenuPlaysTheTitleAndAGameScreenWithoutARegionStaysSilent)
{
    GuiState& gui = s_app->getDocument()->getGuiState();
    MusicManager& music = MusicManager::getInstance();
    LogCapture log;
    gui.sheet = GuiState::MAIN_MENU;
    gui.changeFlags |= GUI_CHANGE_SHEET;
    frames(2);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ("resources/music/main_title.ogg", music.getFileName().substr(music.getFileName().size() - 30));
    EXPECT_EQ(1u, log.count("Playing music"));

    gui.sheet = GuiState::GAME_SCREEN;
    gui.changeFlags |= GUI_CHANGE_SHEET;
    frames(2);
    EXPECT_FALSE(music.isPlaying());

    // Track names come from the server: exact file names of the group only.
    for (const char* name : {"main_*.ogg", "main_title.og?", "../music/main_title.ogg", "MAIN_TITLE.OGG", "main"})
        EXPECT_EQ("", MusicManager::findTrack(name)) << name;
    EXPECT_NE("", MusicManager::findTrack("meadow.ogg"));

    gui.sheet = GuiState::MAIN_MENU;
    gui.changeFlags |= GUI_CHANGE_SHEET;
    frames(1);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(2u, log.count("Playing music"));
}

namespace
{
/// A focused edit box on the current sheet under the pointer, standing in for
/// the chat line.
class TypingBox
{
public:
    TypingBox()
    {
        CEGUI::Window* sheet = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();
        box = static_cast<CEGUI::Editbox*>(
            CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/Editbox", "TypingTestBox"));
        sheet->addChild(box);
        box->setPosition(CEGUI::UVector2(CEGUI::UDim(0.3f, 0), CEGUI::UDim(0.3f, 0)));
        box->setSize(CEGUI::USize(CEGUI::UDim(0.4f, 0), CEGUI::UDim(0.05f, 0)));
        box->activate();
        xdotool("mousemove 640 400");
    }
    ~TypingBox() { CEGUI::WindowManager::getSingleton().destroyWindow(box); }
    TypingBox(const TypingBox&) = delete;
    TypingBox& operator=(const TypingBox&) = delete;

    static void xdotool(const std::string& arguments)
    {
        EXPECT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    std::string text() const { return box->getText().c_str(); }

    CEGUI::Editbox* box = nullptr;
};
} // namespace

TEST_F(ApplicationTest, AHeldKeyInTheChatLineRepeatsAfter400MsThenEvery60Ms)
{
    TypingBox typing;
    CEGUI::Editbox* box = typing.box;
    frames(2);
    typing.xdotool("type --delay 30 'Hi [x] aa'");
    frames(5);
    EXPECT_EQ("Hi [x] aa", typing.text());

    struct Case
    {
        int shownWindows;
        int holdMs;
    };
    // The long holds last until the game has counted a repeat's first delay from its frames, with an
    // interval to spare for the frame cap's sleep that starts the first of them.
    const float repeatCounted = KeyRepeat::FIRST_DELAY_MS + KeyRepeat::INTERVAL_MS;
    const Case cases[] = {
        {SHOW_START_MENU | SHOW_CHAT_LINE, 300}, {SHOW_START_MENU | SHOW_CHAT_LINE, 1200}, {SHOW_START_MENU, 1200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shownWindows) + " held " + std::to_string(c.holdMs));
        s_app->getDocument()->getGuiState().shownWindows = c.shownWindows;
        box->setText("");
        typing.xdotool("keydown a");
        auto start = std::chrono::steady_clock::now();
        const float counted =
            framesWhileHeld(c.holdMs, c.holdMs > 1000 ? repeatCounted : 0.0f, [&] { return !typing.text().empty(); });
        typing.xdotool("keyup a");
        // Until the release reaches the game.
        float held = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
        frames(3);
        size_t typed = typing.text().size();
        EXPECT_EQ(std::string(typed, 'a'), typing.text());
        // The game sees the release a frame after this clock does: a frame's slack.
        if ((c.shownWindows & SHOW_CHAT_LINE) == 0 || held + 60.0f < KeyRepeat::FIRST_DELAY_MS)
        {
            EXPECT_EQ(1u, typed);
            continue;
        }
        // The exact timing is the headless KeyRepeat test's; here the held key repeats, at most once a
        // frame, so a slow machine types fewer characters but never more than the time allows.
        size_t most = 3 + static_cast<size_t>((held - KeyRepeat::FIRST_DELAY_MS) / KeyRepeat::INTERVAL_MS);
        std::printf("held %.0f ms, %.0f ms of it counted in frames: %zu characters (at most %zu)\n", held, counted,
                    typed, most);
        if (counted >= repeatCounted)
        {
            EXPECT_GE(typed, 2u);
        }
        EXPECT_LE(typed, most);
    }
    s_app->getDocument()->getGuiState().shownWindows = SHOW_START_MENU;
}

TEST_F(ApplicationTest, CtrlCAndCtrlVGoThroughTheXClipboard)
{
    TypingBox typing;
    CEGUI::Editbox* box = typing.box;
    frames(2);
    box->setText("hello [colour='FFFF0000'] world");
    box->setSelection(6, 25);
    typing.xdotool("key ctrl+c");
    frames(3);

    // Another X client reads the selection while the game answers in its frames.
    std::remove("clipboard_out.txt");
    std::remove("clipboard_done.txt");
    ASSERT_EQ(
        std::system(
            ("(" + std::string(CLIPBOARD_PEER) + " -o > clipboard_out.txt; echo $? > clipboard_done.txt) &").c_str()),
        0);
    ASSERT_TRUE(framesUntilFile("clipboard_done.txt")) << "the other client did not end";
    std::ifstream out("clipboard_out.txt");
    std::string read((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ("[colour='FFFF0000']", read);

    std::remove("clipboard_ready.txt");
    ASSERT_EQ(std::system((std::string(CLIPBOARD_PEER) + " -i 'pasted \xC3\xA4' > clipboard_ready.txt &").c_str()), 0);
    ASSERT_TRUE(framesUntilFile("clipboard_ready.txt", "ready\n")) << "the other client did not take the selection";
    box->setSelection(0, 5);
    typing.xdotool("key ctrl+v");
    frames(3);
    EXPECT_EQ("pasted \xC3\xA4 [colour='FFFF0000'] world", typing.text());
    EXPECT_EQ(8u, box->getCaretIndex());

    // Cutting takes the selection back (the other client ends) and then removes the text.
    box->setSelection(0, 7);
    typing.xdotool("key ctrl+x");
    frames(3);
    EXPECT_EQ("\xC3\xA4 [colour='FFFF0000'] world", typing.text());
}

TEST_F(ApplicationTest, AChatLineWithMarkupShowsItsBracketsOnTheGameScreen)
{
    GuiState& gui = s_app->getDocument()->getGuiState();
    gui.sheet = GuiState::GAME_SCREEN;
    gui.changeFlags |= GUI_CHANGE_SHEET;
    frames(1);
    CEGUI::Window* chat = widgetregistry::get("ChatContent");
    chat->setText(reinterpret_cast<const CEGUI::utf8*>(
        escapeMarkup("Bob: [colour='FFFF0000']red? [font='DejaVuSans-10']\\[x]").c_str()));
    chat->setPosition(CEGUI::UVector2(CEGUI::UDim(0.07f, 0), CEGUI::UDim(0.7f, 0)));
    chat->setSize(CEGUI::USize(CEGUI::UDim(0.43f, 0), CEGUI::UDim(0.12f, 0)));
    chat->setVisible(true);
    frames(2);
    Ogre::Image image = screenshot("chat_markup.png");
    // The text is drawn in the look's own colour: nothing in the box is red. Only pixels wholly inside it
    // count: the camp fire's sparks fly behind its edges.
    const CEGUI::Rectf box = chat->getUnclippedOuterRect().get();
    int red = 0;
    for (auto y = static_cast<size_t>(std::ceil(box.top())); y < static_cast<size_t>(box.bottom()); ++y)
    {
        for (auto x = static_cast<size_t>(std::ceil(box.left())); x < static_cast<size_t>(box.right()); ++x)
        {
            Ogre::ColourValue pixel = image.getColourAt(x, y, 0);
            if (pixel.r > 0.6f && pixel.g < 0.3f && pixel.b < 0.3f)
                ++red;
        }
    }
    EXPECT_EQ(0, red);
    chat->setVisible(false);
    gui.sheet = GuiState::MAIN_MENU;
    gui.changeFlags |= GUI_CHANGE_SHEET;
    frames(1);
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

TEST_F(ApplicationTest, AReloadOfTheObjectsBringsBackTheTemplatesAndTheWorldsFixedObjects)
{
    ASSERT_TRUE(World::createWorld(true, 0, true, 1));
    ASSERT_NE(ObjectFactory::getFixedObjectData("tree"), nullptr);
    ASSERT_NE(ObjectFactory::getObjectGroup("tree_wall_a"), nullptr);
    // A script asks the World, the client itself asks the Document.
    const std::function<void()> requests[] = {[] { EventSystem::doString("reloadData('objects')"); },
                                              [] { s_app->getDocument()->requestDataReload(0x4); }};
    for (const auto& request : requests)
    {
        LogCapture log;
        request();
        frames(2);
        EXPECT_EQ(log.count("reload request 4"), 1u);
        // The shell loads the templates and groups, the World its fixed objects.
        EXPECT_EQ(log.count("Loading fixed object data."), 1u);
        EXPECT_NE(ObjectFactory::getObjectGroup("tree_wall_a"), nullptr);
        EXPECT_NE(ObjectFactory::getFixedObjectData("tree"), nullptr);
        EXPECT_EQ(World::getWorld()->getDataReloadBits(), 0);
    }
    World::deleteWorld();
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

TEST_F(ApplicationTest, ACoveredWindowIsNotDrawnAndOgresClockGoesOnFromTheFrameShownAgain)
{
    struct FrameCount : Ogre::FrameListener
    {
        int drawn = 0;
        float step = -1.0f;
        bool frameStarted(const Ogre::FrameEvent& event) override
        {
            ++drawn;
            step = event.timeSinceLastFrame;
            return true;
        }
    } count;
    Ogre::Root& root = Ogre::Root::getSingleton();
    Ogre::RenderWindow* window = root.getAutoCreatedWindow();
    root.addFrameListener(&count);
    frames(2);
    EXPECT_EQ(count.drawn, 2);
    // As OGRE marks a window that another one covers whole; the start menu does not pause.
    window->setActive(false);
    frames(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    frames(2);
    EXPECT_EQ(count.drawn, 2) << "the covered window was drawn";
    window->setActive(true);
    frames(1);
    EXPECT_EQ(count.drawn, 3);
    // Particles and animations step by nothing, not by the time the window was covered.
    EXPECT_EQ(count.step, 0.0f);
    root.removeFrameListener(&count);
}

TEST_F(ApplicationTest, BenchmarkScriptsReadTheRenderWindowsStatisticsIntoTheBenchLog)
{
    frames(3);
    // The start-up's data loading opened the Lua state with every script function.
    ASSERT_NE(EventSystem::getLuaState(), nullptr);
    EventSystem::doString("clearOgreStatistics()");
    frames(3);
    EventSystem::doString("local s = getOgreStatistics() "
                          "return type(s.avgFPS) .. type(s.worstFPS) .. type(s.worstFrameTime) .. "
                          "type(s.triangleCount) .. type(s.batchCount)");
    EXPECT_EQ(EventSystem::getReturnValue(), "numbernumbernumbernumbernumber");

    std::ifstream file(PlatformHelper::getUserDirectoryName() + "/BenchLog.log");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const char* line : {"------------------------------", "avarage FPS:     ", "worst FPS:       ",
                             "worst FrameTime: ", "Triangles:       ", "Batches:         "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(ApplicationTest, StartingWithoutACharacterShowsTheWarningOnce)
{
    Document* document = s_app->getDocument();
    document->setSaveFile("");
    // With a savegame to choose, the button asks for the choice.
    const std::string other = Document::getSavePath("Someone.sav");
    std::ofstream(other) << "0";
    document->onButtonStartSinglePlayer();
    std::remove(other.c_str());
    EXPECT_EQ(document->getGameState(), GAME_STATE_NONE);
    frames(2);
    CEGUI::Window* warning = widgetregistry::get("WarningDialogWindow");
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(widgetregistry::get("WarningDialogLabel")->getText(), "Please select a character first!");
    EXPECT_TRUE(document->getGuiState().warning.empty());
    screenshot("warning.png");
    warning->setVisible(false);
    warning->setModalState(false);
    frames(1);
}

TEST_F(ApplicationTest, AClickRightAfterAMoveReachesTheButtonUnderTheMouse)
{
    CEGUI::Window* root = CEGUI::System::getSingleton().getDefaultGUIContext().getRootWindow();
    CEGUI::Window* button = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/Button", "ClickTestButton");
    root->addChild(button);
    button->setPosition(CEGUI::UVector2(CEGUI::UDim(0.4f, 0), CEGUI::UDim(0.4f, 0)));
    button->setSize(CEGUI::USize(CEGUI::UDim(0.2f, 0), CEGUI::UDim(0.1f, 0)));
    button->setAlwaysOnTop(true);
    int clicks = 0;
    button->subscribeEvent(CEGUI::PushButton::EventClicked,
                           [&clicks](const CEGUI::EventArgs&)
                           {
                               ++clicks;
                               return true;
                           });
    ASSERT_EQ(std::system("xdotool mousemove 20 20"), 0);
    frames(3);
    // The move and the click reach the game in the same frame.
    ASSERT_EQ(std::system("xdotool mousemove 640 460 click 1"), 0);
    frames(2);
    EXPECT_EQ(1, clicks);
    CEGUI::WindowManager::getSingleton().destroyWindow(button);
    frames(1);
}

TEST_F(ApplicationTest, AJoinThatTimesOutShowsTheNetworkErrorOverTheStartScreen)
{
    Document* document = s_app->getDocument();
    GuiState& gui = document->getGuiState();
    document->setServer(false);
    document->setSinglePlayer(false);
    document->setGameState(GAME_STATE_START);
    frames(2);
    ASSERT_NE(World::getWorld(), nullptr);
    ASSERT_EQ(document->getGameState(), GAME_STATE_CONNECT);
    // No host answers: the transport gives up on the connection.
    World::getWorld()->getNetwork()->setSlotStatus(NET_TIMEOUT, 0);
    frames(3);
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    CEGUI::Window* error = widgetregistry::get("ErrorDialogWindow");
    EXPECT_EQ(context.getRootWindow()->getName(), "MainMenu");
    EXPECT_EQ(error->getParent(), context.getRootWindow());
    EXPECT_TRUE(error->isEffectiveVisible());
    EXPECT_EQ(widgetregistry::get("ErrorDialogLabel")->getText(), "Network connection timed out");
    screenshot("join_timeout.png");

    // Its button, clicked as a player does, leaves the join.
    const CEGUI::Rectf area = widgetregistry::get("ErrorDialogConfirmButton")->getUnclippedOuterRect().get();
    const std::string at = std::to_string(static_cast<int>(area.getPosition().d_x + area.getWidth() / 2)) + " " +
                           std::to_string(static_cast<int>(area.getPosition().d_y + area.getHeight() / 2));
    ASSERT_EQ(std::system(("xdotool mousemove " + at + " click 1").c_str()), 0);
    for (int i = 0; i < 100 && World::getWorld() != nullptr; ++i)
        frames(1);
    EXPECT_EQ(World::getWorld(), nullptr);
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(gui.sheet, GuiState::MAIN_MENU);
    EXPECT_EQ(gui.shownWindows, SHOW_START_MENU);
    document->setSinglePlayer(true);
}
