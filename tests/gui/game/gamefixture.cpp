#include "gamefixture.h"
#include "screenshot.h"

#include "application.h"
#include "creature.h"
#include "dialogue.h"
#include "document.h"
#include "gamedata.h"
#include "gettext.h"
#include "mainwindow.h"
#include "objectfactory.h"
#include "platformhelper.h"
#include "region.h"
#include "scene.h"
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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>

namespace
{
Application* s_app = nullptr;

/// The Application lives from before the first test to after the last.
class GameEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(GameTest::startApplication()); }
    void TearDown() override { GameTest::stopApplication(); }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new GameEnvironment);

float millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

bool GameTest::startApplication()
{
    if (s_app != nullptr)
        return !s_app->isShutdown();
    if (chdir(PlatformHelper::getExecutableDirectory().c_str()) != 0 || PHYSFS_init(nullptr) == 0)
        return false;
    s_app = new Application();
    if (s_app->isShutdown())
        return false;
    // A character of an earlier run would make the name taken.
    const std::string save = Document::getSavePath(std::string(CHARACTER) + ".sav");
    std::remove(save.c_str());
    std::remove(Scene::getPortraitPath(save).c_str());
    mkdir(screenshotFolder().c_str(), 0755);
    return true;
}

void GameTest::stopApplication()
{
    if (s_app == nullptr)
        return;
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
    if (!isInGame())
    {
        ASSERT_TRUE(startGame());
    }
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
    return World::getWorld() != nullptr ? World::getWorld()->getLocalPlayer() : nullptr;
}

Region* GameTest::region()
{
    WorldObject* local = player();
    return local != nullptr ? local->getRegion() : nullptr;
}

void GameTest::frames(int n)
{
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
    return std::min(millisecondsSince(start), 100.0f);
}
} // namespace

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

bool GameTest::framesUntil(const std::function<bool()>& condition, int ms)
{
    float passed = 0.0f;
    while (!condition())
    {
        bool running = true;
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
    return document()->getGameState() == GAME_STATE_RUNNING && local != nullptr && local->getRegion() != nullptr &&
           view != nullptr && view->getRegionId() == local->getRegionId();
}

bool GameTest::startGame()
{
    Document* doc = document();
    if (doc->getPlayer() == nullptr || doc->getSaveFile().empty())
    {
        // The start menu's "new character" button, the class and its first look chosen, the name typed.
        doc->onButtonCreateNewChar();
        std::list<PlayerLook> looks;
        ObjectFactory::getPlayerLooks(PLAYER_CLASS, looks);
        if (looks.empty())
            return false;
        doc->createNewPlayer(PLAYER_CLASS, looks.front());
        if (!doc->createNewCharacter(CHARACTER))
            return false;
        frames(2);
    }
    doc->onButtonStartSinglePlayer();
    if (framesUntil(isInGame))
        return true;
    WorldObject* local = player();
    std::printf("no game: state %i, local player %i in region %i (state %i), scene of region %i\n", doc->getGameState(),
                local != nullptr ? local->getId() : 0, local != nullptr ? local->getRegionId() : -1,
                local != nullptr ? local->getState() : -1, scene() != nullptr ? scene()->getRegionId() : -2);
    return false;
}

bool GameTest::endGame()
{
    Document* doc = document();
    const int state = doc->getGameState();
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
    return framesUntil([doc] { return World::getWorld() == nullptr && doc->getGameState() == GAME_STATE_NONE; });
}

bool GameTest::restartGame()
{
    return endGame() && startGame();
}

std::string GameTest::saveFile()
{
    return document()->getSaveFile();
}

Creature* GameTest::creatureNamed(const std::string& refName)
{
    if (region() == nullptr)
        return nullptr;
    for (const auto& [id, object] : region()->getAllObjects())
    {
        auto* creature = dynamic_cast<Creature*>(object);
        if (creature != nullptr && creature->getRefName() == refName)
            return creature;
    }
    return nullptr;
}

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
    EXPECT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

void GameTest::show(int shownWindows)
{
    GuiState& gui = document()->getGuiState();
    gui.shownWindows = shownWindows;
    gui.changeFlags |= GUI_CHANGE_SHOWN_WINDOWS;
    frames(2);
}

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
    return {static_cast<int>(area.left() + area.getWidth() / 2), static_cast<int>(area.top() + area.getHeight() / 2)};
}

std::pair<int, int> GameTest::centreOf(const std::string& widget)
{
    return centreOf(widgetregistry::get(widget));
}

std::pair<int, int> GameTest::pixelOf(const Vector& point)
{
    Ogre::Vector2 at = scene()->getProjection(point.m_x, point.m_y, 0.0f);
    const Ogre::Viewport* viewport = scene()->getViewport();
    return {static_cast<int>(at.x * static_cast<float>(viewport->getActualWidth())),
            static_cast<int>(at.y * static_cast<float>(viewport->getActualHeight()))};
}

void GameTest::clickAt(int x, int y, int button)
{
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    frames(3);
    xdotool("click " + std::to_string(button));
    frames(2);
}
