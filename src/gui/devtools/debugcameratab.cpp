/*
 * Builds a tab with two pages: one with a combo box that sets the polygon mode of the scene's
 * "camera", and one with a picture of a render texture that a second camera, DebugCamera, renders
 * in the DefaultSceneManager. Mouse buttons over the picture set two held flags; each update
 * passes the mouse's relative motion to steer, which turns or moves the stored position and
 * orientation, and render then puts the camera there and renders the texture while the picture is
 * visible. The camera and texture are made only when CEGUI renders through OGRE and that scene
 * manager exists; otherwise the picture page stays empty and update does nothing.
 */
#include "debugcameratab.h"

#include "devtoolwindows.h"
#include "guitext.h"
#include "listitem.h"
#include "logger.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <CEGUI/RendererModules/Ogre/Texture.h>
#include <OISMouse.h>
#include <OgreCamera.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

namespace
{
const char* const SCENE_MANAGER = "DefaultSceneManager";
const char* const PLAYER_CAMERA = "camera";
const char* const CAMERA_NAME = "DebugCamera";
const char* const CAMERA_NODE = "DebugCameraNode";
const char* const TEXTURE = "debug_tex";
const char* const IMAGESET = "debug_imageset";
const char* const IMAGE = "debug_imageset/debugCam_img";

// createWindow raises CEGUI's exception for an unknown type or a taken name, which the constructor
// catches.
CEGUI::Window* createWidget(const char* type, const char* name, CEGUI::Window* parent)
{
    CEGUI::Window* widget = CEGUI::WindowManager::getSingleton().createWindow(type, name);
    parent->addChild(widget);
    return widget;
}
} // namespace

const CEGUI::String DebugCameraTab::WidgetTypeName = devtools::DebugWindowTypeName::DEBUG_CAMERA;

DebugCameraTab::DebugCameraTab(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name)
{
    setText("Camera");
    try
    {
        build();
    }
    catch (const CEGUI::Exception& e)
    {
        // m_view may already be set when a later step throws; it is reset so update and render
        // never use it.
        devtools::dropBrokenContents(this, e);
        m_view = nullptr;
    }
}

void DebugCameraTab::build()
{
    auto* tabs = static_cast<CEGUI::TabControl*>(createWidget("TaharezLook/TabControl", "DebugCameraTabTabs", this));
    tabs->setPosition(CEGUI::UVector2(relativeDim(0), relativeDim(0)));
    tabs->setSize(CEGUI::USize(relativeDim(1), relativeDim(1)));

    // A tab control finds its pages by name path: their names hold no "/".
    CEGUI::Window* options = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/TabContentPane",
                                                                               "DebugCameraTab_PlayerCamOptions");
    options->setText("PlayerCam Options");
    tabs->addTab(options);
    createViewModes(options);

    // The camera comes before the picture page so that createView runs only when the image that
    // the picture names exists.
    bool camera = createDebugCamera();

    CEGUI::Window* viewPage = CEGUI::WindowManager::getSingleton().createWindow("TaharezLook/TabContentPane",
                                                                                "DebugCameraTab_DebugCamViewTab");
    viewPage->setText("DebugCam");
    tabs->addTab(viewPage);
    if (camera)
        createView(viewPage);
    widgetregistry::add(options);
    widgetregistry::add(viewPage);
}

void DebugCameraTab::createViewModes(CEGUI::Window* page)
{
    auto* modes = static_cast<CEGUI::Combobox*>(
        createWidget("TaharezLook/Combobox", "DebugCameraTab/PlayerCamOptions/ViewModes", page));
    modes->setPosition(CEGUI::UVector2(relativeDim(0.05f), relativeDim(0.05f)));
    modes->setSize(CEGUI::USize(relativeDim(0.4f), relativeDim(1)));
    // Read-only, so only the three entries below can be chosen.
    modes->setReadOnly(true);
    const char* const names[] = {"Solid", "Wireframe", "Point"};
    // The handler chooses the mode by the item's text, not by this index.
    for (unsigned int i = 0; i < 3; ++i)
        modes->addItem(new ListItem(names[i], i));
    modes->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                          CEGUI::Event::Subscriber(&DebugCameraTab::onViewModeSelected, this));
}

bool DebugCameraTab::createDebugCamera()
{
    // Null when CEGUI renders through another renderer; the GUI texture below has to wrap an OGRE
    // texture.
    auto* renderer = dynamic_cast<CEGUI::OgreRenderer*>(CEGUI::System::getSingleton().getRenderer());
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (renderer == nullptr || root == nullptr || !root->hasSceneManager(SCENE_MANAGER))
    {
        LOG_ERROR("no scene for the debug camera");
        return false;
    }
    try
    {
        m_sceneManager = root->getSceneManager(SCENE_MANAGER);
        // OGRE raises an exception for a camera name that is already taken, so a second tab in the
        // same scene is reported and gets no camera.
        m_camera = m_sceneManager->createCamera(CAMERA_NAME);
        m_camera->setNearClipDistance(0.1f);
        m_camera->setFarClipDistance(5000.0f);

        // A square texture without mipmaps that can be rendered into; its size also sets the image
        // area and the aspect ratio below.
        Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(
            TEXTURE, Ogre::RGN_DEFAULT, Ogre::TEX_TYPE_2D, TEXTURE_SIZE, TEXTURE_SIZE, 0, Ogre::PF_R8G8B8A8,
            Ogre::TU_RENDERTARGET);
        m_target = texture->getBuffer()->getRenderTarget();
        // Rendered by the tab, and only while its picture shows.
        m_target->setAutoUpdated(false);
        // One viewport at Z order 0 covering the whole texture.
        Ogre::Viewport* viewport = m_target->addViewport(m_camera, 0, 0, 0, 1, 1);
        viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
        viewport->setBackgroundColour(Ogre::ColourValue::Black);
        viewport->setOverlaysEnabled(false);
        // The texture is square, so the camera's aspect is 1 whatever size the picture has on
        // screen.
        m_camera->setAspectRatio(1.0f);

        CEGUI::Texture& guiTexture = renderer->createTexture(IMAGESET, texture);
        auto& image = static_cast<CEGUI::BasicImage&>(CEGUI::ImageManager::getSingleton().create("BasicImage", IMAGE));
        image.setTexture(&guiTexture);
        // The image is the whole texture in pixels; with auto scaling off it keeps that size
        // whatever the display resolution.
        image.setArea(CEGUI::Rectf(0, 0, float(TEXTURE_SIZE), float(TEXTURE_SIZE)));
        image.setAutoScaled(CEGUI::ASM_Disabled);
        // The first render attaches the camera to its node and fills the picture before any
        // update.
        render();
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("no debug camera: %s", e.getDescription().c_str());
        // With m_camera null, update returns at once, so render never runs on a half-made setup.
        m_camera = nullptr;
        m_target = nullptr;
        return false;
    }
    return true;
}

void DebugCameraTab::createView(CEGUI::Window* page)
{
    m_view = createWidget("TaharezLook/StaticImage", "DebugCameraTab/DebugCamView", page);
    m_view->setPosition(CEGUI::UVector2(relativeDim(0.05f), relativeDim(0.05f)));
    m_view->setSize(CEGUI::USize(relativeDim(0.9f), relativeDim(0.9f)));
    m_view->setProperty("Image", IMAGE);
    m_view->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                           CEGUI::Event::Subscriber(&DebugCameraTab::onMouseDown, this));
    m_view->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                           CEGUI::Event::Subscriber(&DebugCameraTab::onMouseUp, this));
    // Leaving the picture runs the button-up handler as well; that handler says why a drag goes
    // on.
    m_view->subscribeEvent(CEGUI::Window::EventMouseLeavesArea,
                           CEGUI::Event::Subscriber(&DebugCameraTab::onMouseUp, this));
}

bool DebugCameraTab::onViewModeSelected(const CEGUI::EventArgs& args)
{
    // The combo box's subscription delivers window event args whose window is the combo box
    // itself.
    auto* modes = static_cast<CEGUI::Combobox*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    const CEGUI::ListboxItem* item = modes->getSelectedItem();
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (item == nullptr || root == nullptr || !root->hasSceneManager(SCENE_MANAGER))
        return true;
    // Without a game there is no player's camera to change.
    Ogre::SceneManager* scene = root->getSceneManager(SCENE_MANAGER);
    if (!scene->hasCamera(PLAYER_CAMERA))
        return true;
    // Any text other than "Solid" or "Wireframe" gives points.
    Ogre::PolygonMode mode = Ogre::PM_POINTS;
    if (item->getText() == "Solid")
        mode = Ogre::PM_SOLID;
    else if (item->getText() == "Wireframe")
        mode = Ogre::PM_WIREFRAME;
    // Only the player's camera changes; the debug camera keeps solid polygons.
    scene->getCamera(PLAYER_CAMERA)->setPolygonMode(mode);
    return true;
}

bool DebugCameraTab::onMouseDown(const CEGUI::EventArgs& args)
{
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    // Other buttons are ignored; both flags can be set at once, and steer then prefers the left
    // one.
    if (mouse.button == CEGUI::LeftButton)
        m_leftHeld = true;
    else if (mouse.button == CEGUI::RightButton)
        m_rightHeld = true;
    return true;
}

bool DebugCameraTab::onMouseUp(const CEGUI::EventArgs& args)
{
    // Leaving the picture arrives without a button: a drag goes on outside.
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    if (mouse.button == CEGUI::LeftButton)
        m_leftHeld = false;
    else if (mouse.button == CEGUI::RightButton)
        m_rightHeld = false;
    return true;
}

void DebugCameraTab::steer(int dx, int dy)
{
    if (m_leftHeld)
    {
        // As OGRE's camera turns: about the vertical, then about its own horizontal axis.
        m_orientation =
            Ogre::Quaternion(Ogre::Radian(float(dx) * TURN_PER_PIXEL), Ogre::Vector3::UNIT_Y) * m_orientation;
        m_orientation =
            m_orientation * Ogre::Quaternion(Ogre::Radian(float(dy) * TURN_PER_PIXEL), Ogre::Vector3::UNIT_X);
        // Repeated products drift from unit length; normalising keeps the quaternion a pure
        // rotation.
        m_orientation.normalise();
    }
    else if (m_rightHeld)
        m_position += m_orientation * Ogre::Vector3(0, 0, MOVE_PER_PIXEL * float(dy));
}

void DebugCameraTab::update(OIS::Keyboard* /*keyboard*/, OIS::Mouse* mouse)
{
    if (m_camera == nullptr)
        return;
    // Motion is read every frame wherever the pointer is; only the held flags decide whether it
    // steers.
    if (mouse != nullptr)
    {
        const OIS::MouseState& state = mouse->getMouseState();
        steer(state.X.rel, state.Y.rel);
    }
    // A page not selected or a hidden panel makes the picture not effectively visible, and nothing
    // is rendered.
    if (m_view != nullptr && m_view->isEffectiveVisible())
        render();
}

void DebugCameraTab::render()
{
    // Clearing the scene takes the camera's node with it.
    Ogre::SceneNode* node = m_sceneManager->hasSceneNode(CAMERA_NODE)
                                ? m_sceneManager->getSceneNode(CAMERA_NODE)
                                : m_sceneManager->getRootSceneNode()->createChildSceneNode(CAMERA_NODE);
    // The camera is attached only once; a node made anew gets it again here.
    if (!m_camera->isAttached())
        node->attachObject(m_camera);
    // Position and orientation are applied on every render so that steering shows in the next
    // picture.
    node->setPosition(m_position);
    node->setOrientation(m_orientation);
    // The texture is not auto-updated, so it renders only here.
    m_target->update();
    if (m_view != nullptr)
        m_view->invalidate();
}
