#ifndef VELMORA_MAINWINDOW_H
#define VELMORA_MAINWINDOW_H

#include <OISKeyboard.h>
#include <OISMouse.h>

#include "geometry.h"
#include "keyrepeat.h"
#include "windowvisibility.h"

#include <bitset>
#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace Ogre
{
class Ray;
class RenderWindow;
} // namespace Ogre
namespace CEGUI
{
class EventArgs;
class Window;
} // namespace CEGUI
namespace OIS
{
class InputManager;
}
class ChatArea;
class GameOverlays;
class HeldKeyboard;
class PartyPortraits;
class Document;
class Scene;
class SceneSource;
class Window;
namespace VLUtil
{
class Clipboard;
}
namespace desktop
{
class PointerQuery;
}

/// The view: owns the input devices, the two GUI sheets and every game window,
/// and applies the Document's GUI state each frame.
class MainWindow : public OIS::MouseListener, public OIS::KeyListener
{
public:
    MainWindow(Ogre::RenderWindow* renderWindow, Document* document);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// Once per frame with the frame time in milliseconds.
    void update(float ms);
    /// The data has loaded: the loading bar goes and the start menu shows.
    void setReadyToStart(bool ready);
    bool isReadyToStart() const { return m_readyToStart; }
    /// The loading bar at this fraction (0 to 1).
    void setLoadingProgress(float progress);
    /// The render window changed its size.
    void setMouseArea(int width, int height);
    /// The window lost or took the keyboard focus: the releases of what is held now go to
    /// another window. The next update lets go of every key and button held, as their
    /// releases would, after the input that came before.
    void keyboardFocusChanged() { m_releaseHeldInput = true; }

    Window* getWindow(const std::string& key) const;
    /// The name of an OIS key code as the keyboard gives it.
    std::string getKeyName(int key) const;
    /// The 3D view of the local player's region; null when OGRE refused it.
    Scene* getScene() const { return m_scene.get(); }
    /// Picking and the texts over the game field; null when the game screen failed.
    GameOverlays* getOverlays() const { return m_overlays.get(); }

    bool mouseMoved(const OIS::MouseEvent& event) override;
    bool mousePressed(const OIS::MouseEvent& event, OIS::MouseButtonID id) override;
    bool mouseReleased(const OIS::MouseEvent& event, OIS::MouseButtonID id) override;
    bool keyPressed(const OIS::KeyEvent& event) override;
    bool keyReleased(const OIS::KeyEvent& event) override;

    /// The ground point under a screen point: pixels of the viewport, or
    /// fractions of its size when normalized. A ray that does not point down
    /// is taken as pointing slightly down, which gives a far point.
    Vector getGroundPosition(float x, float y, bool normalized) const;
    /// The world point where the ray meets the ground plane (OGRE's y = 0).
    static Vector cutGround(const Ogre::Ray& ray);
    /// A press on a party portrait: a click on that member.
    bool onPartyMemberClicked(const CEGUI::EventArgs& args);
    /// The operations of particular windows that showing them or a key press calls.
    WindowCalls& getWindowCalls() { return m_windowCalls; }

    /// The music track for the sheet: the title on the start menu, a random
    /// one of the local player's region in the game; empty for none.
    static std::string chooseMusicTrack(int sheet);

private:
    /// The portraits of the local player's party members.
    void updatePartyInfo();
    /// The object under the mouse, item labels, the region name and floating texts.
    void updateOverlays(float ms);
    /// Starts a track while none plays.
    void updateMusic();
    /// Plays the sounds the local player's region made this frame.
    void updateAmbientSound();

    bool initInputDevices();
    /// Every key and mouse button held is released, as by the player.
    void releaseHeldInput();
    void releaseMouseButtons();
    /// Held as OIS tells it, less the keys let go of since, whose releases OIS never saw.
    bool isKeyHeld(OIS::KeyCode key) const;
    /// The mouse, holding the pointer in the window or not; false when OIS refused it.
    bool createMouse(bool grabPointer);
    void destroyMouse();
    /// Holds the pointer while the window has the focus in full screen, and lets it go otherwise.
    void updatePointerGrab();
    /// Whether the pointer the mouse should hold is free: its grab was refused.
    bool pointerGrabMissed();
    bool setupMainMenu();
    bool setupGameScreen();
    void updateMainMenu();
    /// The sheet and the shown windows, each when its change flag is raised.
    void applyGuiState();
    /// The overlays and windows of the game screen while the local player is in a region.
    void updateGameScreen(int shownWindows);
    /// The local player's messages in the chat area; they age while it shows.
    void updateChatContent(int shownWindows);
    /// The plus buttons show while points wait to be spent and their window is closed.
    void updateUpgradeButtons(int shownWindows);
    /// The ground point under the mouse follows it while a button is held.
    void updateHeldGroundPosition();
    /// Places the image of the item on the cursor centred on the mouse.
    void placeCursorItemImage(int x, int y);
    void createUpgradeButtons();
    void createCharacterPreview();
    bool onCharInfoUpgradeClicked(const CEGUI::EventArgs& args);
    bool onSkillUpgradeClicked(const CEGUI::EventArgs& args);
    /// Keeps the window under its key and attaches its root to the sheet.
    void addWindow(const std::string& key, Window* window, CEGUI::Window* sheet, bool visible);

    Ogre::RenderWindow* m_renderWindow;
    Document* m_document;
    OIS::InputManager* m_inputManager = nullptr;
    /// The mouse's own input manager: OIS decides on the grab per manager.
    OIS::InputManager* m_mouseInput = nullptr;
    OIS::Mouse* m_mouse = nullptr;
    bool m_pointerGrabbed = false;
    /// Asks whether the pointer is held, without taking it; made when a grab is first wanted.
    std::unique_ptr<desktop::PointerQuery> m_pointerQuery;
    /// When the held pointer is asked about next.
    std::chrono::steady_clock::time_point m_pointerCheck;
    OIS::Keyboard* m_keyboard = nullptr;
    /// The keyboard as the game reads it, for the developer tools.
    std::unique_ptr<HeldKeyboard> m_heldKeyboard;
    bool m_releaseHeldInput = false;
    /// The keys let go of that OIS still holds down, until OIS reads them come up or down.
    std::bitset<256> m_releasedKeys;
    CEGUI::Window* m_mainMenuSheet = nullptr;
    CEGUI::Window* m_gameScreenSheet = nullptr;
    std::map<std::string, std::unique_ptr<Window>> m_windows;
    std::unique_ptr<SceneSource> m_sceneSource;
    std::unique_ptr<Scene> m_scene;
    bool m_readyToStart = false;
    std::unique_ptr<VLUtil::Clipboard> m_clipboard;
    std::unique_ptr<ChatArea> m_chatArea;
    std::unique_ptr<PartyPortraits> m_partyPortraits;
    std::unique_ptr<GameOverlays> m_overlays;
    KeyRepeat m_keyRepeat;
    WindowCalls m_windowCalls;
    WindowVisibility m_windowVisibility;
    std::chrono::steady_clock::time_point m_chatUpdate = std::chrono::steady_clock::now();
    /// The music track started last on this sheet.
    std::string m_musicTrack;
};

#endif
