#ifndef VELMORA_GAMEFIXTURE_H
#define VELMORA_GAMEFIXTURE_H

#include "player.h"

#include <CEGUI/ForwardRefs.h>
#include <CEGUI/Rect.h>
#include <OgreImage.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry.h"

class Application;
class ChildProcess;
class Creature;
class Document;
class MainWindow;
class Region;
class Scene;
class World;
class WorldObject;

/// A single-player game of the game's own data in the whole client. The Application
/// starts once per process, as OGRE allows, from the test's folder with its own share
/// and user folder. Every test begins in a running game: a character of the class
/// PLAYER_CLASS named CHARACTER, created through the Document as the start menu does,
/// stands in the start region, with no command left of an earlier test, and the scene of
/// that region is built. A test that ends the game leaves it ended; the next test starts it
/// again from its savegame.
class GameTest : public ::testing::Test
{
public:
    static constexpr const char* CHARACTER = "GameTester";
    static constexpr const char* PLAYER_CLASS = "warrior";
    /// Longest wait for a game to start or end, in milliseconds.
    static constexpr int START_LIMIT = 20000;

    /// Starts the Application and removes the character of an earlier run; false when it failed.
    static bool startApplication();
    /// Ends a running game and deletes the Application.
    static void stopApplication();

protected:
    void SetUp() override;

    static Application* app();
    static Document* document();
    static MainWindow* mainWindow();
    /// The 3D view; null when OGRE refused it.
    static Scene* scene();
    /// Null while no game runs.
    static World* world();
    /// The World's local player; null while no game runs.
    static Player* player();
    /// The local player's region; null while it has none.
    static Region* region();

    /// Runs n frames of the program's loop.
    static void frames(int n);
    /// Runs frames until about this much game time has passed (a frame counts its wall-clock
    /// time, at most 100 ms, as the game does); the game time in milliseconds.
    static float framesFor(int ms);
    /// Runs frames until the condition holds, at most for the game time given (counted as
    /// framesFor counts it); whether it holds.
    static bool framesUntil(const std::function<bool()>& condition, int ms = START_LIMIT);
    /// Saves the screen's picture as screenshots/<name>.png in the test's folder and reads it back.
    static Ogre::Image screenshot(const std::string& name);
    /// The folder screenshots go to, with a final "/".
    static std::string screenshotFolder();
    /// Mean colour difference of two pictures in the rectangle (pixels), every second pixel.
    static float pictureDifference(const Ogre::Image& a, const Ogre::Image& b, const CEGUI::Rectf& area);

    /// The local player stands in its region and the scene of that region is built.
    static bool isInGame();
    /// Makes a character of the class and the name through the Document, as the start menu's character
    /// creation does with the class's first look chosen (its last with lastLook); whether it was made.
    static bool createCharacter(const char* playerClass, const std::string& name, bool lastLook = false);
    /// Starts a single-player game with the character (created when the Document has
    /// none) and runs frames until isInGame; whether it got there.
    static bool startGame();
    /// Hosts a game with the character on the UDP port (the stored port stays as it was) and runs
    /// frames until isInGame; whether it got there. No game may run.
    static bool hostGame(int port);
    /// Ends the game as the save-and-exit question does and runs frames until the start
    /// menu is back and the World is gone; whether it got there.
    static bool endGame();
    /// endGame, then startGame.
    static bool restartGame();
    /// endGame, and the character's savegame gone: the next test creates him anew, as the first
    /// test does. For a test that changed what stays with him (a quest taken).
    static bool forgetCharacter();
    /// The savegame of the character; empty before it was created.
    static std::string saveFile();
    /// The creature of the local player's region with that reference name ("trader"); null when none.
    static Creature* creatureNamed(const std::string& refName);
    /// The index of the answer leading to the topic, once the local player may answer the question of
    /// his dialogue; -1 when no such question came within 10 seconds.
    static int answerTo(const std::string& topic);

public:
    // Driving the program as the player does, through the X server.
    /// Runs xdotool with the arguments and expects it to succeed.
    static void xdotool(const std::string& arguments);
    /// Starts another client whose 50 x 50 window lies over the top left corner of the game's (its
    /// output in the screenshot folder's file of that name) and gives that window the keyboard focus
    /// once it is shown: X refuses the focus to a window that is not.
    static std::unique_ptr<ChildProcess> focusElsewhere(const std::string& output);
    /// Ends the client that focusElsewhere started and waits until its window is gone from the
    /// server, which then gives the focus back to the window under the pointer.
    static void focusBack(std::unique_ptr<ChildProcess>& other);
    /// Shows exactly these windows (ShownWindows bits) and runs two frames.
    static void show(int shownWindows);
    /// Runs the body with the language chosen (a frame after the change), then brings the
    /// program's language back as it was, a frame after that too.
    static void withLanguage(const char* language, const std::function<void()>& body);
    /// The pixel at the centre of the widget.
    static std::pair<int, int> centreOf(const CEGUI::Window* widget);
    static std::pair<int, int> centreOf(const std::string& widget);
    /// The pixel of the render window where the ground point shows.
    static std::pair<int, int> pixelOf(const Vector& point);
    /// Moves the mouse there and clicks the button (1 left, 3 right), with frames between.
    static void clickAt(int x, int y, int button = 1);
    /// Clicks the tab of the shown options window ("OptionsMisc") with the mouse.
    static void showOptionsTab(const char* tab);
    /// Opens the combo box's drop list and clicks the row, with the mouse.
    static void chooseRow(const char* combobox, size_t row);
    /// Moves the mouse onto the widget and waits until tooltips that do not fade show;
    /// expects them side by side beside the pointer, inside the screen, each with room
    /// for its whole text. Their texts from left to right; empty when none came.
    static std::vector<std::string> tooltipsOver(const std::string& widget);

private:
    /// Deletes the character's savegame and portrait.
    static void removeCharacter();
};

#endif
