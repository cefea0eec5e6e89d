#ifndef VELMORA_APPLICATION_H
#define VELMORA_APPLICATION_H

#include "framestats.h"

#include <OgrePrerequisites.h>

#include <Bites/OgreWindowEventUtilities.h>

#include <memory>
#include <string>

namespace CEGUI
{
class System;
}
namespace desktop
{
class CloseRequestAtom;
}
class ContentEditor;
class DebugPanel;
class Document;
class InstanceLock;
class MainWindow;
class ResourceLoader;
class ResourceBackend;
class StateProbe;
class TooltipManager;

/// The program skeleton: starts OGRE, CEGUI, the Document and the view, loads
/// the game data and runs the frame loop.
class Application : public OgreBites::WindowEventListener
{
public:
    /// Runs the whole start-up; isShutdown tells whether it failed.
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The frame loop: until the game state is 9.
    void run();
    /// One frame of the loop; false when the loop must end.
    bool runFrame();
    /// Carries out a pending data reload.
    virtual void update();

    bool loadResources(int bits);
    void cleanupResources(int bits);
    /// The loading-screen pulse: draws at most one frame per 20 ms during the start-up.
    void updateStartScreen(float progress);

    bool windowClosing(Ogre::RenderWindow* window) override;
    void windowResized(Ogre::RenderWindow* window) override;
    /// The window took or lost the keyboard focus (a window manager's grab of the keyboard too).
    void windowFocusChange(Ogre::RenderWindow* window) override;

    /// The X connection is gone and the program ends right after, without its own end: saves the game
    /// in play and closes the World's network (the game logic needs no display), with one log line
    /// that says what was saved, now or since the request to end.
    void displayLost();
    bool isShutdown() const { return m_shutdown; }
    Document* getDocument() const { return m_document.get(); }
    MainWindow* getMainWindow() const { return m_mainWindow.get(); }
    /// The user folder's absolute path, without a final "/".
    static std::string getUserPath();

private:
    bool init();
    /// Mounts the program folder, makes the user folder with its save folder and configuration
    /// files, takes its lock and starts the logs; false, with one line, when a folder cannot be used.
    bool prepareUserFolder();
    /// The plugins that the OGRE plugin file names.
    void loadPlugins(const std::string& file);
    bool configureOgre();
    /// The window and the scene manager; the close request's atom checks the window's.
    bool initOgre(const desktop::CloseRequestAtom& closeRequestAtom);
    bool setupResources();
    bool initGettext();
    bool initCEGUI();
    bool createDocument();
    bool createView();
    bool initSound();
    void setupShadows();
    ResourceLoader& resourceLoader();
    void injectTimePulse(float seconds);
    /// Whether the window is active: shown and, while it is set to go inactive when it loses the
    /// keyboard focus, holding that focus.
    bool windowActive();
    /// Whether the window holds the keyboard focus, asked of the X server; a change lets the
    /// view go of the keys and buttons it holds.
    bool askKeyboardFocus();
    /// OGRE renders a frame when the window is shown.
    void renderIfShown(bool shown);
    /// The game has not ended within CLOSE_LIMIT_MS of the close request (the window's or a signal's):
    /// it quits without the rest of its end, its peers told that it left.
    bool closeOverdue();
    /// The window messages, with the close request and the signals that ask the program to end.
    void pumpMessages();
    /// The signals that ask the program to end (quitsignals): the first is a close request, another
    /// one, or one while the program ends, quits at once.
    void takeQuitSignals();
    /// Ends the frame loop without the rest of the game's end: the savegame of a hero still in the game
    /// is written, then the World's network is closed, so the peers are told.
    void quitNow();
    /// The "Video Mode" of the render system; width and height read from it.
    std::string retrieveRenderSystemWindowSize(int& width, int& height);

    /// Milliseconds since the last call.
    float step();
    /// The switches tests set in the environment: the state file, a fixed world seed and a longer
    /// shortest frame.
    void startTestHooks();
    void updateTestHooks();

    Ogre::LogManager* m_logManager = nullptr;
    Ogre::Root* m_root = nullptr;
    CEGUI::System* m_guiSystem = nullptr;
    Ogre::RenderWindow* m_renderWindow = nullptr;
    Ogre::SceneManager* m_sceneManager = nullptr;
    bool m_shutdown = false;
    std::unique_ptr<InstanceLock> m_instanceLock;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<DebugPanel> m_debugPanel;
    std::unique_ptr<ContentEditor> m_contentEditor;
    std::unique_ptr<TooltipManager> m_tooltipManager;
    std::unique_ptr<ResourceBackend> m_resourceBackend;
    std::unique_ptr<ResourceLoader> m_resourceLoader;
    std::unique_ptr<Ogre::Timer> m_startScreenTimer;
    std::unique_ptr<FrameStats> m_stats;
    std::unique_ptr<Ogre::Timer> m_frameTimer;
    std::unique_ptr<Ogre::Timer> m_stepTimer;
    /// Runs from the window's close on; null while it is open.
    std::unique_ptr<Ogre::Timer> m_closeTimer;
    bool m_running = false;
    /// Whether the last frame or start screen pulse was drawn.
    bool m_drawnLastFrame = true;
    /// The keyboard focus at the last question: its changes are logged and let go of held input.
    bool m_focused = true;
    std::unique_ptr<StateProbe> m_probe;
    /// The world seed of VELMORA_SEED; 0 leaves the clock's.
    int m_seed = 0;
    /// The shortest frame with the frame cap on (VELMORA_FRAME_MS).
    float m_minFrameMs = FrameStats::MIN_FRAME_MS;
    bool m_seededWorld = false;
};

#endif
