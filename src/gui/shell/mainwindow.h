#ifndef VELMORA_MAINWINDOW_H
#define VELMORA_MAINWINDOW_H

#include <OISKeyboard.h>
#include <OISMouse.h>

#include "keyrepeat.h"

#include <map>
#include <memory>
#include <string>

namespace Ogre
{
class RenderWindow;
}
namespace CEGUI
{
class Window;
}
namespace OIS
{
class InputManager;
}
class ChatArea;
class GameOverlays;
class PartyPortraits;
class Document;
class Scene;
class SceneSource;
class Window;
namespace VLUtil
{
class Clipboard;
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

    Window* getWindow(const std::string& key) const;
    /// The 3D view of the local player's region; null when OGRE refused it.
    Scene* getScene() const { return m_scene.get(); }
    /// Picking and the texts over the game field; null when the game screen failed.
    GameOverlays* getOverlays() const { return m_overlays.get(); }

    bool mouseMoved(const OIS::MouseEvent& event) override;
    bool mousePressed(const OIS::MouseEvent& event, OIS::MouseButtonID id) override;
    bool mouseReleased(const OIS::MouseEvent& event, OIS::MouseButtonID id) override;
    bool keyPressed(const OIS::KeyEvent& event) override;
    bool keyReleased(const OIS::KeyEvent& event) override;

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
    bool setupMainMenu();
    bool setupGameScreen();
    void updateMainMenu();
    void applyShownWindows();
    /// Keeps the window under its key and attaches its root to the sheet.
    void addWindow(const std::string& key, Window* window, CEGUI::Window* sheet, bool visible);

    Ogre::RenderWindow* m_renderWindow;
    Document* m_document;
    OIS::InputManager* m_inputManager = nullptr;
    OIS::Mouse* m_mouse = nullptr;
    OIS::Keyboard* m_keyboard = nullptr;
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
};

#endif
