/*
 * Builds and runs a content editor: a frame window loaded from a layout into the GameScreen
 * widget. Its widgets are entered in the widget registry, and four editor components, kept by
 * name, are initialised with the frame. A separate Ogre scene with one camera renders into a
 * texture that the preview widget shows as an image. Mouse drags over the picture turn or dolly
 * the camera, and the wheel moves it. init must build the frame before update does anything;
 * update then applies drags, checks the toggle chord and updates each component. The constructor
 * publishes the instance for getSingletonPtr and the destructor withdraws it.
 */
#include "contenteditor.h"

#include "contenteditortab.h"
#include "devtoolwindows.h"
#include "editortexture.h"
#include "editorwidgets.h"
#include "fixedobjecteditor.h"
#include "gettext.h"
#include "graphicmanager.h"
#include "guitext.h"
#include "itemeditor.h"
#include "logger.h"
#include "monstereditor.h"
#include "renderinfoeditor.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <OISMouse.h>
#include <OgreCamera.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <OgreTimer.h>
#include <OgreViewport.h>

namespace
{
namespace W = EditorWidget;

// Set by each constructor. The destructor clears it only while it still points to that editor, so
// destroying an older instance leaves a newer one reachable.
ContentEditor* s_instance = nullptr;

const char* const LAYOUT = "ContentEditor.layout";
// The camera hangs on a chain of nodes: the middle two turn the view, the last one
// places the camera and moves it along its view.
const char* const MAIN_NODE = "MainEditorCameraNode";
const char* const YAW_NODE = "EditorCameraNode";
const char* const PITCH_NODE = "EditorCamerapitchNode";
const char* const EYE_NODE = "EditorCameraEyeNode";

// The default clock; it returns 0 while there is no Ogre root.
unsigned long rootMilliseconds()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    return root != nullptr ? root->getTimer()->getMilliseconds() : 0;
}

/// The editor's widgets: the layout's tab pages hang below parts of their tab
/// controls, which the registry passes over, so they are registered on their own.
void registerWidgets(CEGUI::Window* window)
{
    // Auto windows are kept out of the registry, but their children are still visited.
    if (!window->isAutoWindow())
        widgetregistry::add(window);
    for (size_t i = 0; i < window->getChildCount(); ++i)
        registerWidgets(window->getChildAtIdx(i));
}

Ogre::SceneNode* sceneNode(Ogre::SceneManager* scene, const char* name)
{
    // Null when there is no scene or no such node, which makes every camera move a no-op without a
    // preview.
    return scene != nullptr && scene->hasSceneNode(name) ? scene->getSceneNode(name) : nullptr;
}

Ogre::RenderTarget* previewTarget()
{
    // Null when the texture manager or the preview texture is missing.
    Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr();
    if (textures == nullptr)
        return nullptr;
    Ogre::TexturePtr texture = textures->getByName(ContentEditor::TEXTURE, Ogre::RGN_DEFAULT);
    return texture ? texture->getBuffer()->getRenderTarget() : nullptr;
}

void redrawPreviewPicture()
{
    // Invalidating makes the GUI draw the picture again from the current texture contents.
    if (CEGUI::Window* picture = widgetregistry::find(W::RI_PREVIEW))
        picture->invalidate();
}
} // namespace

ContentEditor::ContentEditor() : m_clock(rootMilliseconds)
{
    s_instance = this;
}

ContentEditor::~ContentEditor()
{
    // The components first: the preview object lives in the preview scene.
    m_components.clear();
    destroyPreviewScene();
    // The frame is destroyed only while the window manager still exists.
    if (m_frame != nullptr && CEGUI::WindowManager::getSingletonPtr() != nullptr)
        CEGUI::WindowManager::getSingleton().destroyWindow(m_frame);
    if (s_instance == this)
        s_instance = nullptr;
}

ContentEditor* ContentEditor::getSingletonPtr()
{
    return s_instance;
}

void ContentEditor::setClock(std::function<unsigned long()> clock)
{
    // An empty function brings back the default root clock.
    m_clock = clock ? std::move(clock) : rootMilliseconds;
}

void ContentEditor::init(bool visible)
{
    // The chord is reset even when the build is skipped.
    m_chord.reset();
    if (widgetregistry::find("GameScreen") == nullptr)
    {
        LOG_ERROR("no game screen for the content editor");
        return;
    }
    try
    {
        build(visible);
    }
    catch (const CEGUI::Exception& e)
    {
        // A partial build is undone: the components are dropped and the frame destroyed, and
        // m_frame is left null so update does nothing.
        LOG_ERROR("content editor not built: %s", e.getMessage().c_str());
        m_components.clear();
        if (m_frame != nullptr)
            CEGUI::WindowManager::getSingleton().destroyWindow(m_frame);
        m_frame = nullptr;
    }
}

void ContentEditor::build(bool visible)
{
    CEGUI::WindowManager& manager = CEGUI::WindowManager::getSingleton();
    m_frame = manager.createWindow("TaharezLook/FrameWindow", W::FRAME);
    // Inset 2.5% from the top left of the game screen, 90% of its width and 85% of its height.
    m_frame->setPosition(CEGUI::UVector2(relativeDim(0.025f), relativeDim(0.025f)));
    m_frame->setSize(CEGUI::USize(relativeDim(0.9f), relativeDim(0.85f)));
    m_frame->setText("Content Editor");
    widgetregistry::get("GameScreen")->addChild(m_frame);

    CEGUI::Window* layout = manager.loadLayoutFromFile(LAYOUT);
    layout->setPosition(CEGUI::UVector2(relativeDim(0), relativeDim(0)));
    layout->setSize(CEGUI::USize(relativeDim(1), relativeDim(1)));
    m_frame->addChild(layout);
    // Registered after the layout is attached, so the name lookups below find the layout's
    // widgets.
    registerWidgets(m_frame);

    // Each tab control, paired with the page it shows first.
    const std::pair<const char*, const char*> firstPages[] = {{W::OBJECT_TABS, W::RENDER_INFO_TAB},
                                                              {W::RI_TABS, W::RI_MESH_PAGE},
                                                              {W::FO_TABS, W::FO_PROPERTIES_PAGE},
                                                              {W::MONSTER_TABS, W::MONSTER_PROPERTIES_PAGE}};
    for (const auto& [tabs, page] : firstPages)
        static_cast<CEGUI::TabControl*>(widgetregistry::get(tabs))->setSelectedTab(page);

    // The picture gets an image and mouse handling only when the preview scene exists.
    if (createPreviewScene())
    {
        CEGUI::Window* preview = widgetregistry::get(W::RI_PREVIEW);
        preview->setProperty("Image", IMAGE);
        preview->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                                CEGUI::Event::Subscriber(&ContentEditor::onPreviewMouseDown, this));
        // Leaving the picture is handled like a button release.
        preview->subscribeEvent(CEGUI::Window::EventMouseLeavesArea,
                                CEGUI::Event::Subscriber(&ContentEditor::onPreviewMouseUp, this));
        preview->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                                CEGUI::Event::Subscriber(&ContentEditor::onPreviewMouseUp, this));
        preview->subscribeEvent(CEGUI::Window::EventMouseWheel,
                                CEGUI::Event::Subscriber(&ContentEditor::onPreviewMouseWheel, this));
    }
    // The close button and the frame's close box both go through onCloseClicked.
    widgetregistry::get(W::CLOSE_BUTTON)
        ->subscribeEvent(CEGUI::PushButton::EventClicked,
                         CEGUI::Event::Subscriber(&ContentEditor::onCloseClicked, this));
    m_frame->subscribeEvent(CEGUI::FrameWindow::EventCloseClicked,
                            CEGUI::Event::Subscriber(&ContentEditor::onCloseClicked, this));

    // Components are created and initialised only after the widgets are registered and the first
    // pages chosen.
    createComponents();
    for (auto& [name, component] : m_components)
        component->init(m_frame);
    // Hidden only after everything is built.
    if (!visible)
        m_frame->hide();
    // Captions are set last, once every widget exists.
    updateTranslation();
}

void ContentEditor::createComponents()
{
    // Assigning replaces any component already stored under that name.
    m_components[FIXED_OBJECT_EDITOR] = std::make_unique<FixedObjectEditor>();
    m_components[RENDER_INFO_EDITOR] = std::make_unique<RenderInfoEditor>();
    m_components[ITEM_EDITOR] = std::make_unique<ItemEditor>();
    m_components[MONSTER_EDITOR] = std::make_unique<MonsterEditor>();
}

bool ContentEditor::createPreviewScene()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    auto* renderer = dynamic_cast<CEGUI::OgreRenderer*>(CEGUI::System::getSingleton().getRenderer());
    // Needs an Ogre root, a CEGUI renderer backed by Ogre and a texture manager; without them the
    // editor runs with no preview.
    if (root == nullptr || renderer == nullptr || Ogre::TextureManager::getSingletonPtr() == nullptr)
    {
        LOG_DEBUG("no preview for the content editor without a renderer");
        return false;
    }
    try
    {
        m_sceneManager = root->createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME, SCENE_MANAGER);
        // Full white ambient light; no light objects are created here.
        m_sceneManager->setAmbientLight(Ogre::ColourValue(1, 1, 1, 1));
        Ogre::Camera* camera = m_sceneManager->createCamera(CAMERA);
        camera->setNearClipDistance(0.1f);
        camera->setAspectRatio(1.0f);
        Ogre::SceneNode* node = m_sceneManager->getRootSceneNode();
        for (const char* name : {MAIN_NODE, YAW_NODE, PITCH_NODE, EYE_NODE})
        {
            // Each node is a child of the previous one, so the loop ends on the eye node, which
            // carries the camera.
            node = node->createChildSceneNode(name);
            node->setFixedYawAxis(true);
        }
        node->attachObject(camera);

        // Rendered on demand only: by a component, a wheel step or a drag over the picture.
        editortexture::create(TEXTURE, PREVIEW_SIZE, camera)->update();
        // m_guiImage records that this editor defined the image, which decides how
        // destroyPreviewScene cleans up. An image that is already defined is reused as it is.
        if (!CEGUI::ImageManager::getSingleton().isDefined(IMAGE))
            m_guiImage = editortexture::showAsImage(
                Ogre::TextureManager::getSingleton().getByName(TEXTURE, Ogre::RGN_DEFAULT), IMAGE, PREVIEW_SIZE);
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("no preview for the content editor: %s", e.getDescription().c_str());
        destroyPreviewScene();
        return false;
    }
    return true;
}

void ContentEditor::destroyPreviewScene()
{
    // Goes through editortexture when this editor made the image; otherwise only the texture is
    // removed.
    if (m_guiImage)
        editortexture::release(TEXTURE, IMAGE);
    else if (Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr())
        textures->remove(TEXTURE, Ogre::RGN_DEFAULT);
    m_guiImage = false;
    if (m_sceneManager != nullptr)
    {
        // Free particle systems of this scene wait in the graphic manager's pool.
        GraphicManager::clearParticleSystemPool();
        Ogre::Root::getSingleton().destroySceneManager(m_sceneManager);
    }
    // Left null, so a later call finds no scene to destroy.
    m_sceneManager = nullptr;
}

void ContentEditor::update(OIS::Keyboard* keyboard, OIS::Mouse* mouse)
{
    // Does nothing until a build has succeeded.
    if (m_frame == nullptr)
        return;
    if (mouse != nullptr && (m_turn || m_dolly))
    {
        // Mouse motion since the last frame drives the drag.
        const OIS::MouseState& state = mouse->getMouseState();
        steer(state.X.rel, state.Y.rel);
    }
    if (keyboard != nullptr && m_chord.isHeld(*keyboard))
        toggle();
    // Every component is updated each frame, whether the frame is visible or not.
    for (auto& [name, component] : m_components)
        component->update();
}

void ContentEditor::steer(int dx, int dy)
{
    // A turn wins over a dolly when both buttons are held.
    if (m_turn)
    {
        // Horizontal motion yaws the yaw node: dx of 10 turns it by -10 times TURN_PER_PIXEL
        // radians. Vertical motion rolls the pitch node about its local z axis.
        if (Ogre::SceneNode* yaw = sceneNode(m_sceneManager, YAW_NODE))
            yaw->yaw(Ogre::Radian(-TURN_PER_PIXEL * float(dx)), Ogre::Node::TS_LOCAL);
        if (Ogre::SceneNode* pitch = sceneNode(m_sceneManager, PITCH_NODE))
            pitch->roll(Ogre::Radian(TURN_PER_PIXEL * float(dy)), Ogre::Node::TS_LOCAL);
    }
    else if (m_dolly)
    {
        // Vertical motion moves the eye along its local z axis by DOLLY_PER_PIXEL per pixel.
        if (Ogre::SceneNode* eye = sceneNode(m_sceneManager, EYE_NODE))
            eye->translate(Ogre::Vector3(0, 0, DOLLY_PER_PIXEL * float(dy)), Ogre::Node::TS_LOCAL);
    }
    // The target renders by itself during the drag; the picture is drawn anew to show it.
    redrawPreviewPicture();
}

void ContentEditor::toggle()
{
    devtools::toggleFrame(m_frame, m_chord, m_clock());
}

bool ContentEditor::isVisible() const
{
    return m_frame != nullptr && m_frame->isVisible();
}

void ContentEditor::markComponentDirty(const std::string& name)
{
    // An unknown name does nothing.
    if (ContentEditorTab* component = getComponent(name))
        component->markListsDirty();
}

ContentEditorTab* ContentEditor::getComponent(const std::string& name) const
{
    auto it = m_components.find(name);
    return it == m_components.end() ? nullptr : it->second.get();
}

void ContentEditor::updateTranslation()
{
    // Widgets that are missing are skipped, and the texts come from the tools domain.
    for (size_t i = 0; i < W::CAPTION_COUNT; ++i)
        if (CEGUI::Window* widget = widgetregistry::find(W::CAPTIONS[i].widget))
            widget->setText(devtools::toGuiText(Gettext::translate(W::CAPTIONS[i].message, "tools")));
}

bool ContentEditor::onClose(const CEGUI::EventArgs& /*args*/)
{
    if (m_frame != nullptr)
        m_frame->hide();
    return true;
}

bool ContentEditor::onCloseClicked(const CEGUI::EventArgs& /*args*/)
{
    if (m_frame == nullptr)
        return true;
    // Toggles rather than hides, and stamps the chord with the current clock time, the same clock
    // toggle passes to devtools::toggleFrame.
    m_frame->setVisible(!m_frame->isVisible());
    m_chord.setToggled(m_clock());
    return true;
}

bool ContentEditor::onPreviewMouseDown(const CEGUI::EventArgs& args)
{
    // With auto-update on, the target renders every frame while a drag lasts.
    if (Ogre::RenderTarget* target = previewTarget())
        target->setAutoUpdated(true);
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // Only the left and right buttons start a drag; other buttons only switch auto-update on.
    if (mouse.button == CEGUI::LeftButton)
        m_turn = true;
    else if (mouse.button == CEGUI::RightButton)
        m_dolly = true;
    return true;
}

bool ContentEditor::onPreviewMouseUp(const CEGUI::EventArgs& args)
{
    // Any release or leave stops auto-update, so the texture keeps its last frame until something
    // renders it again.
    if (Ogre::RenderTarget* target = previewTarget())
        target->setAutoUpdated(false);
    // Leaving the picture names no button: a drag goes on outside it.
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    if (mouse.button == CEGUI::LeftButton)
        m_turn = false;
    else if (mouse.button == CEGUI::RightButton)
        m_dolly = false;
    return true;
}

bool ContentEditor::onPreviewMouseWheel(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // Each wheel step moves the eye WHEEL_STEP along its local z axis. One render follows, because
    // auto-update is off outside drags.
    if (Ogre::SceneNode* eye = sceneNode(m_sceneManager, EYE_NODE))
        eye->translate(Ogre::Vector3(0, 0, WHEEL_STEP * mouse.wheelChange), Ogre::Node::TS_LOCAL);
    renderPreview();
    return true;
}

void ContentEditor::renderPreview()
{
    // Nothing happens when the preview texture is missing.
    if (Ogre::RenderTarget* target = previewTarget())
    {
        target->update();
        redrawPreviewPicture();
    }
}

void ContentEditor::placePreviewCamera(Ogre::SceneManager* scene, const Ogre::Vector3& eye, const Ogre::Vector3& target)
{
    if (Ogre::SceneNode* node = sceneNode(scene, EYE_NODE))
    {
        // The position and the look target are both in the parent's space, the pitch node that the
        // eye node hangs from.
        node->setPosition(eye);
        node->lookAt(target, Ogre::Node::TS_PARENT);
    }
}
