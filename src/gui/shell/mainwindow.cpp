/*
 * Ties OIS input, the CEGUI sheets and the 3D scene together for the game's shell. It builds the
 * main-menu and game-screen sheets with their windows, owns a buffered keyboard, and owns a mouse
 * that is made again whenever the pointer grab should change. OIS events go to CEGUI and, where
 * the GUI did not use them, to the Document. update runs once per frame in a fixed order: pointer
 * grab, capture (which fires the event callbacks), release of held input, key repeat, tools, the
 * GuiState changes, then overlays, scene and game-screen windows. The Document sets change flags
 * and shown-window bits in the GuiState, and this class clears each flag after acting on it.
 */
#include "mainwindow.h"

#include "charcreate.h"
#include "charinfo.h"
#include "chatarea.h"
#include "chatline.h"
#include "clientservices.h"
#include "clipboard.h"
#include "contenteditor.h"
#include "controlpanel.h"
#include "creature.h"
#include "creditswindow.h"
#include "debugpanel.h"
#include "desktop.h"
#include "dialoguewindow.h"
#include "dialogwindows.h"
#include "document.h"
#include "gameoverlays.h"
#include "gettext.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "guitext.h"
#include "heldkeyboard.h"
#include "inventory.h"
#include "logger.h"
#include "mainmenu.h"
#include "minimapwindow.h"
#include "networkwindows.h"
#include "options.h"
#include "optionswindow.h"
#include "party.h"
#include "partyinfo.h"
#include "partyportraits.h"
#include "player.h"
#include "questinfo.h"
#include "region.h"
#include "scene.h"
#include "scenesource.h"
#include "skilltree.h"
#include "tooltipmanager.h"
#include "tradewindow.h"
#include "widgetregistry.h"
#include "world.h"
#include "worldmap.h"

#include <CEGUI/CEGUI.h>
#include <OISException.h>
#include <OISInputManager.h>
#include <OgreCamera.h>
#include <OgreRay.h>
#include <OgreRenderWindow.h>
#include <OgreViewport.h>

#include <algorithm>
#include <clocale>

namespace
{
const int OIS_START_POSITION = 6;
// Combined with a held Ctrl in keyPressed, these drive the clipboard.
const OIS::KeyCode KEY_CUT = OIS::KC_X;
const OIS::KeyCode KEY_COPY = OIS::KC_C;
const OIS::KeyCode KEY_PASTE = OIS::KC_V;
/// A ray that does not point down is taken with this downward slope.
const float FLAT_RAY_SLOPE = -0.001f;
/// How often the pointer the window should hold is asked about.
const std::chrono::milliseconds POINTER_CHECK_INTERVAL(200);
// Used only when the ImageManager defines both; otherwise the upgrade buttons show the text "+".
const char* const UPGRADE_RELEASED = "CharScreen/PlusBtnReleased";
const char* const UPGRADE_PRESSED = "CharScreen/PlusBtnPressed";

// Every injection of input and every change of the root sheet goes through this default context.
CEGUI::GUIContext& context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

// Any other OIS button becomes NoButton, and mousePressed and mouseReleased drop it, returning
// false.
CEGUI::MouseButton ceguiButton(OIS::MouseButtonID id)
{
    switch (id)
    {
        case OIS::MB_Left:
            return CEGUI::LeftButton;
        case OIS::MB_Right:
            return CEGUI::RightButton;
        case OIS::MB_Middle:
            return CEGUI::MiddleButton;
        default:
            return CEGUI::NoButton;
    }
}

/// The scene's questions, answered from the document.
class DocumentSceneSource : public SceneSource
{
public:
    explicit DocumentSceneSource(Document* document) : m_document(document) {}
    Player* getLocalPlayer() const override { return m_document->getLocalPlayer(); }
    std::string getSaveFile() const override { return m_document->getSaveFile(); }
    // GUI_CHANGE_REGION stays set until the scene reports that it has built the region's scene.
    void onRegionSceneBuilt() override { m_document->getGuiState().changeFlags &= ~GUI_CHANGE_REGION; }

private:
    Document* m_document;
};

// Touches the widget only when its visibility really changes, so it can be called every frame; a
// null widget (one not found in the registry) is ignored.
void setVisible(CEGUI::Window* widget, bool visible)
{
    if (widget != nullptr && widget->isVisible() != visible)
        widget->setVisible(visible);
}

// Position and size are fractions of the parent sheet; CEGUI exceptions reach the caller, which is
// one of the setup methods' try blocks.
CEGUI::Window* createWidget(const char* type, const char* name, CEGUI::Window* sheet, float x, float y, float w,
                            float h)
{
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow(type, name);
    sheet->addChild(widget);
    widget->setPosition(CEGUI::UVector2(relativeDim(x), relativeDim(y)));
    widget->setSize(CEGUI::USize(relativeDim(w), relativeDim(h)));
    return widget;
}

/// The World's local player while it is in a region; null otherwise.
Player* localPlayerInRegion()
{
    World* world = World::getWorld();
    Player* player = world == nullptr ? nullptr : world->getLocalPlayer();
    // The per-frame overlay, game-screen, chat and upgrade-button work runs only when this is
    // non-null.
    return player != nullptr && player->getRegion() != nullptr ? player : nullptr;
}
} // namespace

// The window visibility helper resolves keys through getWindow only when it is used, so it finds
// windows that the setup methods add later.
MainWindow::MainWindow(Ogre::RenderWindow* renderWindow, Document* document)
    : m_renderWindow(renderWindow), m_document(document),
      m_windowVisibility([this](const std::string& key) { return getWindow(key); }, m_windowCalls)
{
    // Each step runs even when an earlier one failed; ok collects the failures, and a failure only
    // produces the log line below, the object is still built.
    bool ok = initInputDevices();
    m_clipboard = std::make_unique<VLUtil::Clipboard>();
    GraphicManager::init();
    m_sceneSource = std::make_unique<DocumentSceneSource>(document);
    m_scene = std::make_unique<Scene>(m_sceneSource.get(), renderWindow);
    if (!m_scene->isReady())
        ok = false;
    // The main menu comes first because setupGameScreen hangs the warning dialog and the character
    // preview on m_mainMenuSheet. Calling before "&& ok" keeps the call from being skipped.
    ok = setupMainMenu() && ok;
    ok = setupGameScreen() && ok;
    // The program starts on the main menu; applyGuiState changes the root on GUI_CHANGE_SHEET.
    context().setRootWindow(m_mainMenuSheet);
    if (!ok)
        LOG_ERROR("GUI erzeugen fehlgeschlagen");
}

// Teardown order: the scene goes before GraphicManager shuts down. The mouse, which has its own
// input system, goes next. The held keyboard refers to m_keyboard and goes before that keyboard is
// destroyed.
MainWindow::~MainWindow()
{
    m_scene.reset();
    GraphicManager::shutdown();
    destroyMouse();
    m_heldKeyboard.reset();
    if (m_inputManager != nullptr)
    {
        m_inputManager->destroyInputObject(m_keyboard);
        OIS::InputManager::destroyInputSystem(m_inputManager);
    }
    m_windows.clear();
}

namespace
{
// OIS takes parameters as text, so the native window handle read from the render window is passed
// as a decimal string.
OIS::ParamList inputParams(Ogre::RenderWindow* window, bool grabPointer)
{
    size_t handle = 0;
    window->getCustomAttribute("WINDOW", &handle);
    OIS::ParamList params;
    params.insert({"WINDOW", std::to_string(handle)});
    // The keyboard is never grabbed, so the desktop's keys (Alt+Tab) always work;
    // CEGUI draws its own cursor.
    params.insert({"x11_mouse_grab", grabPointer ? "true" : "false"});
    params.insert({"x11_keyboard_grab", "false"});
    params.insert({"x11_mouse_hide", "true"});
    return params;
}
} // namespace

// The keyboard is buffered and reports to this object. Unicode translation gives each key event
// its character for keyPressed. A failure is logged and returns false before any mouse exists;
// otherwise the result is that of createMouse(false), so the start never grabs the pointer.
bool MainWindow::initInputDevices()
{
    try
    {
        OIS::ParamList params = inputParams(m_renderWindow, false);
        m_inputManager = OIS::InputManager::createInputSystem(params);
        // OIS's keyboard takes the character locale from the environment, although
        // it reads keys without it; CEGUI reports every file it parses while the
        // process's locale is not "C".
        const std::string characters = std::setlocale(LC_CTYPE, nullptr);
        m_keyboard = static_cast<OIS::Keyboard*>(m_inputManager->createInputObject(OIS::OISKeyboard, true));
        // The locale was copied into a string because the pointer setlocale returns may be
        // overwritten by the next call.
        std::setlocale(LC_CTYPE, characters.c_str());
        m_keyboard->setEventCallback(this);
        m_keyboard->setTextTranslation(OIS::Keyboard::Unicode);
        // The held keyboard asks isKeyHeld, so a key marked in m_releasedKeys reads as up for the
        // developer tools.
        m_heldKeyboard =
            std::make_unique<HeldKeyboard>(*m_keyboard, [this](OIS::KeyCode key) { return isKeyHeld(key); });
    }
    catch (const OIS::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.eText);
        return false;
    }
    return createMouse(false);
}

// Each mouse gets its own OIS input system, built with the wanted grab and separate from the
// keyboard's m_inputManager, so the mouse can be replaced alone. On failure no mouse is left and
// m_pointerGrabbed is false.
bool MainWindow::createMouse(bool grabPointer)
{
    // OIS grabs the pointer for the whole life of a mouse: one with the other wish takes its place.
    destroyMouse();
    try
    {
        OIS::ParamList params = inputParams(m_renderWindow, grabPointer);
        m_mouseInput = OIS::InputManager::createInputSystem(params);
        m_mouse = static_cast<OIS::Mouse*>(m_mouseInput->createInputObject(OIS::OISMouse, true));
        m_mouse->setEventCallback(this);
        // Absolute coordinates then stay within the window's pixels.
        setMouseArea(static_cast<int>(m_renderWindow->getWidth()), static_cast<int>(m_renderWindow->getHeight()));
        // OIS's X11 mouse moves its position by the pointer's motion from a
        // starting point of (6, 6): starting there too keeps it on the pointer.
        auto& state = const_cast<OIS::MouseState&>(m_mouse->getMouseState());
        state.X.abs = OIS_START_POSITION;
        state.Y.abs = OIS_START_POSITION;
    }
    catch (const OIS::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.eText);
        destroyMouse();
        return false;
    }
    // Set only on success; destroyMouse above already cleared it.
    m_pointerGrabbed = grabPointer;
    return true;
}

// Does nothing without a mouse input system. It clears m_pointerGrabbed, so a destroyed mouse
// never counts as grabbing.
void MainWindow::destroyMouse()
{
    if (m_mouseInput == nullptr)
        return;
    if (m_mouse != nullptr)
        m_mouseInput->destroyInputObject(m_mouse);
    OIS::InputManager::destroyInputSystem(m_mouseInput);
    m_mouse = nullptr;
    m_mouseInput = nullptr;
    m_pointerGrabbed = false;
}

// When the grab is neither wanted nor held, this returns before any X query. The pointer query is
// made once, with the display first asked.
void MainWindow::updatePointerGrab()
{
    // In full screen (or when asked to in a window) the pointer stays in the
    // window, but only while the window has the focus: a desktop's window
    // switcher must be able to take it. A window covering the desktop leaves
    // the pointer free, as a window does.
    bool wanted = m_renderWindow->isFullScreen() || Options::getInstance().getGrabMouseWhenWindowed();
    if (!wanted && !m_pointerGrabbed)
        return;
    if (wanted)
    {
        void* display = nullptr;
        size_t window = 0;
        m_renderWindow->getCustomAttribute("XDISPLAY", &display);
        m_renderWindow->getCustomAttribute("WINDOW", &window);
        wanted = desktop::hasFocus(display, window);
        if (m_pointerQuery == nullptr)
            m_pointerQuery = std::make_unique<desktop::PointerQuery>(display);
    }
    // The mouse is made again only when the wish differs from the current grab, or when a wanted
    // grab that counts as held did not take. Example: full screen, focused and grabbed: wanted
    // equals m_pointerGrabbed, so only pointerGrabMissed, at most every 200 ms, can remake the
    // mouse. When the focus is lost, wanted turns false and the mouse is made without the grab.
    if (m_mouseInput == nullptr || (wanted == m_pointerGrabbed && !(wanted && pointerGrabMissed())))
        return;
    // Buttons held now are released elsewhere or never seen again.
    releaseMouseButtons();
    // The new mouse starts again at OIS_START_POSITION; its buttons were released just before.
    createMouse(wanted);
}

// Runs from update when m_releaseHeldInput is set. Each key OIS still reports down, from code 1 up
// to the bitset's size, gets a release through keyReleased: CEGUI gets the key-up, and the
// Document gets it when CEGUI did not use it.
void MainWindow::releaseHeldInput()
{
    int released = 0;
    for (int key = 1; m_keyboard != nullptr && key < static_cast<int>(m_releasedKeys.size()); ++key)
    {
        const auto code = static_cast<OIS::KeyCode>(key);
        if (!isKeyHeld(code))
            continue;
        keyReleased(OIS::KeyEvent(m_keyboard, code, 0));
        // This must follow keyReleased, which clears the key's bit. The key then reads as up until
        // OIS reports a new press or release of it.
        m_releasedKeys.set(static_cast<size_t>(key));
        ++released;
    }
    if (released > 0)
        LOG_INFO("%d keys held when the keyboard focus changed were released", released);
    releaseMouseButtons();
    m_keyRepeat.release();
    // Also what a release the GUI took never told the game.
    m_document->releaseHeldInput();
}

// For each held button, its bit is cleared in OIS's state before the release is sent, so the event
// shows the button up as a real release would. mouseReleased then clears the GuiState's held flags
// and click target.
void MainWindow::releaseMouseButtons()
{
    if (m_mouse == nullptr)
        return;
    auto& state = const_cast<OIS::MouseState&>(m_mouse->getMouseState());
    for (OIS::MouseButtonID id : {OIS::MB_Left, OIS::MB_Right, OIS::MB_Middle})
    {
        if (!state.buttonDown(id))
            continue;
        state.buttons &= ~(1 << id);
        mouseReleased(OIS::MouseEvent(m_mouse, state), id);
    }
    // Bits of buttons beyond the three above are dropped as well.
    state.buttons = 0;
}

// A key counts as held when OIS reports it down and it is not marked as released. Codes beyond the
// bitset's size, and any key without a keyboard, read as up.
bool MainWindow::isKeyHeld(OIS::KeyCode key) const
{
    const auto index = static_cast<size_t>(key);
    return m_keyboard != nullptr && index < m_releasedKeys.size() && !m_releasedKeys.test(index) &&
           m_keyboard->isKeyDown(key);
}

// Needs m_pointerQuery, which updatePointerGrab creates before it calls this. Returns true only
// when the check is due and no other program holds the pointer; a check that finds it held waits
// for the next interval.
bool MainWindow::pointerGrabMissed()
{
    // The input library's grab is refused while another program holds the
    // pointer (a desktop's tools do for a moment), and it never asks again:
    // while the pointer is free after all, the mouse is made again and grabs it.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_pointerCheck)
        return false;
    m_pointerCheck = now + POINTER_CHECK_INTERVAL;
    if (m_pointerQuery->heldByAnother())
        return false;
    LOG_INFO("The pointer was not taken (another program held it): taking it again");
    return true;
}

// The OIS mouse state's width and height are mutable, which is why they can be written through the
// const reference.
void MainWindow::setMouseArea(int width, int height)
{
    if (m_mouse == nullptr)
        return;
    const OIS::MouseState& state = m_mouse->getMouseState();
    state.width = width;
    state.height = height;
}

bool MainWindow::setupMainMenu()
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    try
    {
        // The main-menu sheet; setupGameScreen also hangs the warning dialog and the character
        // preview on it.
        m_mainMenuSheet = manager.createWindow("DefaultWindow", "MainMenu");
        widgetregistry::add(m_mainMenuSheet);

        CEGUI::Window* image = manager.createWindow("TaharezLook/StaticImage", "StartScreenImage");
        m_mainMenuSheet->addChild(image);
        image->setSize(CEGUI::USize(relativeDim(1), relativeDim(1)));
        image->setProperty("Image", "startscreen.png");
        // Behind everything, and passing the mouse through, so clicks reach the menu windows and
        // the sheet.
        image->moveToBack();
        image->setMousePassThroughEnabled(true);

        CEGUI::Window* bar = manager.createWindow("TaharezLook/ProgressBar", "LoadRessourcesProgressBar");
        m_mainMenuSheet->addChild(bar);
        bar->setPosition(CEGUI::UVector2(relativeDim(0.3f), relativeDim(0.9f)));
        bar->setSize(CEGUI::USize(relativeDim(0.4f), relativeDim(0.05f)));
        bar->setWantsMultiClickEvents(false);
        // A reload from the start menu shows the bar over its scene too.
        bar->setInheritsAlpha(false);
        // Starts at 0; setLoadingProgress advances it, and setReadyToStart hides it.
        static_cast<CEGUI::ProgressBar*>(bar)->setProgress(0);
        widgetregistry::add(m_mainMenuSheet);

        // addWindow takes ownership through m_windows. The m_windowCalls lambdas keep raw pointers
        // to windows owned there.
        auto* menu = new MainMenu(m_document);
        addWindow("MainMenu", menu, m_mainMenuSheet, false);
        m_windowCalls.setSavegameListVisible = [menu](bool visible) { menu->setSavegameListVisible(visible); };
        auto* create = new CharCreate(m_document);
        addWindow("CharCreate", create, m_mainMenuSheet, false);
        m_windowCalls.updateClassList = [create] { create->updateClassList(); };
        addWindow("HostGame", new HostGameWindow(m_document), m_mainMenuSheet, false);
        addWindow("JoinGame", new JoinGameWindow(m_document), m_mainMenuSheet, false);
        addWindow("CreditsWindow", new CreditsWindow(m_document), m_mainMenuSheet, false);
        // Key names come from getKeyName, the OIS keyboard's names.
        auto* options = new OptionsWindow(m_document, [this](int key) { return getKeyName(key); });
        addWindow("Options", options, m_mainMenuSheet, false);
        // keyPressed asks this while the options are shown, and sends the next key's code to
        // setKeyCode instead of anywhere else.
        m_windowCalls.waitsForKey = [options] { return options->getKeyRequest() != 0; };
        m_windowCalls.setKeyCode = [options](int key) { options->setKeyCode(key); };
        m_windowCalls.cancelKeyRequest = [options] { options->cancelKeyRequest(); };
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
    }
    return true;
}

// Every window is added hidden; applyGuiState shows them through m_windowVisibility. Any CEGUI
// exception ends the setup with false, leaving the later parts unbuilt.
bool MainWindow::setupGameScreen()
{
    try
    {
        m_gameScreenSheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
        widgetregistry::add(m_gameScreenSheet);
        addWindow("saveExit", new SaveExitWindow(m_document), m_gameScreenSheet, false);
        addWindow("errorDialog", new ErrorDialogWindow(m_document), m_gameScreenSheet, false);
        // This one hangs on the main-menu sheet, so the warning is shown on the start screen as
        // well.
        addWindow("warningDialog", new WarningDialogWindow(m_document), m_mainMenuSheet, false);
        addWindow("ControlPanel", new ControlPanel(m_document), m_gameScreenSheet, false);
        // Before the windows: a sibling added later is drawn over those added earlier.
        createUpgradeButtons();
        addWindow("Inventory", new Inventory(m_document), m_gameScreenSheet, false);
        auto* trade = new TradeWindow(m_document);
        addWindow("Trade", trade, m_gameScreenSheet, false);
        m_windowCalls.resetTrade = [trade] { trade->reset(); };
        addWindow("CharInfo", new CharInfo(m_document), m_gameScreenSheet, false);
        addWindow("SkillTree", new SkillTree(m_document, [this](int key) { return getKeyName(key); }),
                  m_gameScreenSheet, false);
        addWindow("PartyInfo", new PartyInfo(m_document), m_gameScreenSheet, false);
        addWindow("QuestInfo", new QuestInfo(m_document), m_gameScreenSheet, false);
        addWindow("Chatline", new ChatLine(m_document), m_gameScreenSheet, false);
        addWindow("Minimap", new MinimapWindow(m_document), m_gameScreenSheet, false);
        addWindow("Worldmap", new Worldmap(m_document), m_gameScreenSheet, false);
        // The dialogue's widgets hang on the sheet itself.
        Scene* scene = m_scene.get();
        // The dialogue window is stored directly, not through addWindow.
        m_windows["DialogueWindow"] = std::make_unique<DialogueWindow>(m_document,
                                                                       [scene](float x, float y, float height)
                                                                       {
                                                                           // Without a camera the projection answers (-1, -1);
                                                                           // otherwise the scene maps the point at the given
                                                                           // height to the screen.
                                                                           if (scene->getCamera() == nullptr)
                                                                               return std::make_pair(-1.0f, -1.0f);
                                                                           Ogre::Vector2 point =
                                                                               scene->getProjection(x, y, height);
                                                                           return std::make_pair(point.x, point.y);
                                                                       });
        m_chatArea = std::make_unique<ChatArea>(m_gameScreenSheet);
        m_chatArea->getWidget()->setVisible(false);
        m_partyPortraits = std::make_unique<PartyPortraits>(m_gameScreenSheet);
        // Each portrait slot's image sends a button-down to onPartyMemberClicked, which reads the
        // member's object ID from the widget's ID.
        for (int i = 0; i < PartyPortraits::MAX_SHOWN; ++i)
            widgetregistry::get("PartyMemberImage" + std::to_string(i))
                ->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                                 CEGUI::Event::Subscriber(&MainWindow::onPartyMemberClicked, this));
        createCharacterPreview();
        // Created last: its constructor adds its labels, the health bar and the cursor image to
        // the game-screen sheet.
        m_overlays = std::make_unique<GameOverlays>(m_document, m_scene.get(), m_gameScreenSheet);
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
        return false;
    }
    return true;
}

void MainWindow::createUpgradeButtons()
{
    // Both buttons sit at y 0.65 with size 0.05 × 0.07; the character button is at the left edge,
    // the skill button at the right.
    const std::pair<const char*, float> buttons[] = {{"CharInfoUpgradeButton", 0.02f}, {"SkillUpgradeButton", 0.92f}};
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    for (const auto& [name, x] : buttons)
    {
        CEGUI::Window* button = createWidget("TaharezLook/Button", name, m_gameScreenSheet, x, 0.65f, 0.05f, 0.07f);
        button->setWantsMultiClickEvents(false);
        // A click leaves it under the windows that open over its place.
        button->setRiseOnClickEnabled(false);
        button->setVisible(false);
        // With the ID 0 set here, a click on the skill button passes false for both flags.
        button->setID(0);
        if (images.isDefined(UPGRADE_RELEASED) && images.isDefined(UPGRADE_PRESSED))
        {
            // Checking isPropertyPresent first avoids the exception CEGUI raises for a property
            // the look does not define.
            for (const char* property : {"NormalImage", "DisabledImage", "HoverImage"})
            {
                if (button->isPropertyPresent(property))
                    button->setProperty(property, UPGRADE_RELEASED);
            }
            if (button->isPropertyPresent("PushedImage"))
                button->setProperty("PushedImage", UPGRADE_PRESSED);
        }
        else
            button->setText("+");
        widgetregistry::add(button);
    }
    // Each button only forwards its click to the Document.
    widgetregistry::get("CharInfoUpgradeButton")
        ->subscribeEvent(CEGUI::PushButton::EventClicked,
                         CEGUI::Event::Subscriber(&MainWindow::onCharInfoUpgradeClicked, this));
    widgetregistry::get("SkillUpgradeButton")
        ->subscribeEvent(CEGUI::PushButton::EventClicked,
                         CEGUI::Event::Subscriber(&MainWindow::onSkillUpgradeClicked, this));
}

// Both widgets hang on the main-menu sheet, hidden, and pass the mouse through, so they never take
// clicks. The background is sent behind the other children, so it lies under the image.
void MainWindow::createCharacterPreview()
{
    CEGUI::Window* image =
        createWidget("TaharezLook/StaticImage", "CharacterPreviewImage", m_mainMenuSheet, 0.5f, 0.15f, 0.5f, 0.7f);
    image->setProperty("FrameEnabled", "false");
    image->setProperty("BackgroundEnabled", "false");
    image->setInheritsAlpha(false);
    image->setMousePassThroughEnabled(true);
    // Set only when the image is defined; otherwise the widget stays without an image.
    if (CEGUI::ImageManager::getSingleton().isDefined("character/character_img"))
        image->setProperty("Image", "character/character_img");
    image->setVisible(false);
    widgetregistry::add(image);

    CEGUI::Window* background =
        createWidget("TaharezLook/StaticText", "CharacterPreviewBackground", m_mainMenuSheet, 0.5f, 0.0f, 0.5f, 1.0f);
    background->setProperty("FrameEnabled", "false");
    background->setProperty("BackgroundEnabled", "true");
    background->setMousePassThroughEnabled(true);
    background->setVisible(false);
    background->moveToBack();
    widgetregistry::add(background);
}

bool MainWindow::onCharInfoUpgradeClicked(const CEGUI::EventArgs& /*args*/)
{
    m_document->onButtonCharInfoClicked();
    return true;
}

// Traced: ID 2 gives (true, false), ID 3 gives (true, true), and any other ID gives (false,
// false).
bool MainWindow::onSkillUpgradeClicked(const CEGUI::EventArgs& args)
{
    // The button's ID names the action slot: 2 right, 3 right and alternate.
    unsigned int slot = static_cast<const CEGUI::WindowEventArgs&>(args).window->getID();
    m_document->onButtonSkilltreeClicked(slot == 2 || slot == 3, slot == 3);
    return true;
}

// Takes ownership: a window stored before under the same key is destroyed by the reset. The
// window's widget becomes a child of the given sheet.
void MainWindow::addWindow(const std::string& key, Window* window, CEGUI::Window* sheet, bool visible)
{
    m_windows[key].reset(window);
    sheet->addChild(window->getCEGUIWindow());
    window->getCEGUIWindow()->setVisible(visible);
}

// Without a keyboard the name is the key's number.
std::string MainWindow::getKeyName(int key) const
{
    if (m_keyboard == nullptr)
        return std::to_string(key);
    return m_keyboard->getAsString(static_cast<OIS::KeyCode>(key));
}

Window* MainWindow::getWindow(const std::string& key) const
{
    auto it = m_windows.find(key);
    return it == m_windows.end() ? nullptr : it->second.get();
}

// Hides the progress bar when ready and shows it again when not. Either way the Document gets
// onStartScreenClick, as a click on the ready start screen does in mousePressed.
void MainWindow::setReadyToStart(bool ready)
{
    m_readyToStart = ready;
    setVisible(widgetregistry::find("LoadRessourcesProgressBar"), !ready);
    m_document->onStartScreenClick();
}

void MainWindow::setLoadingProgress(float progress)
{
    auto* bar = static_cast<CEGUI::ProgressBar*>(widgetregistry::find("LoadRessourcesProgressBar"));
    // Writes only when the value differs.
    if (bar != nullptr && bar->getProgress() != progress)
        bar->setProgress(progress);
}

void MainWindow::updateMainMenu()
{
    // The start picture gives way to character creation while it is shown.
    setVisible(widgetregistry::find("StartScreenImage"),
               (m_document->getGuiState().shownWindows & SHOW_CHAR_CREATE) == 0);
    if (Window* menu = getWindow("MainMenu"))
        menu->update();
}

void MainWindow::update(float ms)
{
    // The grab is decided before the capture, so the capture reads the mouse in use.
    updatePointerGrab();
    // Capturing fires the buffered callbacks: mouseMoved, mousePressed, keyPressed and the rest
    // run inside these calls.
    if (m_mouse != nullptr)
        m_mouse->capture();
    if (m_keyboard != nullptr)
        m_keyboard->capture();
    // After the capture, so keys that are still down after this frame's events are the ones
    // released.
    if (m_releaseHeldInput)
    {
        m_releaseHeldInput = false;
        releaseHeldInput();
    }
    // The repetition advances after the capture: a key released during a long
    // frame was not held through it.
    if (uint32_t character = m_keyRepeat.update(ms))
    {
        context().injectChar(character);
        if (character == KeyRepeat::BACKSPACE)
            context().injectKeyDown(CEGUI::Key::Backspace);
    }
    m_clipboard->processEvents();
    // After the capture, so the held button's ground point uses this frame's pointer position.
    updateHeldGroundPosition();

    if (TooltipManager* tooltips = TooltipManager::getSingletonPtr())
        tooltips->update(ms);
    // The tools' chords read the keys as the game does: a key let go of at a focus change is up.
    OIS::Keyboard* keyboard = m_heldKeyboard.get();
    if (DebugPanel* panel = DebugPanel::getSingletonPtr())
        panel->update(keyboard, m_mouse);
    if (ContentEditor* editor = ContentEditor::getSingletonPtr())
        editor->update(keyboard, m_mouse);

    GuiState& gui = m_document->getGuiState();
    // A language change retranslates every window, shown or not.
    if (Gettext::getLocaleChanged())
    {
        for (auto& [key, window] : m_windows)
            window->updateTranslation();
    }
    // The windows' own updates below follow the windows shown at this point.
    int shown = gui.shownWindows;
    applyGuiState();
    if (gui.sheet == GuiState::MAIN_MENU)
        updateMainMenu();
    if (!gui.warning.empty())
    {
        WarningDialogWindow::show(gui.warning);
        gui.warning.clear();
    }
    if (Window* credits = getWindow("CreditsWindow"))
        credits->update();
    if (Window* options = getWindow("Options"); options != nullptr && (shown & SHOW_OPTIONS))
        options->update();
    // The character preview is rebuilt once per raised flag.
    if (gui.changeFlags & GUI_CHANGE_CHARACTER_PREVIEW)
    {
        m_scene->updateCharacterView();
        gui.changeFlags &= ~GUI_CHANGE_CHARACTER_PREVIEW;
    }
    // The overlays work on the scene as drawn last frame, before the scene's own update; the
    // game-screen windows are checked again and updated after it.
    if (localPlayerInRegion() != nullptr)
        updateOverlays(ms);
    // Also after a game: the scene then lets go of the region it showed.
    m_scene->update(ms);
    if (localPlayerInRegion() != nullptr)
        updateGameScreen(shown);
    updateAmbientSound();
    updateMusic();
}

// Each part acts only on its flag and clears the flag afterwards, so a change the Document raises
// is applied once.
void MainWindow::applyGuiState()
{
    GuiState& gui = m_document->getGuiState();
    if (gui.changeFlags & GUI_CHANGE_SHEET)
    {
        CEGUI::Window* sheet = gui.sheet == GuiState::GAME_SCREEN ? m_gameScreenSheet : m_mainMenuSheet;
        // The menu is brought up to date before it becomes the root.
        if (gui.sheet == GuiState::MAIN_MENU)
            updateMainMenu();
        context().setRootWindow(sheet);
        // The single options window follows the sheet: adding it to the new sheet takes it off the
        // old one.
        if (Window* options = getWindow("Options"))
            sheet->addChild(options->getCEGUIWindow());
        ClientServices::get().stopMusic();
        // The next track is named, be it the one before.
        m_musicTrack.clear();
        // Entering the game screen brings the control panel up to date without its usual notices.
        if (Window* panel = getWindow("ControlPanel"); panel != nullptr && gui.sheet == GuiState::GAME_SCREEN)
            panel->updateSilently();
        gui.changeFlags &= ~GUI_CHANGE_SHEET;
    }
    if (gui.changeFlags & GUI_CHANGE_SHOWN_WINDOWS)
    {
        LOG_DEBUG("shown windows %#x", static_cast<unsigned int>(gui.shownWindows));
        // The network error shows over whichever sheet is up: a join that fails never left the start picture.
        Window* error = getWindow("errorDialog");
        CEGUI::Window* root = context().getRootWindow();
        // The error dialog is moved only when it is to be shown and hangs elsewhere than on the
        // current root.
        if (error != nullptr && (gui.shownWindows & SHOW_ERROR_DIALOG) && root != nullptr &&
            error->getCEGUIWindow()->getParent() != root)
            root->addChild(error->getCEGUIWindow());
        // The shown-window bits are applied, knowing whether a local player exists.
        m_windowVisibility.apply(gui, m_document->getLocalPlayer() != nullptr);
        gui.changeFlags &= ~GUI_CHANGE_SHOWN_WINDOWS;
    }
}

// Runs only while the local player is in a region. shownWindows is the snapshot taken in update
// before applyGuiState.
void MainWindow::updateGameScreen(int shownWindows)
{
    updateChatContent(shownWindows);
    updatePartyInfo();
    // The party window updates with the portraits.
    const std::pair<const char*, int> windows[] = {
        {"CharInfo", SHOW_CHAR_INFO},  {"Chatline", SHOW_CHAT_LINE},  {"Minimap", SHOW_MINIMAP}, {"ControlPanel", 0},
        {"Inventory", SHOW_INVENTORY}, {"SkillTree", SHOW_SKILLTREE}, {"Trade", SHOW_TRADE},     {"DialogueWindow", 0},
    };
    // Entries with bit 0 update every frame; the others update only when their bit is set.
    // Example: only SHOW_INVENTORY set: CharInfo, Chatline, Minimap, SkillTree and Trade are
    // skipped, while Inventory, ControlPanel and DialogueWindow update.
    for (const auto& [key, bit] : windows)
    {
        Window* window = getWindow(key);
        if (window != nullptr && (bit == 0 || (shownWindows & bit) != 0))
            window->update();
    }
    updateUpgradeButtons(shownWindows);
}

// The time step comes from this method's own steady clock, not from update's ms. The player's
// message timer advances only when the chat area reports true.
void MainWindow::updateChatContent(int shownWindows)
{
    auto now = std::chrono::steady_clock::now();
    float ms = std::chrono::duration<float, std::milli>(now - m_chatUpdate).count();
    m_chatUpdate = now;
    Player* player = localPlayerInRegion();
    if (player != nullptr && m_chatArea->update(player->getMessages(), shownWindows))
        player->updateMessageTimer(ms);
}

// A button shows while the player has points to spend and the window it opens is closed. Example:
// 3 attribute points with CharInfo closed shows the character button; opening CharInfo hides it.
void MainWindow::updateUpgradeButtons(int shownWindows)
{
    const Player* player = localPlayerInRegion();
    setVisible(widgetregistry::find("CharInfoUpgradeButton"),
               player != nullptr && (shownWindows & SHOW_CHAR_INFO) == 0 && player->getAttributePoints() > 0);
    setVisible(widgetregistry::find("SkillUpgradeButton"),
               player != nullptr && (shownWindows & SHOW_SKILLTREE) == 0 && player->getSkillPoints() > 0);
}

// While the left or right button is held, the ground point under the pointer is refreshed every
// frame, so holding a button follows the pointer over a moving view.
void MainWindow::updateHeldGroundPosition()
{
    GuiState& gui = m_document->getGuiState();
    if (m_mouse == nullptr || !(gui.leftButtonHeld || gui.rightButtonHeld))
        return;
    const OIS::MouseState& state = m_mouse->getMouseState();
    gui.groundPosition = getGroundPosition(static_cast<float>(state.X.abs), static_cast<float>(state.Y.abs), false);
}

// normalized takes fractions 0..1 of the viewport; otherwise pixels are divided by the viewport's
// actual size. Example: a 1280 × 720 viewport turns (640, 360) into (0.5, 0.5), the ray through
// the centre. Without a camera or viewport, or with an empty viewport, the result is a default
// Vector.
Vector MainWindow::getGroundPosition(float x, float y, bool normalized) const
{
    Ogre::Camera* camera = m_scene ? m_scene->getCamera() : nullptr;
    Ogre::Viewport* viewport = m_scene ? m_scene->getViewport() : nullptr;
    if (camera == nullptr || viewport == nullptr || viewport->getActualWidth() <= 0 || viewport->getActualHeight() <= 0)
        return Vector();
    if (!normalized)
    {
        x /= static_cast<float>(viewport->getActualWidth());
        y /= static_cast<float>(viewport->getActualHeight());
    }
    return cutGround(camera->getCameraToViewportRay(x, y));
}

// Cuts the ray with the ground plane y = 0 at distance origin.y / -dy. Example: origin.y 10 and
// direction.y -0.5 give 20. A ray that is flat or points up takes the small downward slope, so the
// distance stays finite and positive. The result is the point's x and z, scaled back by
// SCENE_SCALE.
Vector MainWindow::cutGround(const Ogre::Ray& ray)
{
    const Ogre::Vector3& origin = ray.getOrigin();
    const Ogre::Vector3& direction = ray.getDirection();
    float dy = direction.y >= 0 ? FLAT_RAY_SLOPE : direction.y;
    Ogre::Vector3 point = origin + direction * (origin.y / -dy);
    return Vector(point.x / SCENE_SCALE, point.z / SCENE_SCALE);
}

void MainWindow::updateOverlays(float ms)
{
    if (m_overlays == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    bool buttonDown = false;
    // Without a mouse, the overlays look at (0, 0) with no button down.
    if (m_mouse != nullptr)
    {
        const OIS::MouseState& mouse = m_mouse->getMouseState();
        x = static_cast<float>(mouse.X.abs);
        y = static_cast<float>(mouse.Y.abs);
        // Any held button counts, the middle one too.
        buttonDown = mouse.buttons != 0;
    }
    // The five ground points are the GroundFrame's screen points, in the order the struct declares
    // them.
    const ItemLabelLayout::GroundFrame frame{getGroundPosition(0.5f, 0.1f, true), getGroundPosition(0.5f, 0.9f, true),
                                             getGroundPosition(0.0f, 0.9f, true), getGroundPosition(1.0f, 0.5f, true),
                                             getGroundPosition(0.0f, 0.5f, true)};
    if (m_overlays->update(x, y, buttonDown, frame, ms))
        placeCursorItemImage(static_cast<int>(x), static_cast<int>(y));
}

// Relies on the check in update: the world and its local player exist here.
void MainWindow::updatePartyInfo()
{
    if (Window* partyInfo = getWindow("PartyInfo"))
    {
        if (m_document->getGuiState().shownWindows & SHOW_PARTY_INFO)
            partyInfo->update();
    }
    std::vector<PartyMemberView> members;
    World* world = World::getWorld();
    WorldObject* player = world->getLocalPlayer();
    if (Party* party = world->getParty(player->getFraction()))
    {
        for (int id : party->getMembers())
        {
            const Player* member = world->getPlayer(id);
            // The local player and members the world does not know get no portrait.
            if (id == player->getId() || member == nullptr)
                continue;
            members.push_back({id, member->getEmotionImage(member->getSpeakText().m_emotion),
                               member->getName().getTranslation(), member->getDynAttr().m_health,
                               member->getBaseAttrMod().m_maxHealth});
        }
    }
    m_partyPortraits->update(members, m_document->getGuiState().shownWindows);
}

// Returns whether CEGUI used the new position. The camera always gets the relative motion; it gets
// the wheel only when the pointer is over the game field itself, not over a window.
bool MainWindow::mouseMoved(const OIS::MouseEvent& event)
{
    const OIS::MouseState& state = event.state;
    const bool used = context().injectMousePosition(static_cast<float>(state.X.abs), static_cast<float>(state.Y.abs));
    float wheel = static_cast<float>(state.Z.rel);
    if (state.Z.rel != 0)
    {
        context().injectMouseWheelChange(wheel / 120.0f);
        // The wheel scrolls a window under the pointer; only over the game field does it zoom.
        if (context().getWindowContainingMouse() != m_gameScreenSheet)
            wheel = 0;
    }
    m_document->onCameraMove(static_cast<float>(state.X.rel), static_cast<float>(state.Y.rel), wheel);
    // The image of the item on the cursor follows every motion.
    placeCursorItemImage(state.X.abs, state.Y.abs);
    return used;
}

// Example: ID 1 with the mouse at (100, 50) gives half 16 and places the image at (84, 34). At (5,
// 5) the image is clamped to (0, 0). An ID outside 0 to 2 gives half 0.
void MainWindow::placeCursorItemImage(int x, int y)
{
    CEGUI::Window* image = widgetregistry::find("CursorItemImage");
    if (image == nullptr)
        return;
    // The ID is the size code of the item on the cursor: half the image's side.
    int half = 0;
    switch (image->getID())
    {
        case 0:
            half = 24;
            break;
        case 1:
            half = 16;
            break;
        case 2:
            half = 12;
            break;
        default:
            break;
    }
    image->setPosition(CEGUI::UVector2(CEGUI::UDim(0, static_cast<float>(std::max(0, x - half))),
                                       CEGUI::UDim(0, static_cast<float>(std::max(0, y - half)))));
}

bool MainWindow::mousePressed(const OIS::MouseEvent& event, OIS::MouseButtonID id)
{
    CEGUI::MouseButton button = ceguiButton(id);
    if (button == CEGUI::NoButton)
        return false;
    // OIS reports the motion of a capture after its presses: the GUI learns where
    // the press happened first, or a click right after a move would miss its widget.
    context().injectMousePosition(static_cast<float>(event.state.X.abs), static_cast<float>(event.state.Y.abs));
    // A press on the game field itself never goes to the GUI, and one on any
    // window never reaches the game field.
    const CEGUI::Window* target = context().getWindowContainingMouse();
    bool guiTookPress = target != m_gameScreenSheet;
    if (guiTookPress)
        context().injectMouseButtonDown(button);
    GuiState& gui = m_document->getGuiState();
    // On the ready start screen, any press goes to the Document as a start click, even one the GUI
    // also got.
    if (gui.sheet == GuiState::MAIN_MENU && m_readyToStart)
    {
        m_document->onStartScreenClick();
        return true;
    }
    Player* player = m_document->getLocalPlayer();
    // Without a local player, the result says only whether the GUI took the press.
    if (player == nullptr)
        return guiTookPress;
    // The middle button's held flag is set even for a press the GUI took.
    if (id == OIS::MB_Middle)
        gui.middleButtonHeld = true;
    if (guiTookPress)
        return true;
    // With an item on the cursor, a press on the field drops it and does nothing else.
    if (player->hasCursorItem())
    {
        m_document->onDropCursorItem();
        return false;
    }
    const float x = static_cast<float>(event.state.X.abs);
    const float y = static_cast<float>(event.state.Y.abs);
    // The click is on what lies under the pointer now: the last frame's picking may have
    // seen the pointer elsewhere, when it moved in the same capture as the press.
    if (m_overlays != nullptr && localPlayerInRegion() != nullptr)
        m_overlays->pickForPress(x, y, gui.leftButtonHeld || gui.rightButtonHeld);
    // The ground point is computed from pixels, at the position of the press itself.
    Vector ground = getGroundPosition(x, y, false);
    if (id == OIS::MB_Left)
    {
        gui.leftButtonHeld = true;
        m_document->onLeftMouseButtonClick(ground.m_x, ground.m_y);
    }
    else if (id == OIS::MB_Right)
    {
        gui.rightButtonHeld = true;
        m_document->onRightMouseButtonClick(ground.m_x, ground.m_y);
    }
    return false;
}

// Every release reaches CEGUI and clears its held flag, even when the press went to the game
// field, so nothing stays pressed.
bool MainWindow::mouseReleased(const OIS::MouseEvent& event, OIS::MouseButtonID id)
{
    CEGUI::MouseButton button = ceguiButton(id);
    if (button == CEGUI::NoButton)
        return false;
    context().injectMousePosition(static_cast<float>(event.state.X.abs), static_cast<float>(event.state.Y.abs));
    GuiState& gui = m_document->getGuiState();
    if (id == OIS::MB_Left)
        gui.leftButtonHeld = false;
    else if (id == OIS::MB_Right)
        gui.rightButtonHeld = false;
    else
        gui.middleButtonHeld = false;
    // Only left and right releases end the click on a target or item.
    if (id != OIS::MB_Middle)
    {
        gui.clickTarget = 0;
        gui.clickItem = 0;
    }
    return context().injectMouseButtonUp(button);
}

// The widget's ID is the member's object ID.
bool MainWindow::onPartyMemberClicked(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    int id = static_cast<int>(mouse.window->getID());
    WorldObject* player = localPlayerInRegion();
    WorldObject* member = player == nullptr ? nullptr : player->getRegion()->getObject(id);
    if (member == nullptr)
        return true;
    LOG_DEBUG("party member Click %i", id);
    // Marking the member as hovered makes the Document's click handlers treat it as the clicked
    // object, aimed at its position.
    m_document->getGuiState().hoveredObject = id;
    const Vector& position = member->getPosition();
    if (mouse.button == CEGUI::LeftButton)
        m_document->onLeftMouseButtonClick(position.m_x, position.m_y);
    else if (mouse.button == CEGUI::RightButton)
        m_document->onRightMouseButtonClick(position.m_x, position.m_y);
    return true;
}

bool MainWindow::keyPressed(const OIS::KeyEvent& event)
{
    // A new press ends the release mark that releaseHeldInput set for the key.
    if (static_cast<size_t>(event.key) < m_releasedKeys.size())
        m_releasedKeys.reset(static_cast<size_t>(event.key));
    GuiState& gui = m_document->getGuiState();
    // A key the options window waits for is bound there and goes nowhere else.
    if ((gui.shownWindows & SHOW_OPTIONS) && m_windowCalls.waitsForKey && m_windowCalls.waitsForKey())
    {
        if (m_windowCalls.setKeyCode)
            m_windowCalls.setKeyCode(static_cast<int>(event.key));
        return true;
    }
    // Characters go to CEGUI as whole code points.
    if (event.key == OIS::KC_UNASSIGNED)
    {
        // A key without a code carries only text.
        context().injectChar(event.text);
        return true;
    }
    // OIS key codes are CEGUI's scan codes.
    bool used = context().injectKeyDown(static_cast<CEGUI::Key::Scan>(event.key));
    if (event.text != 0)
        used = context().injectChar(event.text) || used;
    // Repetition starts only for a character typed while the chat line is shown.
    m_keyRepeat.press(event.text, (gui.shownWindows & SHOW_CHAT_LINE) != 0);
    if (event.key == OIS::KC_LSHIFT || event.key == OIS::KC_RSHIFT)
        gui.shiftHeld = true;
    // isKeyHeld is used, so a Ctrl let go at a focus change does not count.
    if (isKeyHeld(OIS::KC_LCONTROL) || isKeyHeld(OIS::KC_RCONTROL))
    {
        // The clipboard acts whether or not CEGUI used the key.
        if (event.key == KEY_COPY)
        {
            LOG_DEBUG("MainWindow:: ctrl + c pressed!");
            m_clipboard->copy(false);
        }
        else if (event.key == KEY_CUT)
        {
            LOG_DEBUG("MainWindow:: ctrl + X pressed!");
            m_clipboard->cut();
        }
        else if (event.key == KEY_PASTE)
        {
            LOG_DEBUG("MainWindow:: ctrl + V pressed!");
            m_clipboard->paste();
        }
    }
    // The Document gets the key only when CEGUI did not use it.
    if (!used)
        used = m_document->onKeyPress(static_cast<int>(event.key));
    return used;
}

bool MainWindow::keyReleased(const OIS::KeyEvent& event)
{
    // A real release ends the mark as well.
    if (static_cast<size_t>(event.key) < m_releasedKeys.size())
        m_releasedKeys.reset(static_cast<size_t>(event.key));
    // Any release, even of another key, ends the repetition.
    m_keyRepeat.release();
    bool used = context().injectKeyUp(static_cast<CEGUI::Key::Scan>(event.key));
    if (event.key == OIS::KC_LSHIFT || event.key == OIS::KC_RSHIFT)
        m_document->getGuiState().shiftHeld = false;
    if (!used)
        used = m_document->onKeyRelease(static_cast<int>(event.key));
    return used;
}
