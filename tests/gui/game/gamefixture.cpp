/*
 * Drives the game application for googletest GUI tests. One Application lives in a file-scope
 * pointer. A global test environment builds it before the first test and deletes it after the
 * last. Each test's SetUp makes sure a single-player game runs and that the hero stands idle.
 * Helpers advance frames by count, by counted game time or until a condition holds. Others create
 * or remove the test character, start, host and end games, move and click the pointer through the
 * xdotool command, check tooltip placement and compare pictures. Every helper that reaches the
 * Document, Scene or World needs startApplication to have succeeded first.
 */
#include "gamefixture.h"
#include "childprocess.h"
#include "screenshot.h"

#include "application.h"
#include "creature.h"
#include "dialogue.h"
#include "document.h"
#include "gamedata.h"
#include "gettext.h"
#include "mainwindow.h"
#include "objectfactory.h"
#include "options.h"
#include "platformhelper.h"
#include "region.h"
#include "scene.h"
#include "tooltip.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"
#include "world.h"
#include "worldobject.h"

#include <CEGUI/CEGUI.h>
#include <Ogre.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>

namespace
{
// The single Application shared by all tests: null before startApplication and again after
// stopApplication.
Application* s_app = nullptr;

/// The Application lives from before the first test to after the last.
class GameEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(GameTest::startApplication()); }
    void TearDown() override { GameTest::stopApplication(); }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new GameEnvironment);

// Fractional milliseconds, so for example 1500 microseconds gives 1.5 rather than 1.
float millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// A second call builds nothing and only reports whether the existing Application is still running.
bool GameTest::startApplication()
{
    if (s_app != nullptr)
        return !s_app->isShutdown();
    // Both steps run before the Application is built; if either fails, s_app stays null and a
    // later call tries again.
    if (chdir(PlatformHelper::getExecutableDirectory().c_str()) != 0 || PHYSFS_init(nullptr) == 0)
        return false;
    s_app = new Application();
    // A constructor that failed shows only through isShutdown; s_app stays set, so later calls
    // return false instead of building another Application.
    if (s_app->isShutdown())
        return false;
    // A character of an earlier run would make the name taken.
    removeCharacter();
    // The result is ignored, so a folder left by an earlier run is fine.
    mkdir(screenshotFolder().c_str(), 0755);
    return true;
}

void GameTest::removeCharacter()
{
    // The portrait path is derived from the save path, so both files of the test character go;
    // std::remove failing on a missing file is harmless here.
    const std::string save = Document::getSavePath(std::string(CHARACTER) + ".sav");
    std::remove(save.c_str());
    std::remove(Scene::getPortraitPath(save).c_str());
}

void GameTest::stopApplication()
{
    if (s_app == nullptr)
        return;
    // endGame runs frames, so it is tried only while the application still runs and a World
    // exists.
    if (World::getWorld() != nullptr && !s_app->isShutdown())
        endGame();
    // Whatever did not end in time goes before the program's systems do.
    World::deleteWorld();
    delete s_app;
    s_app = nullptr;
}

void GameTest::SetUp()
{
    ASSERT_NE(s_app, nullptr);
    ASSERT_FALSE(s_app->isShutdown());
    // A game left running by an earlier test is reused rather than restarted.
    if (!isInGame())
    {
        ASSERT_TRUE(startGame());
    }
    // The hero stands, as a game just started shows him: a command an earlier test gave him
    // ends with the step under way.
    auto* hero = static_cast<Creature*>(player());
    hero->finishCommand(false, true);
    hero->getNextCommand().clear();
    // Allows up to 5 s of counted frame time for the step under way to end.
    ASSERT_TRUE(framesUntil([hero] { return hero->getAction().m_type == "noaction"; }, 5000))
        << "the hero goes on with " << hero->getAction().m_type;
}

Application* GameTest::app()
{
    return s_app;
}

Document* GameTest::document()
{
    return s_app->getDocument();
}

MainWindow* GameTest::mainWindow()
{
    return s_app->getMainWindow();
}

Scene* GameTest::scene()
{
    return s_app->getMainWindow()->getScene();
}

World* GameTest::world()
{
    return World::getWorld();
}

Player* GameTest::player()
{
    // Null between games, when there is no World.
    return World::getWorld() != nullptr ? World::getWorld()->getLocalPlayer() : nullptr;
}

Region* GameTest::region()
{
    WorldObject* local = player();
    // Also null while the local player has no region.
    return local != nullptr ? local->getRegion() : nullptr;
}

void GameTest::frames(int n)
{
    // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for
    // a fatal failure.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(s_app->runFrame());
}

namespace
{
/// Runs one frame and returns the game time it gave the World: its wall-clock time, at most
/// the 100 ms a frame can count, so that a loaded machine stretches a wait instead of cutting it short.
float gameFrame(Application& app, bool& running)
{
    const auto start = std::chrono::steady_clock::now();
    running = app.runFrame();
    // For example, a 30 ms frame counts 30, while a 250 ms frame counts only 100.
    return std::min(millisecondsSince(start), 100.0f);
}
} // namespace

// Returns the counted total, which can pass ms by up to one frame: ms 300 with 40 ms frames runs 8
// frames and returns 320. A stopped application is reported but does not end the loop early.
float GameTest::framesFor(int ms)
{
    float passed = 0.0f;
    while (passed < static_cast<float>(ms))
    {
        bool running = false;
        passed += gameFrame(*s_app, running);
        EXPECT_TRUE(running);
    }
    return passed;
}

// The condition is checked before each frame, so one that already holds runs no frame. After a
// timeout or a stop, the result is one last check of the condition.
bool GameTest::framesUntil(const std::function<bool()>& condition, int ms)
{
    float passed = 0.0f;
    while (!condition())
    {
        bool running = true;
        // The time check comes before the frame, so ms 0 still runs one frame when the condition
        // is false.
        if (passed > static_cast<float>(ms))
            return condition();
        passed += gameFrame(*s_app, running);
        if (!running)
            return condition();
    }
    return true;
}

std::string GameTest::screenshotFolder()
{
    return PlatformHelper::getExecutableDirectory() + "screenshots/";
}

Ogre::Image GameTest::screenshot(const std::string& name)
{
    return takeScreenshot(screenshotFolder() + name + ".png");
}

bool GameTest::isInGame()
{
    WorldObject* local = player();
    Scene* view = scene();
    // A game counts as started only once the scene shows the local player's region, not merely
    // once the state is running.
    return document()->getGameState() == GAME_STATE_RUNNING && local != nullptr && local->getRegion() != nullptr &&
           view != nullptr && view->getRegionId() == local->getRegionId();
}

// The new-character button is pressed even when the class has no looks; in that case no player is
// made and the result is false.
bool GameTest::createCharacter(const char* playerClass, const std::string& name, bool lastLook)
{
    // The start menu's "new character" button, the class and a look chosen, the name typed.
    Document* doc = document();
    doc->onButtonCreateNewChar();
    std::list<PlayerLook> looks;
    ObjectFactory::getPlayerLooks(playerClass, looks);
    if (looks.empty())
        return false;
    doc->createNewPlayer(playerClass, lastLook ? looks.back() : looks.front());
    return doc->createNewCharacter(name);
}

bool GameTest::startGame()
{
    Document* doc = document();
    // A character is created only when the document has no player or no save file, so a saved
    // character is reused.
    if (doc->getPlayer() == nullptr || doc->getSaveFile().empty())
    {
        if (!createCharacter(PLAYER_CLASS, CHARACTER))
            return false;
        frames(2);
    }
    doc->onButtonStartSinglePlayer();
    if (framesUntil(isInGame))
        return true;
    WorldObject* local = player();
    // The fallback values 0, -1 and -2 mark a missing local player or scene, apart from real ids.
    std::printf("no game: state %i, local player %i in region %i (state %i), scene of region %i\n", doc->getGameState(),
                local != nullptr ? local->getId() : 0, local != nullptr ? local->getRegionId() : -1,
                local != nullptr ? local->getState() : -1, scene() != nullptr ? scene()->getRegionId() : -2);
    return false;
}

bool GameTest::hostGame(int port)
{
    Options& options = Options::getInstance();
    const int oldPort = options.getPort();
    // The port is changed only for starting the host game and is restored whether hosting succeeds
    // or not.
    options.setPort(port);
    document()->onButtonStartHostGame();
    const bool hosting = framesUntil(isInGame);
    options.setPort(oldPort);
    return hosting;
}

bool GameTest::endGame()
{
    Document* doc = document();
    const int state = doc->getGameState();
    // A running or connecting game leaves through both steps of the save-and-exit dialog.
    if (state == GAME_STATE_RUNNING || state == GAME_STATE_CONNECT)
    {
        doc->onButtonSaveExitClicked();
        doc->onButtonSaveExitConfirm();
    }
    else if (World::getWorld() != nullptr && state == GAME_STATE_NONE)
    {
        // A game that failed keeps its World until it is ended.
        doc->setGameState(GAME_STATE_END);
    }
    // Success means the World is gone and the state is back to none.
    return framesUntil([doc] { return World::getWorld() == nullptr && doc->getGameState() == GAME_STATE_NONE; });
}

bool GameTest::restartGame()
{
    // startGame runs only if endGame succeeded.
    return endGame() && startGame();
}

bool GameTest::forgetCharacter()
{
    // The character files are removed even when the game did not end. The cleared save file makes
    // the next startGame create a new character.
    const bool ended = endGame();
    removeCharacter();
    document()->setSaveFile("");
    return ended;
}

std::string GameTest::saveFile()
{
    return document()->getSaveFile();
}

Creature* GameTest::creatureNamed(const std::string& refName)
{
    if (region() == nullptr)
        return nullptr;
    // Linear search of the current region, returning the first creature whose ref name matches.
    for (const auto& [id, object] : region()->getAllObjects())
    {
        auto* creature = dynamic_cast<Creature*>(object);
        if (creature != nullptr && creature->getRefName() == refName)
            return creature;
    }
    return nullptr;
}

// Waits up to 10 s for a question the hero may answer. Returns the index of the last answer whose
// text equals topic, counted in the order of m_answers, or -1 if none showed.
int GameTest::answerTo(const std::string& topic)
{
    int found = -1;
    framesUntil(
        [&]
        {
            auto* hero = dynamic_cast<Creature*>(player());
            const Dialogue* dialogue = hero != nullptr ? hero->getDialogue() : nullptr;
            if (dialogue == nullptr || dialogue->getQuestion() == nullptr || !dialogue->playerCanAnswer(hero->getId()))
                return false;
            int index = 0;
            for (const auto& answer : dialogue->getQuestion()->m_answers)
            {
                if (answer.second == topic)
                    found = index;
                ++index;
            }
            return found >= 0;
        },
        10000);
    return found;
}

void GameTest::xdotool(const std::string& arguments)
{
    // A nonzero exit status fails the test without stopping it and prints the arguments.
    EXPECT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// Starts xlogo as another X client, 50 by 50 at the top-left corner, with its output in a file in
// the screenshot folder. Waits up to 60 s for it to show and take the focus. The caller keeps the
// returned process and hands it to focusBack.
std::unique_ptr<ChildProcess> GameTest::focusElsewhere(const std::string& output)
{
    const std::string path = screenshotFolder() + output;
    auto other = std::make_unique<ChildProcess>("xlogo", std::vector<std::string>{"-geometry", "50x50+0+0"},
                                                std::vector<std::string>{}, path);
    // Shown (viewable) is mapped, in a shown frame where a window manager reparents it.
    EXPECT_EQ(std::system("timeout 60 xdotool search --sync --onlyvisible --class '^xlogo$' windowfocus --sync"), 0)
        << "another client's window did not show or take the focus in 60 s; its output is in " << path;
    return other;
}

void GameTest::focusBack(std::unique_ptr<ChildProcess>& other)
{
    // Releasing the process is followed by polling every 0.1 s, up to 60 s, until no visible xlogo
    // window remains.
    other.reset();
    // The server takes the window away once it has read that its client has gone.
    EXPECT_EQ(std::system("timeout 60 sh -c \"while xdotool search --onlyvisible --class '^xlogo$' >/dev/null; "
                          "do sleep 0.1; done\""),
              0)
        << "another client's window stayed 60 s after its client ended";
}

void GameTest::show(int shownWindows)
{
    // shownWindows replaces the whole set of shown windows. The change flag makes the GUI apply
    // it, and two frames let that happen.
    GuiState& gui = document()->getGuiState();
    gui.shownWindows = shownWindows;
    gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    frames(2);
}

// LANGUAGE is read before the switch and put back afterwards, unset if it was unset.
void GameTest::withLanguage(const char* language, const std::function<void()>& body)
{
    const std::string locale = Gettext::getLocale();
    const char* variable = std::getenv("LANGUAGE");
    const std::string oldVariable = variable == nullptr ? "" : variable;
    Gettext::setLocale(language);
    frames(1);
    body();
    // The program started without a language of its own: English, then none chosen.
    Gettext::setLocale(locale.empty() ? "en" : locale.c_str());
    frames(1);
    if (locale.empty())
    {
        // Only when no locale was chosen before the test: after switching back to English, cleanup
        // drops the chosen language again.
        Gettext::cleanup();
        if (variable == nullptr)
            unsetenv("LANGUAGE");
        else
            setenv("LANGUAGE", oldVariable.c_str(), 1);
    }
}

std::pair<int, int> GameTest::centreOf(const CEGUI::Window* widget)
{
    const CEGUI::Rectf area = widget->getUnclippedOuterRect().get();
    // Pixel centre truncated toward zero: left 10 and width 25 give 22.5, so 22.
    return {static_cast<int>(area.left() + area.getWidth() / 2), static_cast<int>(area.top() + area.getHeight() / 2)};
}

std::pair<int, int> GameTest::centreOf(const std::string& widget)
{
    return centreOf(widgetregistry::get(widget));
}

std::pair<int, int> GameTest::pixelOf(const Vector& point)
{
    // The projection is a fraction of the viewport at height 0, scaled to its actual pixels; for
    // example, 0.5 on a 1024-wide viewport gives 512.
    Ogre::Vector2 at = scene()->getProjection(point.m_x, point.m_y, 0.0f);
    const Ogre::Viewport* viewport = scene()->getViewport();
    return {static_cast<int>(at.x * static_cast<float>(viewport->getActualWidth())),
            static_cast<int>(at.y * static_cast<float>(viewport->getActualHeight()))};
}

float GameTest::pictureDifference(const Ogre::Image& a, const Ogre::Image& b, const CEGUI::Rectf& area)
{
    float sum = 0;
    int count = 0;
    // Samples every second pixel in both directions within area, clipped to a's size; b must be at
    // least that large.
    for (size_t y = size_t(area.top()); y < size_t(area.bottom()) && y < a.getHeight(); y += 2)
    {
        for (size_t x = size_t(area.left()); x < size_t(area.right()) && x < a.getWidth(); x += 2)
        {
            const Ogre::ColourValue p = a.getColourAt(x, y, 0);
            const Ogre::ColourValue q = b.getColourAt(x, y, 0);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            ++count;
        }
    }
    // Mean summed absolute RGB difference per sample, from 0 to 3 for colour channels in 0 to 1;
    // an empty area gives 0.
    return count == 0 ? 0.0f : sum / float(count);
}

std::vector<std::string> GameTest::tooltipsOver(const std::string& widget)
{
    TooltipManager* manager = TooltipManager::getSingletonPtr();
    // Lists the GameScreen children with a live tooltip, neither fading out nor finished, sorted
    // by left edge.
    auto shown = [manager]
    {
        std::vector<CEGUI::Window*> widgets;
        CEGUI::Window* sheet = widgetregistry::get("GameScreen");
        for (size_t i = 0; i < sheet->getChildCount(); ++i)
        {
            CEGUI::Window* child = sheet->getChildAtIdx(i);
            const Tooltip* tooltip = manager->getTooltip(child->getName().c_str());
            if (tooltip != nullptr && !tooltip->isFadingOut() && !tooltip->isFinished())
                widgets.push_back(child);
        }
        std::sort(widgets.begin(), widgets.end(),
                  [](const CEGUI::Window* a, const CEGUI::Window* b)
                  { return a->getUnclippedOuterRect().get().left() < b->getUnclippedOuterRect().get().left(); });
        return widgets;
    };
    // From elsewhere, so that entering the widget asks for its tooltips again.
    xdotool("mousemove 2 2");
    frames(3);
    auto [x, y] = centreOf(widget);
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    std::vector<std::string> texts;
    if (manager == nullptr || !framesUntil([&] { return !shown().empty(); }, 3000))
        return texts;
    // Tooltip placement and text are checked only after a further 300 ms of frames.
    framesFor(300);
    const CEGUI::Vector2f pointer = CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().getPosition();
    const CEGUI::Sizef display = CEGUI::System::getSingleton().getRenderer()->getDisplaySize();
    // The rectangle starts inverted, left at the display width and right at 0, so the first min
    // and max take the first tooltip's edges.
    CEGUI::Rectf group(display.d_width, display.d_height, 0, 0);
    for (CEGUI::Window* tooltip : shown())
    {
        const CEGUI::Rectf area = tooltip->getUnclippedOuterRect().get();
        group = CEGUI::Rectf(std::min(group.left(), area.left()), std::min(group.top(), area.top()),
                             std::max(group.right(), area.right()), std::max(group.bottom(), area.bottom()));
        // What the GUI draws of the text fits the look's text area (8 and 6 pixels in).
        const CEGUI::RenderedString& text = tooltip->getRenderedString();
        // 12 and 16 are twice the 6 and 8 pixel insets.
        EXPECT_LE(text.getVerticalExtent(tooltip), area.getHeight() - 12) << tooltip->getText();
        EXPECT_LE(text.getHorizontalExtent(tooltip), area.getWidth() - 16) << tooltip->getText();
        texts.push_back(tooltip->getText().c_str());
    }
    EXPECT_GE(group.left(), 0);
    EXPECT_GE(group.top(), 0);
    EXPECT_LE(group.right(), display.d_width);
    EXPECT_LE(group.bottom(), display.d_height);
    EXPECT_FALSE(group.isPointInRect(pointer)) << "over the pointer";
    // Beside the pointer: its corner nearest to the pointer lies within the arrow's size.
    const float dx = std::max({group.left() - pointer.d_x, pointer.d_x - group.right(), 0.0f});
    const float dy = std::max({group.top() - pointer.d_y, pointer.d_y - group.bottom(), 0.0f});
    EXPECT_LE(dx, TooltipManager::POINTER_CLEARANCE + 1) << "pointer " << pointer.d_x << " " << pointer.d_y;
    EXPECT_LE(dy, TooltipManager::POINTER_CLEARANCE + 1) << "pointer " << pointer.d_x << " " << pointer.d_y;
    return texts;
}

void GameTest::clickAt(int x, int y, int button)
{
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    // Three frames after the move let the GUI see the pointer over its target before the click.
    frames(3);
    xdotool("click " + std::to_string(button));
    frames(2);
}

void GameTest::showOptionsTab(const char* tab)
{
    // Tab buttons take CEGUI's automatic name, "__auto_btn" plus the tab's name, inside the tab
    // button pane.
    const CEGUI::String button = CEGUI::TabControl::TabButtonPaneName + "/__auto_btn" + tab;
    auto [x, y] = centreOf(widgetregistry::get("OptionsWindowTab")->getChild(button));
    clickAt(x, y);
}

void GameTest::chooseRow(const char* combobox, size_t row)
{
    auto* combo = static_cast<CEGUI::Combobox*>(widgetregistry::get(combobox));
    auto [x, y] = centreOf(combo->getPushButton());
    clickAt(x, y);
    CEGUI::ComboDropList* list = combo->getDropList();
    ASSERT_TRUE(list->isEffectiveVisible());
    const CEGUI::Rectf outer = list->getUnclippedOuterRect().get();
    const CEGUI::Rectf rows = list->getListRenderArea();
    const float height = combo->getListboxItemFromIndex(row)->getPixelSize().d_height;
    // The click goes 20 pixels in from the left and at the middle of the row: row 2 with 18-pixel
    // rows lands 45 pixels below the top of the rows.
    clickAt(static_cast<int>(outer.left() + rows.left() + 20),
            static_cast<int>(outer.top() + rows.top() + (static_cast<float>(row) + 0.5f) * height));
}
