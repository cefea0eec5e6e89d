#include "mainwindow.h"

#include "chatarea.h"
#include "clientservices.h"
#include "clipboard.h"
#include "creature.h"
#include "dialogwindows.h"
#include "document.h"
#include "gettext.h"
#include "graphicmanager.h"
#include "logger.h"
#include "options.h"
#include "party.h"
#include "partyportraits.h"
#include "scene.h"
#include "scenesource.h"
#include "tooltipmanager.h"
#include "widgetregistry.h"
#include "world.h"

#include <CEGUI/CEGUI.h>
#include <OISException.h>
#include <OISInputManager.h>
#include <OgreRenderWindow.h>

namespace
{
const int OIS_START_POSITION = 6;
const OIS::KeyCode KEY_CUT = OIS::KC_X;
const OIS::KeyCode KEY_COPY = OIS::KC_C;
const OIS::KeyCode KEY_PASTE = OIS::KC_V;

CEGUI::UDim scale(float value)
{
    return CEGUI::UDim(value, 0);
}

CEGUI::GUIContext& context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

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
    WorldObject* getLocalPlayer() const override { return m_document->getLocalPlayer(); }
    std::string getSaveFile() const override { return m_document->getSaveFile(); }
    void onRegionSceneBuilt() override { m_document->getGuiState().changeFlags &= ~GUI_CHANGE_REGION; }

private:
    Document* m_document;
};

void setVisible(CEGUI::Window* widget, bool visible)
{
    if (widget != nullptr && widget->isVisible() != visible)
        widget->setVisible(visible);
}
} // namespace

MainWindow::MainWindow(Ogre::RenderWindow* renderWindow, Document* document)
    : m_renderWindow(renderWindow), m_document(document)
{
    bool ok = initInputDevices();
    m_clipboard = std::make_unique<VLUtil::Clipboard>();
    GraphicManager::init();
    m_sceneSource = std::make_unique<DocumentSceneSource>(document);
    m_scene = std::make_unique<Scene>(m_sceneSource.get(), renderWindow);
    if (!m_scene->isReady())
        ok = false;
    ok = setupMainMenu() && ok;
    ok = setupGameScreen() && ok;
    context().setRootWindow(m_mainMenuSheet);
    if (!ok)
        LOG_ERROR("GUI erzeugen fehlgeschlagen");
}

MainWindow::~MainWindow()
{
    m_scene.reset();
    GraphicManager::shutdown();
    if (m_inputManager != nullptr)
    {
        m_inputManager->destroyInputObject(m_mouse);
        m_inputManager->destroyInputObject(m_keyboard);
        OIS::InputManager::destroyInputSystem(m_inputManager);
    }
    m_windows.clear();
}

bool MainWindow::initInputDevices()
{
    size_t handle = 0;
    m_renderWindow->getCustomAttribute("WINDOW", &handle);
    OIS::ParamList params;
    params.insert({"WINDOW", std::to_string(handle)});
    // No grabbing: the desktop stays usable beside the game; CEGUI draws its own cursor.
    params.insert({"x11_mouse_grab", "false"});
    params.insert({"x11_keyboard_grab", "false"});
    params.insert({"x11_mouse_hide", "true"});
    try
    {
        m_inputManager = OIS::InputManager::createInputSystem(params);
        m_mouse = static_cast<OIS::Mouse*>(m_inputManager->createInputObject(OIS::OISMouse, true));
        m_mouse->setEventCallback(this);
        setMouseArea(static_cast<int>(m_renderWindow->getWidth()), static_cast<int>(m_renderWindow->getHeight()));
        // OIS's X11 mouse moves its position by the pointer's motion from a
        // starting point of (6, 6): starting there too keeps it on the pointer.
        auto& state = const_cast<OIS::MouseState&>(m_mouse->getMouseState());
        state.X.abs = OIS_START_POSITION;
        state.Y.abs = OIS_START_POSITION;
        m_keyboard = static_cast<OIS::Keyboard*>(m_inputManager->createInputObject(OIS::OISKeyboard, true));
        m_keyboard->setEventCallback(this);
        m_keyboard->setTextTranslation(OIS::Keyboard::Unicode);
    }
    catch (const OIS::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.eText);
        return false;
    }
    return true;
}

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
        m_mainMenuSheet = manager.createWindow("DefaultWindow", "MainMenu");
        widgetregistry::add(m_mainMenuSheet);

        CEGUI::Window* image = manager.createWindow("TaharezLook/StaticImage", "StartScreenImage");
        m_mainMenuSheet->addChild(image);
        image->setSize(CEGUI::USize(scale(1), scale(1)));
        image->setProperty("Image", "startscreen.png");
        image->moveToBack();
        image->setMousePassThroughEnabled(true);

        CEGUI::Window* bar = manager.createWindow("TaharezLook/ProgressBar", "LoadRessourcesProgressBar");
        m_mainMenuSheet->addChild(bar);
        bar->setPosition(CEGUI::UVector2(scale(0.3f), scale(0.9f)));
        bar->setSize(CEGUI::USize(scale(0.4f), scale(0.05f)));
        bar->setWantsMultiClickEvents(false);
        static_cast<CEGUI::ProgressBar*>(bar)->setProgress(0);
        widgetregistry::add(m_mainMenuSheet);
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
    }
    return true;
}

bool MainWindow::setupGameScreen()
{
    try
    {
        m_gameScreenSheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
        widgetregistry::add(m_gameScreenSheet);
        addWindow("saveExit", new SaveExitWindow(m_document), m_gameScreenSheet, false);
        addWindow("errorDialog", new ErrorDialogWindow(m_document), m_gameScreenSheet, false);
        addWindow("warningDialog", new WarningDialogWindow(m_document), m_mainMenuSheet, false);
        m_chatArea = std::make_unique<ChatArea>(m_gameScreenSheet);
        m_chatArea->getWidget()->setVisible(false);
        m_partyPortraits = std::make_unique<PartyPortraits>(m_gameScreenSheet);
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getMessage().c_str());
        return false;
    }
    return true;
}

void MainWindow::addWindow(const std::string& key, Window* window, CEGUI::Window* sheet, bool visible)
{
    m_windows[key].reset(window);
    sheet->addChild(window->getCEGUIWindow());
    window->getCEGUIWindow()->setVisible(visible);
}

Window* MainWindow::getWindow(const std::string& key) const
{
    auto it = m_windows.find(key);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void MainWindow::setReadyToStart(bool ready)
{
    m_readyToStart = ready;
    setVisible(widgetregistry::find("LoadRessourcesProgressBar"), !ready);
    m_document->onStartScreenClick();
}

void MainWindow::setLoadingProgress(float progress)
{
    auto* bar = static_cast<CEGUI::ProgressBar*>(widgetregistry::find("LoadRessourcesProgressBar"));
    if (bar != nullptr && bar->getProgress() != progress)
        bar->setProgress(progress);
}

void MainWindow::updateMainMenu()
{
    setVisible(widgetregistry::find("StartScreenImage"),
               (m_document->getGuiState().shownWindows & SHOW_CHAR_CREATE) == 0);
    if (Window* menu = getWindow("MainMenu"))
        menu->update();
}

void MainWindow::update(float ms)
{
    // The repetition advances first: a key that comes down in this capture
    // counts its time from now.
    if (uint32_t character = m_keyRepeat.update(ms))
    {
        context().injectChar(character);
        if (character == KeyRepeat::BACKSPACE)
            context().injectKeyDown(CEGUI::Key::Backspace);
    }
    if (m_mouse != nullptr)
        m_mouse->capture();
    if (m_keyboard != nullptr)
        m_keyboard->capture();
    m_clipboard->processEvents();

    if (TooltipManager* tooltips = TooltipManager::getSingletonPtr())
        tooltips->update(ms);

    GuiState& gui = m_document->getGuiState();
    if (Gettext::getLocaleChanged())
    {
        for (auto& [key, window] : m_windows)
            window->updateTranslation();
    }
    if (gui.changeFlags & GUI_CHANGE_SHEET)
    {
        CEGUI::Window* sheet = gui.sheet == GuiState::GAME_SCREEN ? m_gameScreenSheet : m_mainMenuSheet;
        if (gui.sheet == GuiState::MAIN_MENU)
            updateMainMenu();
        context().setRootWindow(sheet);
        if (Window* options = getWindow("Options"))
            sheet->addChild(options->getCEGUIWindow());
        ClientServices::get().stopMusic();
        gui.changeFlags &= ~GUI_CHANGE_SHEET;
    }
    if (gui.changeFlags & GUI_CHANGE_SHOWN_WINDOWS)
    {
        applyShownWindows();
        gui.changeFlags &= ~GUI_CHANGE_SHOWN_WINDOWS;
    }
    if (gui.sheet == GuiState::MAIN_MENU)
        updateMainMenu();
    if (!gui.warning.empty())
    {
        WarningDialogWindow::show(Gettext::translate(gui.warning, "menu"));
        gui.warning.clear();
    }
    if (gui.changeFlags & GUI_CHANGE_CHARACTER_PREVIEW)
    {
        m_scene->updateCharacterView();
        gui.changeFlags &= ~GUI_CHANGE_CHARACTER_PREVIEW;
    }
    // Also after a game: the scene then lets go of the region it showed.
    m_scene->update(ms);
    World* world = World::getWorld();
    WorldObject* player = world == nullptr ? nullptr : world->getLocalPlayer();
    if (player != nullptr && player->getRegion() != nullptr)
        updatePartyInfo();
    updateAmbientSound();
    updateMusic();
}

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
            const auto* member = dynamic_cast<const Creature*>(world->getPlayer(id));
            if (id == player->getId() || member == nullptr)
                continue;
            members.push_back({id, member->getEmotionImage(member->getSpeakText().m_emotion),
                               member->getName().getTranslation(), member->getDynAttr().m_health,
                               member->getBaseAttrMod().m_maxHealth});
        }
    }
    m_partyPortraits->update(members, m_document->getGuiState().shownWindows);
}

void MainWindow::applyShownWindows()
{
    const GuiState& gui = m_document->getGuiState();
    int shown = gui.shownWindows;
    if (CEGUI::Window* error = widgetregistry::find("ErrorDialogWindow"))
    {
        if (shown & SHOW_ERROR_DIALOG)
        {
            getWindow("errorDialog")->update();
            error->setVisible(true);
            error->activate();
        }
        else
            error->setVisible(false);
    }
    if (gui.sheet != GuiState::GAME_SCREEN)
        return;
    if (CEGUI::Window* saveExit = widgetregistry::find("SaveExitWindow"))
    {
        bool visible = (shown & SHOW_SAVE_EXIT) != 0;
        saveExit->setVisible(visible);
        saveExit->setModalState(visible);
    }
}

bool MainWindow::mouseMoved(const OIS::MouseEvent& event)
{
    context().injectMousePosition(static_cast<float>(event.state.X.abs), static_cast<float>(event.state.Y.abs));
    if (event.state.Z.rel != 0)
        context().injectMouseWheelChange(event.state.Z.rel / 120.0f);
    return true;
}

bool MainWindow::mousePressed(const OIS::MouseEvent& /*event*/, OIS::MouseButtonID id)
{
    CEGUI::MouseButton button = ceguiButton(id);
    if (button == CEGUI::NoButton)
        return false;
    const CEGUI::Window* target = context().getWindowContainingMouse();
    bool guiTookPress = false;
    // A press on the game field itself never goes to the GUI.
    if (target == nullptr || target != m_gameScreenSheet)
        guiTookPress = context().injectMouseButtonDown(button);
    if (m_document->getGuiState().sheet == GuiState::MAIN_MENU && m_readyToStart)
    {
        m_document->onStartScreenClick();
        return true;
    }
    return guiTookPress;
}

bool MainWindow::mouseReleased(const OIS::MouseEvent& /*event*/, OIS::MouseButtonID id)
{
    CEGUI::MouseButton button = ceguiButton(id);
    if (button == CEGUI::NoButton)
        return false;
    return context().injectMouseButtonUp(button);
}

bool MainWindow::keyPressed(const OIS::KeyEvent& event)
{
    // Characters go to CEGUI as whole code points.
    if (event.key == OIS::KC_UNASSIGNED)
    {
        context().injectChar(event.text);
        return true;
    }
    // OIS key codes are CEGUI's scan codes.
    bool used = context().injectKeyDown(static_cast<CEGUI::Key::Scan>(event.key));
    if (event.text != 0)
        used = context().injectChar(event.text) || used;
    m_keyRepeat.press(event.text, (m_document->getGuiState().shownWindows & SHOW_CHAT_LINE) != 0);
    if (m_keyboard != nullptr && m_keyboard->isModifierDown(OIS::Keyboard::Ctrl))
    {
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
    return used;
}

bool MainWindow::keyReleased(const OIS::KeyEvent& event)
{
    m_keyRepeat.release();
    return context().injectKeyUp(static_cast<CEGUI::Key::Scan>(event.key));
}
