/*
 * Builds the start screen from its layout, wires six buttons to Document operations through their
 * window IDs, and hosts the savegame list with its delete question. When OGRE exists, the
 * constructor makes a separate scene manager and camera for the menu. The first show builds the
 * camp scene; each show switches the render window's first viewport to the menu camera, and hiding
 * hands it back to the camera that was there before. update drives the character preview from the
 * clock, recreating the figure whenever the local player's key changes.
 */
#include "mainmenu.h"

#include "campscene.h"
#include "dialogwindows.h"
#include "document.h"
#include "gettext.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "guitext.h"
#include "logger.h"
#include "player.h"
#include "revision.h"
#include "savegamelist.h"
#include "scene.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <Ogre.h>

#include <chrono>

namespace
{
const char* const SCENE_MANAGER = "MainMenuSceneManager";
const char* const CAMERA = "MainMenuCamera";

// Default clock: milliseconds since the steady clock's epoch, used only for differences between
// steps.
double steadyMilliseconds()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

struct MenuButton
{
    const char* name;
    const char* label;
    void (Document::*operation)();
};

/// The six buttons in their order, each with the Document operation it calls; each label is the
/// button's name followed by "Label".
const MenuButton BUTTONS[] = {
    {"SinglePlayerButton", "Single player", &Document::onButtonStartSinglePlayer},
    {"ServerJoinButton", "Join game", &Document::onButtonJoinGame},
    {"ServerHostButton", "Host game", &Document::onButtonHostGame},
    {"CreditsButton", "Credits", &Document::onButtonCredits},
    {"MainOptionsButton", "Options", &Document::onButtonOptionsClicked},
    {"EndGameButton", "Quit", &Document::onButtonSaveExitClicked},
};

/// The render window's first viewport, which the game's scene shows too; null without OGRE.
Ogre::Viewport* firstViewport()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    Ogre::RenderWindow* window = root != nullptr ? root->getAutoCreatedWindow() : nullptr;
    return window != nullptr && window->getNumViewports() > 0 ? window->getViewport(0) : nullptr;
}
} // namespace

// A null clock is replaced by the steady clock, so m_clock is always callable.
MainMenu::MainMenu(Document* document, Clock clock)
    : Window(document), m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds))
{
    m_window = loadLayout("MainMenu.layout");
    m_window->setMousePassThroughEnabled(true);
    m_window->subscribeEvent(CEGUI::Window::EventShown, CEGUI::Event::Subscriber(&MainMenu::onShown, this));
    m_window->subscribeEvent(CEGUI::Window::EventHidden, CEGUI::Event::Subscriber(&MainMenu::onHidden, this));
    for (size_t i = 0; i < std::size(BUTTONS); ++i)
    {
        CEGUI::Window* button = widgetregistry::get(BUTTONS[i].name);
        noMultiClick(button);
        // The ID is the button's index in BUTTONS; onButton uses it to pick the operation.
        button->setID(static_cast<unsigned int>(i));
        button->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(&MainMenu::onButton, this));
        // The label lies over its button; passing mouse events through lets clicks on the text
        // reach the button.
        widgetregistry::get(std::string(BUTTONS[i].name) + "Label")->setMousePassThroughEnabled(true);
    }

    if (Ogre::Root* root = Ogre::Root::getSingletonPtr())
    {
        m_sceneManager = root->createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME, SCENE_MANAGER);
        m_camera = m_sceneManager->createCamera(CAMERA);
        m_camera->setNearClipDistance(0.1f);
        m_camera->setFarClipDistance(10000);
    }
    // This must run before updateTranslation, which dereferences both m_deleteQuestion and
    // m_savegameList.
    createSavegameList();
    updateTranslation();
}

MainMenu::~MainMenu() = default;

std::string MainMenu::getVersionText()
{
    return VELMORA_VERSION_TEXT;
}

void MainMenu::createSavegameList()
{
    CEGUI::Window* frame = widgetregistry::get("SaveGameSelectionFrame");
    frame->setInheritsAlpha(false);
    frame->setAlpha(0);
    m_savegameList = std::make_unique<SavegameList>(m_document);
    frame->addChild(m_savegameList->getCEGUIWindow());
    m_savegameList->update();
    m_savegameList->updateTranslation();
    // The question's Yes and No handlers are bound to the list object. m_deleteQuestion is
    // declared after m_savegameList, so it is destroyed first.
    m_deleteQuestion = std::make_unique<MessageQuestionWindow>(
        m_document, "DeleteChar", "Really delete savegame?", "Yes",
        CEGUI::Event::Subscriber(&SavegameList::onDeleteYes, m_savegameList.get()), "No",
        CEGUI::Event::Subscriber(&SavegameList::onDeleteNo, m_savegameList.get()));
    m_window->addChild(m_deleteQuestion->getCEGUIWindow());
}

void MainMenu::updateTranslation()
{
    for (const MenuButton& button : BUTTONS)
        setText(widgetregistry::get(std::string(button.name) + "Label"), menuText(button.label));
    setText(widgetregistry::get("VelmoraVersionLabel"), menuText("Version: ") + getVersionText());
    m_deleteQuestion->updateTranslation();
    m_savegameList->updateTranslation();
    m_savegameList->update();
}

void MainMenu::update()
{
    updateCharacterPreview();
    m_savegameList->updatePortraits();
}

void MainMenu::setSavegameListVisible(bool visible)
{
    CEGUI::Window* frame = widgetregistry::get("SaveGameSelectionFrame");
    // Returns early when the frame is already in the requested state, so the list is not refreshed
    // again.
    if (frame->isVisible() == visible)
        return;
    for (const char* name : {"SaveGameSelectionFrame", "SinglePlayerButton", "ServerJoinButton", "ServerHostButton"})
        widgetregistry::get(name)->setVisible(visible);
    if (visible)
        m_savegameList->update();
}

bool MainMenu::onShown(const CEGUI::EventArgs& /*args*/)
{
    Ogre::Viewport* viewport = firstViewport();
    // First show only: builds the scene, remembers the viewport's current camera as the one to
    // restore, and selects the default savegame.
    if (!m_sceneBuilt)
    {
        createSceneObjects();
        if (viewport != nullptr)
            m_gameCamera = viewport->getCamera();
        m_savegameList->selectDefaultSavegame();
    }
    m_savegameList->update();
    if (viewport != nullptr && m_camera != nullptr)
    {
        viewport->setCamera(m_camera);
        // The height is clamped to at least 1, so a zero-height viewport gives width/1 instead of
        // a division by zero.
        m_camera->setAspectRatio(static_cast<float>(viewport->getActualWidth()) /
                                 static_cast<float>(std::max(1, viewport->getActualHeight())));
    }
    // The camp shows through wherever no widget covers it.
    if (CEGUI::Window* sheet = widgetregistry::find("MainMenu"))
        sheet->setAlpha(0);
    return true;
}

bool MainMenu::onHidden(const CEGUI::EventArgs& /*args*/)
{
    Ogre::Viewport* viewport = firstViewport();
    // The game camera is restored only if one was remembered on the first show and the scene
    // exists.
    if (m_sceneManager != nullptr && m_sceneBuilt && viewport != nullptr && m_gameCamera != nullptr)
        viewport->setCamera(m_gameCamera);
    if (CEGUI::Window* sheet = widgetregistry::find("MainMenu"))
        sheet->setAlpha(1);
    return true;
}

void MainMenu::createSceneObjects()
{
    if (m_sceneBuilt)
        return;
    // The flag is set before the scene manager check, so without OGRE the scene still counts as
    // built and is not attempted again.
    m_sceneBuilt = true;
    if (m_sceneManager == nullptr)
        return;
    m_mainNode = m_sceneManager->getRootSceneNode()->createChildSceneNode("MainMenuMainNode");
    CampScene::build(m_sceneManager, m_mainNode, m_camera);
}

void MainMenu::destroyPreview()
{
    GraphicManager::destroyGraphicObject(m_preview);
    m_preview = nullptr;
}

void MainMenu::updateCharacterPreview()
{
    const double now = m_clock();
    // The first step yields 0 ms because m_lastStep starts at -1. Later steps yield the
    // difference, e.g. 1000.0 then 1016.7 gives 16.7. The time is taken even when there is no
    // scene, so no backlog builds up.
    const float ms = m_lastStep < 0 ? 0.0f : static_cast<float>(now - m_lastStep);
    m_lastStep = now;
    if (m_sceneManager == nullptr)
        return;
    GraphicManager::setSceneManager(m_sceneManager);
    Player* character = m_document->getLocalPlayer();
    if (character == nullptr)
    {
        if (!m_previewKey.empty())
        {
            m_previewKey.clear();
            destroyPreview();
        }
        return;
    }
    const std::string& renderInfo = character->getLook().m_renderInfo;
    // Another character of the same class and look (every one read outside a game has the id 0) is
    // another figure.
    const std::string key =
        character->getNameId() + renderInfo + "#" + std::to_string(m_document->getCharacterNumber());
    if (key != m_previewKey)
        destroyPreview();
    m_previewKey = key;
    if (m_preview == nullptr)
    {
        m_preview = GraphicManager::createGraphicObject(renderInfo, character->getNameId(), character->getId());
        // On failure the key is already stored and m_preview stays null, so the next step tries
        // creation again without destroying anything.
        if (m_preview == nullptr)
            return;
        CampScene::placeCharacter(m_preview->getTopNode());
        m_preview->setAnimationUpdateFlag(true);
    }
    Scene::updatePlayerEquipment(m_preview, character);
    m_previewAction.step(*character, ms,
                         [this](const std::string& action, float fraction)
                         {
                             m_preview->updateAction(action, fraction);
                             m_preview->update(0);
                         });
}

bool MainMenu::onButton(const CEGUI::EventArgs& args)
{
    const unsigned int button = static_cast<const CEGUI::WindowEventArgs&>(args).window->getID();
    // IDs outside the table are ignored instead of indexing past BUTTONS.
    if (button < std::size(BUTTONS))
        (m_document->*BUTTONS[button].operation)();
    return true;
}
