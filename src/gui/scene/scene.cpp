/*
 * Builds and drives the Ogre view of the game. The main scene manager shows the region, with a
 * camera that follows the player and an orthographic minimap camera that renders into a texture. A
 * separate scene manager renders the local player's preview into a second texture, and both
 * textures become GUI images. update() rebuilds the region scene when the player's region id
 * changes, moves the camera and lights, and keeps m_objects in step with the region's objects. The
 * GraphicManager's scene manager is switched to the character scene manager only while the preview
 * is worked on, and is switched back on every return path. If construction throws, m_ready stays
 * false and update() does nothing; the destructor takes down whatever was made.
 */
#include "scene.h"

#include "creature.h"
#include "dropitem.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "item.h"
#include "itemlist.h"
#include "logger.h"
#include "player.h"
#include "random.h"
#include "region.h"
#include "renderinforegistry.h"
#include "scenesource.h"
#include "scriptobject.h"
#include "sound.h"
#include "world.h"
#include "worldobject.h"

#include <CEGUI/BasicImage.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <CEGUI/System.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreImage.h>
#include <OgreLight.h>
#include <OgreMeshManager.h>
#include <OgreRenderTexture.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStaticGeometry.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <set>

namespace
{
// The main scene manager is looked up by this name and reused when it already exists. The
// character scene manager is created anew by each scene and destroyed with it.
const char* const MAIN_SCENE_MANAGER = "DefaultSceneManager";
const char* const CHARACTER_SCENE_MANAGER = "CharacterSceneManager";
const char* const MINIMAP_TEXTURE = "minimap_tex";
const char* const CHARACTER_TEXTURE = "character_tex";
const char* const GROUND_GEOMETRY = "StaticGeometry";
const char* const GROUND_MESH = "ground";
const char* const HERO_LIGHT = "HeroLight";
const char* const REGION_LIGHT = "RegionLight";
/// The ground mesh is this many world units wide; one copy covers a cell of 4 units.
const float GROUND_MESH_SIZE = 200.0f;
const float CELL_SIZE = 4.0f;
// Turns the camera's pitch and yaw from degrees into radians, using pi to five digits.
const float DEGREES = 3.14159f / 180.0f;

// The game's ground plane (x, y) maps to Ogre's x and z, and height maps to Ogre's y, all scaled
// by SCENE_SCALE. For example, (10, 5, 1.4) becomes (10s, 1.4s, 5s), where s is SCENE_SCALE.
Ogre::Vector3 scenePosition(float x, float y, float height)
{
    return Ogre::Vector3(x * SCENE_SCALE, height * SCENE_SCALE, y * SCENE_SCALE);
}

// Takes the red, green and blue values of the region light's current colour; alpha defaults to
// opaque.
Ogre::ColourValue colour(const RegionLight& light, float alpha = 1.0f)
{
    return Ogre::ColourValue(light.m_current[0], light.m_current[1], light.m_current[2], alpha);
}

/// A render texture of the textures' common form, not updated by the frame loop.
Ogre::RenderTexture* createRenderTexture(const std::string& name, const std::string& group)
{
    // A square texture of TEXTURE_SIZE with no mipmaps, in RGBA8, usable as a render target.
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(
        name, group, Ogre::TEX_TYPE_2D, Scene::TEXTURE_SIZE, Scene::TEXTURE_SIZE, 0, Ogre::PF_R8G8B8A8,
        Ogre::TU_RENDERTARGET);
    Ogre::RenderTexture* target = texture->getBuffer()->getRenderTarget();
    // Never rendered by the frame loop. The minimap renders only in createScene, and the character
    // view only in createCharacterView and updateCharacterView.
    target->setAutoUpdated(false);
    return target;
}

// Clears colour and depth on each render and draws no overlays. The camera's aspect ratio is taken
// from the viewport, which is 1 for these square textures.
Ogre::Viewport* addTextureViewport(Ogre::RenderTexture* target, Ogre::Camera* camera, const Ogre::ColourValue& back)
{
    Ogre::Viewport* viewport = target->addViewport(camera);
    viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
    viewport->setOverlaysEnabled(false);
    viewport->setBackgroundColour(back);
    camera->setAspectRatio(Ogre::Real(viewport->getActualWidth()) / Ogre::Real(viewport->getActualHeight()));
    return viewport;
}

// Null when there is no CEGUI system or its renderer is not the Ogre one; in that case build()
// makes no GUI images.
CEGUI::OgreRenderer* guiRenderer()
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    return system != nullptr ? dynamic_cast<CEGUI::OgreRenderer*>(system->getRenderer()) : nullptr;
}

/// The texture as the image "<imageset>/<image>" of the GUI, covering it whole.
void createGuiImage(CEGUI::OgreRenderer* renderer, const std::string& textureName, const std::string& imageset,
                    const std::string& image)
{
    // CEGUI errors are logged rather than thrown, so a missing image does not make the scene fail.
    // The image covers the whole texture, and auto scaling is disabled.
    try
    {
        Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName(textureName, Ogre::RGN_AUTODETECT);
        CEGUI::Texture& guiTexture = renderer->createTexture(imageset, texture);
        auto& basic = static_cast<CEGUI::BasicImage&>(
            CEGUI::ImageManager::getSingleton().create("BasicImage", imageset + "/" + image));
        basic.setTexture(&guiTexture);
        basic.setArea(CEGUI::Rectf(0, 0, float(Scene::TEXTURE_SIZE), float(Scene::TEXTURE_SIZE)));
        basic.setAutoScaled(CEGUI::ASM_Disabled);
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_ERROR("can't show %s in the GUI: %s", textureName.c_str(), e.getMessage().c_str());
    }
}

// The image is destroyed before the texture it uses. The texture is destroyed only if the renderer
// still defines it.
void destroyGuiImage(CEGUI::OgreRenderer* renderer, const std::string& imageset, const std::string& image)
{
    try
    {
        CEGUI::ImageManager::getSingleton().destroy(imageset + "/" + image);
        if (renderer->isTextureDefined(imageset))
            renderer->destroyTexture(imageset);
    }
    catch (const CEGUI::Exception& e)
    {
        LOG_WARNING("can't remove the image %s: %s", image.c_str(), e.getMessage().c_str());
    }
}

/// The graphic type of the object: a player's comes from its look, a script object
/// names its render info itself.
std::string graphicTypeOf(const GameObject* object)
{
    // The checks run in order. Any Player takes its look's render info, whatever its type string.
    // A script object is used only when its type is "SCRIPTOBJECT" and the cast succeeds.
    // Everything else goes through the subtype mapping, which gives an empty type when the subtype
    // is unmapped, and then no graphic object is made.
    if (auto* player = dynamic_cast<const Player*>(object))
        return player->getLook().m_renderInfo;
    if (object->getType() == "SCRIPTOBJECT")
        if (auto* scriptObject = dynamic_cast<const ScriptObject*>(object))
            return scriptObject->getRenderInfo();
    return RenderInfoRegistry::getGraphicType(object->getSubtype());
}
} // namespace

// If build() throws, m_ready stays false, so update() and updateCharacterView() return at once.
// The destructor still removes every member that build() managed to make.
Scene::Scene(SceneSource* source, Ogre::RenderWindow* window) : m_source(source), m_window(window)
{
    try
    {
        build();
        m_ready = true;
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("can't make the scene: %s", e.getDescription().c_str());
    }
}

void Scene::build()
{
    Ogre::Root& root = Ogre::Root::getSingleton();
    m_sceneManager =
        root.hasSceneManager(MAIN_SCENE_MANAGER)
            ? root.getSceneManager(MAIN_SCENE_MANAGER)
            : root.createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME, MAIN_SCENE_MANAGER);
    // Set first, so that graphic objects made from here on go into the main scene.
    GraphicManager::setSceneManager(m_sceneManager);

    m_camera = m_sceneManager->createCamera("camera");
    m_camera->setNearClipDistance(0.1f * SCENE_SCALE);
    // A start screen's viewport is taken over and handed back at the end.
    if (m_window->hasViewportWithZOrder(0))
    {
        m_viewport = m_window->getViewportByZOrder(0);
        m_previousCamera = m_viewport->getCamera();
        m_viewport->setCamera(m_camera);
    }
    else
    {
        m_viewport = m_window->addViewport(m_camera, 0);
    }
    // Opaque black background.
    m_viewport->setBackgroundColour(Ogre::ColourValue(0, 0, 0, 1));
    // Matches the window's shape; a viewport taken over from a start screen may have a different
    // size.
    m_camera->setAspectRatio(Ogre::Real(m_viewport->getActualWidth()) / Ogre::Real(m_viewport->getActualHeight()));

    // Every build maps the object type "gold" to the mesh itself. Because the type contains
    // ".mesh", updatePlayerEquipment appends no item suffix to it.
    RenderInfoRegistry::registerGraphicMapping("gold", "gold.mesh");

    // Orthographic, so the minimap has no perspective. Its position and ortho window are set per
    // region in createScene.
    m_minimapCamera = m_sceneManager->createCamera("minimap_camera");
    m_minimapCamera->setNearClipDistance(10.0f * SCENE_SCALE);
    m_minimapCamera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
    m_minimapCamera->setFOVy(Ogre::Degree(90));
    m_minimapTarget = createRenderTexture(MINIMAP_TEXTURE, Ogre::RGN_DEFAULT);
    addTextureViewport(m_minimapTarget, m_minimapCamera, Ogre::ColourValue(0, 0, 0, 0));
    // Runs after both cameras exist, since it attaches both of them.
    attachCameras();

    createCharacterView();

    // m_guiImages records whether the images were made, so that the destructor removes them only
    // in that case.
    if (CEGUI::OgreRenderer* renderer = guiRenderer())
    {
        createGuiImage(renderer, MINIMAP_TEXTURE, "minimap", "minimap_img");
        createGuiImage(renderer, CHARACTER_TEXTURE, "character", "character_img");
        m_guiImages = true;
    }
}

Scene::~Scene()
{
    clearObjects();
    // Read before anything else is torn down; it is used at the end to point the GraphicManager
    // back at the main scene manager.
    Ogre::SceneManager* previous = GraphicManager::getSceneManager();
    destroyPreview();
    if (m_guiImages)
    {
        if (CEGUI::OgreRenderer* renderer = guiRenderer())
        {
            destroyGuiImage(renderer, "minimap", "minimap_img");
            destroyGuiImage(renderer, "character", "character_img");
        }
    }
    // Whatever a failed construction made is taken down as well.
    if (m_minimapTarget != nullptr)
        Ogre::TextureManager::getSingleton().remove(MINIMAP_TEXTURE, Ogre::RGN_DEFAULT);
    if (m_characterTarget != nullptr)
        Ogre::TextureManager::getSingleton().remove(CHARACTER_TEXTURE, Ogre::RGN_DEFAULT);
    if (m_characterSceneManager != nullptr)
        Ogre::Root::getSingleton().destroySceneManager(m_characterSceneManager);
    // A viewport taken from a start screen gets its earlier camera back, and a viewport this scene
    // added is removed. A null m_viewport means neither happened.
    if (m_previousCamera != nullptr)
        m_viewport->setCamera(m_previousCamera);
    else if (m_viewport != nullptr)
        m_window->removeViewport(0);
    // Without a main scene manager, none of the nodes or cameras below exist.
    if (m_sceneManager == nullptr)
        return;
    // Nodes are destroyed before the cameras attached to them.
    if (m_cameraNode != nullptr)
        m_sceneManager->destroySceneNode(m_cameraNode);
    if (m_minimapCameraNode != nullptr)
        m_sceneManager->destroySceneNode(m_minimapCameraNode);
    if (m_camera != nullptr)
        m_sceneManager->destroyCamera(m_camera);
    if (m_minimapCamera != nullptr)
        m_sceneManager->destroyCamera(m_minimapCamera);
    // Keeps the GraphicManager from being left on the character scene manager destroyed above.
    if (previous == m_characterSceneManager)
        GraphicManager::setSceneManager(m_sceneManager);
}

void Scene::attachCameras()
{
    // Cameras hang on nodes of the main scene, which clearing the scene destroys.
    m_cameraNode = m_sceneManager->getRootSceneNode()->createChildSceneNode();
    m_cameraNode->attachObject(m_camera);
    // Turning around the player must not roll the view.
    m_cameraNode->setFixedYawAxis(true);
    // Starts 30 units up and 30 units back, looking at the origin; update() moves it to the
    // player.
    m_cameraNode->setPosition(0, 30 * SCENE_SCALE, 30 * SCENE_SCALE);
    m_cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);
    m_minimapCameraNode = m_sceneManager->getRootSceneNode()->createChildSceneNode();
    // Positioned over the region in createScene.
    m_minimapCameraNode->attachObject(m_minimapCamera);
}

// Uses full white ambient light, so the figure is shown evenly lit without any light objects.
void Scene::createCharacterView()
{
    Ogre::Root& root = Ogre::Root::getSingleton();
    m_characterSceneManager =
        root.createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME, CHARACTER_SCENE_MANAGER);
    m_characterSceneManager->setAmbientLight(Ogre::ColourValue(1, 1, 1));
    Ogre::Camera* camera = m_characterSceneManager->createCamera("char_camera");
    camera->setNearClipDistance(0.1f * SCENE_SCALE);
    // Matches the square character texture.
    camera->setAspectRatio(1.0f);
    // Turning the node at the origin swings the camera round the figure.
    Ogre::SceneNode* pivot =
        m_characterSceneManager->getRootSceneNode()->createChildSceneNode("CharacterCamNode", Ogre::Vector3::ZERO);
    // The eye sits 3 units out along +x at a height of 1.2 and looks horizontally at the same
    // height on the axis, so it faces -x towards a figure at the origin.
    Ogre::SceneNode* eye = pivot->createChildSceneNode(Ogre::Vector3(3 * SCENE_SCALE, 1.2f * SCENE_SCALE, 0));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(0, 1.2f * SCENE_SCALE, 0), Ogre::Node::TS_WORLD);
    m_characterTarget = createRenderTexture(CHARACTER_TEXTURE, Ogre::RGN_DEFAULT);
    addTextureViewport(m_characterTarget, camera, Ogre::ColourValue(0, 0, 0, 1));
    // This first render has an empty scene, so the texture starts out cleared to black.
    m_characterTarget->update();
}

void Scene::update(float elapsedMs)
{
    if (!m_ready)
        return;
    // The game ended: a new game in the same region builds the scene again.
    World* world = World::getWorld();
    if (m_regionId != -1 && (world == nullptr || world->getLocalPlayer() == nullptr))
        forgetRegion();
    // Outside a game the character of the start menu has no region: only its preview shows.
    Player* player = getLocalPlayer();
    // Runs before the region check, so the preview stays current even on the start menu.
    updateCharacterView();
    Region* region = player != nullptr ? player->getRegion() : nullptr;
    if (region == nullptr)
        return;

    if (player->getRegionId() != m_regionId)
    {
        // A new region is built only once the player is active. Until then this update returns
        // before moving the camera.
        if (player->getState() != GameObject::STATE_ACTIVE)
            return;
        createScene(region);
        // The source is told before m_regionId is updated.
        m_source->onRegionSceneBuilt();
        m_regionId = player->getRegionId();
    }

    Vector target = player->getPosition();
    const PlayerCamera playerCamera = player->getCamera();
    float distance = playerCamera.m_distance;
    float pitch = playerCamera.m_pitch;
    float yaw = playerCamera.m_yaw;
    // In cutscene mode, the region's camera replaces the player's camera: its target, distance and
    // the angles theta and phi.
    if (region->getCutsceneMode())
    {
        const RegionCamera& camera = region->getCamera();
        target = camera.m_position;
        distance = camera.m_distance;
        pitch = camera.m_theta;
        yaw = camera.m_phi;
    }
    // Puts the camera on a sphere around the target. With distance 10, pitch 30 and yaw 0, it sits
    // 8.66 units along +x and 5 units up. Yaw 90 moves it to -z instead. Its height ignores the
    // target's height, and it looks at a point 1.4 units above the target.
    const float d = distance * SCENE_SCALE;
    const float p = pitch * DEGREES;
    const float q = yaw * DEGREES;
    m_cameraNode->setPosition(target.m_x * SCENE_SCALE + d * std::cos(p) * std::cos(q), d * std::sin(p),
                              target.m_y * SCENE_SCALE - d * std::cos(p) * std::sin(q));
    m_cameraNode->lookAt(scenePosition(target.m_x, target.m_y, 1.4f), Ogre::Node::TS_WORLD);

    // The sound listener takes game coordinates, not scene coordinates.
    SoundSystem::setListenerPosition(target.m_x, target.m_y);

    // The lights exist only after createScene, and clearScene removes them again, so their
    // existence is checked by name.
    if (m_sceneManager->hasLight(HERO_LIGHT))
    {
        Ogre::Light* hero = m_sceneManager->getLight(HERO_LIGHT);
        hero->getParentSceneNode()->setPosition(scenePosition(target.m_x, target.m_y, 6.0f));
        hero->setDiffuseColour(colour(region->getLight(Region::LIGHT_HERO)));
    }
    if (m_sceneManager->hasLight(REGION_LIGHT))
    {
        Ogre::Light* light = m_sceneManager->getLight(REGION_LIGHT);
        light->setDiffuseColour(colour(region->getLight(Region::LIGHT_DIRECTIONAL)));
        light->setSpecularColour(colour(region->getLight(Region::LIGHT_DIRECTIONAL)));
    }
    // Ambient light follows the region's light on every update.
    m_sceneManager->setAmbientLight(colour(region->getLight(Region::LIGHT_AMBIENT)));

    updateGraphicObjects(region, elapsedMs);
}

// The default source shows the world's local player, or nobody when there is no world.
Player* SceneSource::getLocalPlayer() const
{
    World* world = World::getWorld();
    return world != nullptr ? world->getLocalPlayer() : nullptr;
}

Player* Scene::getLocalPlayer() const
{
    // Goes through the source, so a source can supply another character, such as the start menu's.
    return m_source->getLocalPlayer();
}

void Scene::clearRegionScene()
{
    // Graphic objects, sounds, static geometry and the particle pool are released before
    // clearScene destroys the scene's nodes and objects.
    clearObjects();
    SoundSystem::deleteAllSoundObjects();
    GraphicManager::clearStaticGeometry();
    GraphicManager::clearParticleSystemPool();
    // Cameras outlive the clearing; their nodes do not.
    m_cameraNode->detachObject(m_camera);
    m_minimapCameraNode->detachObject(m_minimapCamera);
    m_sceneManager->clearScene();
    // The cameras are reattached to new nodes, so m_cameraNode and m_minimapCameraNode are valid
    // again.
    attachCameras();
}

void Scene::forgetRegion()
{
    clearRegionScene();
    // -1 means no region is shown, so the next update with an active player rebuilds the scene
    // even for the same region.
    m_regionId = -1;
}

void Scene::createScene(Region* region)
{
    clearRegionScene();
    // Clearing the preview and its key makes updateCharacterView build, render and save the
    // preview again.
    destroyPreview();
    m_previewKey.clear();
    updateCharacterView();

    // Created before createGround adds the ground cells to it, and built after that.
    Ogre::StaticGeometry* ground = m_sceneManager->createStaticGeometry(GROUND_GEOMETRY);

    Ogre::Light* hero = m_sceneManager->createLight(HERO_LIGHT);
    hero->setType(Ogre::Light::LT_POINT);
    hero->setSpecularColour(Ogre::ColourValue(0, 0, 0));
    // The range is 20 units, and the quadratic term is divided by SCENE_SCALE squared, so the
    // falloff is the same when measured in game units.
    hero->setAttenuation(20 * SCENE_SCALE, 0.5f, 0.0f, 0.025f / (SCENE_SCALE * SCENE_SCALE));
    hero->setDiffuseColour(colour(region->getLight(Region::LIGHT_HERO)));
    hero->setCastShadows(false);
    // Attached at the origin; update() moves its node above the target.
    m_sceneManager->getRootSceneNode()->createChildSceneNode()->attachObject(hero);

    Ogre::Light* light = m_sceneManager->createLight(REGION_LIGHT);
    light->setType(Ogre::Light::LT_DIRECTIONAL);
    light->setDiffuseColour(colour(region->getLight(Region::LIGHT_DIRECTIONAL)));
    light->setSpecularColour(colour(region->getLight(Region::LIGHT_DIRECTIONAL)));
    light->setCastShadows(true);
    Ogre::SceneNode* lightNode = m_sceneManager->getRootSceneNode()->createChildSceneNode();
    lightNode->attachObject(light);
    // Shines down diagonally along (-1, -1, -1).
    lightNode->setDirection(Ogre::Vector3(-1, -1, -1).normalisedCopy(), Ogre::Node::TS_WORLD);

    // Static objects go to the GraphicManager by graphic type and get no entry in m_objects, so
    // they are never updated afterwards.
    for (const auto& entry : region->getStaticObjects())
        insertObject(entry.second.get(), true);
    GraphicManager::buildStaticGeometry();

    const float dimx = region->getDimX();
    const float dimy = region->getDimY();
    const float m = std::max(dimx, dimy);
    // Centred over the region, whose cells are 4 units each. With dimx 10 and dimy 6, m is 10, the
    // camera sits at (20s, 40s, 12s + 1) and the ortho window is 40s square, which covers the 40s
    // by 24s region. The extra 1 on z keeps the view direction from being exactly vertical.
    m_minimapCameraNode->setPosition(2 * dimx * SCENE_SCALE, 4 * m * SCENE_SCALE, 2 * dimy * SCENE_SCALE + 1);
    m_minimapCameraNode->lookAt(Ogre::Vector3(2 * dimx * SCENE_SCALE, 0, 2 * dimy * SCENE_SCALE), Ogre::Node::TS_WORLD);
    m_minimapCamera->setOrthoWindow(4 * m * SCENE_SCALE, 4 * m * SCENE_SCALE);

    m_sceneManager->setAmbientLight(Ogre::ColourValue(1, 1, 1));
    Ogre::Entity* groundEntity = createGround(region, ground);
    try
    {
        ground->build();
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("can't build the ground: %s", e.getDescription().c_str());
    }
    // The static geometry has taken copies of the cells by now, so the template entity is no
    // longer needed. Destroying it also frees its name for the next region.
    if (groundEntity != nullptr)
        m_sceneManager->destroyEntity(groundEntity);

    // The minimap is rendered once, with ambient 0.4 and the hero light hidden. The region's
    // ambient is restored afterwards.
    m_sceneManager->setAmbientLight(Ogre::ColourValue(0.4f, 0.4f, 0.4f));
    // The hero light has not found the player yet: it would light one corner of the map.
    hero->setVisible(false);
    m_minimapTarget->update();
    hero->setVisible(true);
    m_sceneManager->setAmbientLight(colour(region->getLight(Region::LIGHT_AMBIENT)));
}

Ogre::Entity* Scene::createGround(Region* region, Ogre::StaticGeometry* geometry)
{
    // A region without a ground material gets no ground.
    if (region->getGround().empty())
        return nullptr;
    Ogre::Entity* entity = nullptr;
    try
    {
        if (!Ogre::MeshManager::getSingleton().resourceExists(GROUND_MESH, Ogre::RGN_DEFAULT))
        {
            // Made once and then reused: a 200-unit plane facing up, with a single segment and
            // texture coordinates tiled once.
            Ogre::MeshManager::getSingleton().createPlane(GROUND_MESH, Ogre::RGN_DEFAULT,
                                                          Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), GROUND_MESH_SIZE,
                                                          GROUND_MESH_SIZE, 1, 1, true, 1, 1, 1, Ogre::Vector3::UNIT_Z);
        }
        entity = m_sceneManager->createEntity(GROUND_MESH, GROUND_MESH);
        entity->setMaterialName(region->getGround());
        entity->setCastShadows(false);
        // Query flags 0 keep scene queries from hitting the ground.
        entity->setQueryFlags(0);
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("can't make the ground %s: %s", region->getGround().c_str(), e.getDescription().c_str());
        // An entity made before the material failed is destroyed, so GROUND_MESH stays free as an
        // entity name.
        if (entity != nullptr)
            m_sceneManager->destroyEntity(entity);
        return nullptr;
    }
    // 4 / 200 = 0.02 of the mesh, times SCENE_SCALE, so each copy covers exactly one 4-unit cell.
    const Ogre::Vector3 scale(SCENE_SCALE * CELL_SIZE / GROUND_MESH_SIZE);
    for (int i = 0; i < region->getDimX(); ++i)
    {
        for (int j = 0; j < region->getDimY(); ++j)
        {
            // Each copy is centred in its cell, so cell i lies at (2 + 4i) units: 2 for i = 0 and
            // 14 for i = 3.
            const Ogre::Vector3 position((CELL_SIZE / 2 + CELL_SIZE * i) * SCENE_SCALE, 0,
                                         (CELL_SIZE / 2 + CELL_SIZE * j) * SCENE_SCALE);
            geometry->addEntity(entity, position, Ogre::Quaternion::IDENTITY, scale);
        }
    }
    return entity;
}

void Scene::updateGraphicObjects(Region* region, float elapsedMs)
{
    // Both maps are ordered by id, so a single merge pass compares them. For region ids {1, 2, 4}
    // and shown ids {2, 3}, id 1 is inserted, 2 updated, 3 destroyed and 4 inserted.
    const std::map<int, GameObject*>& objects = region->getAllObjects();
    auto it = objects.begin();
    auto shown = m_objects.begin();
    while (it != objects.end() || shown != m_objects.end())
    {
        if (shown == m_objects.end() || (it != objects.end() && it->first < shown->first))
        {
            // Spawn points never enter m_objects, so they come up again and are skipped on every
            // call. insertObject adds to m_objects before `shown`, which does not invalidate it.
            if (it->second->getLayer() != GameObject::LAYER_SPAWNPOINT)
                insertObject(it->second, false);
            ++it;
        }
        else if (it == objects.end() || it->first > shown->first)
        {
            // A null entry is an object that had no graphic type. It is kept, so the object is not
            // retried each update, and is erased once the object is gone.
            if (shown->second != nullptr)
                GraphicManager::destroyGraphicObject(shown->second);
            shown = m_objects.erase(shown);
        }
        else
        {
            updateGraphicObject(shown->second, it->second, elapsedMs);
            ++it;
            ++shown;
        }
    }
}

void Scene::insertObject(GameObject* object, bool isStatic)
{
    if (isStatic)
    {
        const std::string type = RenderInfoRegistry::getGraphicType(object->getSubtype());
        if (!type.empty())
        {
            GraphicManager::addStaticObject(
                type, scenePosition(object->getPosition().m_x, object->getPosition().m_y, object->getHeight()),
                object->getAngle());
        }
        return;
    }
    GraphicObject* graphicObject = createGraphicObject(object, "");
    // Recorded even when null, so that updateGraphicObjects matches the id and does not insert it
    // again.
    m_objects[object->getId()] = graphicObject;
    if (graphicObject == nullptr)
        return;
    if (object->getType() == "MONSTER")
        graphicObject->getTopNode()->setScale(Ogre::Vector3(0.9f + 0.2f * Random::randomFloat()));
    else if (object->getType() == "PLAYER")
    {
        LOG_DEBUG("the scene shows the player %s", object->getNameId().c_str());
        graphicObject->setAnimationUpdateFlag(true);
    }
    if (object->getBaseType() == GameObject::WORLDOBJECT && object->getState() == GameObject::STATE_ACTIVE)
        graphicObject->applyToEntities(1);
    else if (object->getBaseType() == GameObject::DROPITEM)
        graphicObject->applyToEntities(2);
    // Places and poses the object at once instead of waiting for the next update.
    updateGraphicObject(graphicObject, object, 0.0f);
}

GraphicObject* Scene::createGraphicObject(GameObject* object, std::string name)
{
    // The object's name id is used unless a name is given, as the preview does with "tempplayer".
    if (name.empty())
        name = object->getNameId();
    const std::string type = graphicTypeOf(object);
    if (type.empty())
        return nullptr;
    return GraphicManager::createGraphicObject(type, name, object->getId());
}

void Scene::updateGraphicObject(GraphicObject* graphicObject, GameObject* object, float elapsedMs)
{
    if (graphicObject == nullptr || object == nullptr)
        return;
    Ogre::SceneNode* node = graphicObject->getTopNode();
    // Position and facing are set anew on every update. Drop items are pitched on top of their
    // facing.
    node->setPosition(scenePosition(object->getPosition().m_x, object->getPosition().m_y, object->getHeight()));
    node->setOrientation(facingOrientation(object->getAngle()));
    if (object->getBaseType() == GameObject::DROPITEM)
        node->pitch(Ogre::Radian(static_cast<DropItem*>(object)->getAngleAngle()));

    auto* player = dynamic_cast<Player*>(object);
    // Equipment is updated before the action and states, so these apply to the current subobjects.
    if (player != nullptr)
        updatePlayerEquipment(graphicObject, player);
    // The final 0 is passed through unchanged.
    graphicObject->updateAction(object->getActionName(), object->getActionPercent(), 0);
    std::set<std::string> flags;
    object->getFlags(flags);
    if (player != nullptr)
    {
        // A player's states are drawn as fits the weapon in hand.
        const std::string prefix = player->getActionPrefix();
        std::set<std::string> prefixed;
        for (const std::string& flag : flags)
            prefixed.insert(flag + prefix);
        // A flag F becomes F followed by the player's action prefix. For example, with prefix P,
        // the set {A, B} becomes {AP, BP}.
        flags.swap(prefixed);
    }
    graphicObject->updateAllStates(flags);
    graphicObject->update(elapsedMs);
}

// Null entries are skipped, since those objects had no graphic object.
void Scene::clearObjects()
{
    for (auto& entry : m_objects)
    {
        if (entry.second != nullptr)
            GraphicManager::destroyGraphicObject(entry.second);
    }
    m_objects.clear();
}

GraphicObject* Scene::getGraphicObject(int id) const
{
    auto it = m_objects.find(id);
    return it != m_objects.end() ? it->second : nullptr;
}

Ogre::Vector2 Scene::getProjection(float x, float y, float height) const
{
    // The game point is projected like scenePosition, through the main camera's view and
    // projection.
    Ogre::Vector4 p = m_camera->getProjectionMatrix() * m_camera->getViewMatrix() *
                      Ogre::Vector4(x * SCENE_SCALE, height * SCENE_SCALE, y * SCENE_SCALE, 1.0f);
    // Converts clip space to coordinates from 0 to 1, with y pointing down: (0.5, 0.5) is the
    // centre of the view, and (0, 0) is its top left corner.
    return Ogre::Vector2(0.5f + 0.5f * p.x / p.w, 0.5f - 0.5f * p.y / p.w);
}

void Scene::destroyPreview()
{
    if (m_preview != nullptr)
        GraphicManager::destroyGraphicObject(m_preview);
    // Reset even when already null, so m_preview is never left dangling.
    m_preview = nullptr;
}

void Scene::updateCharacterView()
{
    if (!m_ready)
        return;
    // Preview objects are made in the character scene. Every return below switches back to the
    // main scene manager.
    GraphicManager::setSceneManager(m_characterSceneManager);
    Player* player = getLocalPlayer();
    if (player != nullptr)
    {
        bool changed = false;
        // Characters outside a game all have id 0: their savegame tells them apart.
        const std::string key = m_source->getSaveFile() + "|" + player->getNameId() + graphicTypeOf(player);
        if (key != m_previewKey)
        {
            destroyPreview();
            changed = true;
        }
        m_previewKey = key;
        if (m_preview == nullptr)
        {
            m_preview = createGraphicObject(player, "tempplayer");
            if (m_preview != nullptr)
            {
                m_preview->setAnimationUpdateFlag(true);
                // The preview camera looks from +x.
                m_preview->getTopNode()->setOrientation(facingOrientation(0.0f));
            }
            changed = true;
        }
        // Equipment changes also trigger a new render. `|=` makes sure the update runs even when
        // `changed` is already true.
        changed |= updatePlayerEquipment(m_preview, player);
        if (!changed)
        {
            GraphicManager::setSceneManager(m_sceneManager);
            return;
        }
    }
    else
    {
        // With no player and no preview shown, nothing is rendered again.
        if (m_previewKey.empty())
        {
            GraphicManager::setSceneManager(m_sceneManager);
            return;
        }
        LOG_DEBUG("deleting inv player");
        m_previewKey.clear();
        // The preview is removed, and the render below clears the texture to black.
        destroyPreview();
    }

    if (m_preview != nullptr)
    {
        // The idle pose: the action the player would have without any.
        std::string idle = player != nullptr ? player->getIdleActionName() : "noaction";
        // Shows the idle action at its midpoint.
        m_preview->updateAction(idle, 0.5f, 0);
        m_preview->update(0.0f);
    }
    // Renders only when something changed, since the texture is not updated by the frame loop.
    m_characterTarget->update();

    if (player != nullptr)
    {
        const std::string saveFile = m_source->getSaveFile();
        // The portrait is written only when the source has a save file, and only after a fresh
        // render.
        if (!saveFile.empty())
            savePortrait(saveFile);
    }
    GraphicManager::setSceneManager(m_sceneManager);
}

bool Scene::updatePlayerEquipment(GraphicObject* graphicObject, int playerId, const PlayerEquipment& equipment)
{
    if (graphicObject == nullptr)
        return false;
    // An empty item gives an empty source. Graphic types that are not ".mesh" files get the look's
    // item suffix: type T with suffix S becomes TS, while a type containing ".mesh" stays as it
    // is.
    auto source = [&equipment](const std::string& item)
    {
        if (item.empty())
            return std::string();
        std::string type = RenderInfoRegistry::getGraphicType(item);
        if (!type.empty() && type.find(".mesh") == std::string::npos)
            type += equipment.itemSuffix;
        return type;
    };
    // Bows and crossbows are carried in the left hand, like shields.
    const bool leftHanded = equipment.weaponType == "bow" || equipment.weaponType == "crossbow";
    struct Slot
    {
        const char* prefix;
        std::string source;
        const char* bone;
    };
    // A missing helmet falls back to the hair, which is used as given, without a graphic type
    // lookup. Gloves and armour are attached to no bone.
    const Slot slots[] = {
        {"weapon:", source(equipment.weapon), leftHanded ? "itemLeftHand" : "itemRightHand"},
        {"shield:", source(equipment.shield), "itemLeftHand"},
        {"gloves:", source(equipment.gloves), ""},
        {"helmet:", equipment.helmet.empty() ? equipment.hair : source(equipment.helmet), "crown"},
        {"armor:", source(equipment.armor), ""},
    };
    bool changed = false;
    for (const Slot& slot : slots)
    {
        MovableObjectInfo info;
        info.type = SUBOBJECT;
        // Adding the player id keeps the subobject names apart for each player.
        info.objectname = slot.prefix + std::to_string(playerId);
        info.source = slot.source;
        info.bone = slot.bone;
        // `|=` updates every slot, and reports whether any of them changed.
        changed |= graphicObject->updateSubobject(info);
    }
    return changed;
}

PlayerEquipment Scene::getPlayerEquipment(const Player& player)
{
    PlayerEquipment equipment;
    // A weapon counts only when it has weapon attributes, since those supply the weapon type used
    // to pick the hand.
    if (Item* weapon = player.getWeapon(); weapon != nullptr && weapon->m_weaponAttribute)
    {
        equipment.weapon = weapon->m_subtype;
        equipment.weaponType = weapon->m_weaponAttribute->m_weaponType;
    }
    if (Item* shield = player.getShield())
        equipment.shield = shield->m_subtype;
    auto worn = [&player](int place)
    {
        Equipement* items = player.getEquipement();
        Item* item = items != nullptr ? items->getItem(place) : nullptr;
        // An empty slot, or a player without equipment, gives an empty string.
        return item != nullptr ? item->m_subtype : std::string();
    };
    equipment.armor = worn(Equipement::ARMOR);
    equipment.helmet = worn(Equipement::HELMET);
    equipment.gloves = worn(Equipement::GLOVES);
    equipment.itemSuffix = player.getLook().m_itemSuffix;
    equipment.hair = player.getLook().m_hair;
    return equipment;
}

bool Scene::updatePlayerEquipment(GraphicObject* graphicObject, const Player* player)
{
    if (graphicObject == nullptr || player == nullptr)
        return false;
    return updatePlayerEquipment(graphicObject, player->getId(), getPlayerEquipment(*player));
}

std::string Scene::getPortraitPath(const std::string& saveFile)
{
    // Cuts the last four characters off the save file's name and adds ".png". For example,
    // "slot1.abc" becomes "slot1.png". A name shorter than four characters becomes just ".png".
    return saveFile.substr(0, saveFile.size() >= 4 ? saveFile.size() - 4 : 0) + ".png";
}

void Scene::savePortrait(const std::string& saveFile)
{
    const std::string path = getPortraitPath(saveFile);
    try
    {
        Ogre::Image image;
        // Reads the character texture back, scales it to PORTRAIT_SIZE square with bilinear
        // filtering, and writes it. Ogre errors are logged, not thrown.
        Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName(CHARACTER_TEXTURE, Ogre::RGN_DEFAULT);
        texture->convertToImage(image);
        image.resize(PORTRAIT_SIZE, PORTRAIT_SIZE, Ogre::Image::FILTER_BILINEAR);
        image.save(path);
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("can't save the portrait %s: %s", path.c_str(), e.getDescription().c_str());
    }
}
