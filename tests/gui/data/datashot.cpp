// Renders looks of the data tree with OpenGL, saves the pictures and checks, pixel by
// pixel, that the parts show where the render infos put them:
//   heroshot.png  the player's look walking with a sword on its right hand;
//   scene.png     the goblin chief (helmet, club, red highlight), a burning hero,
//                 gold with its glitter, a chest and a tree on grass.
// Usage: datashot <share folder> <output folder>   (needs a display, e.g. under xvfb-run)
#include "renderinforegistry.h"

#include <OGRE/Ogre.h>
#include <OGRE/OgreTagPoint.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// Size of both the window and the pixel copy that expect() reads.
const int WIDTH = 640;
const int HEIGHT = 480;

// Channels 0 to 255 read from the picture, or -1 each when the point falls outside it.
struct Colour
{
    int r, g, b;
};

// Holds the one window, scene, sun, ground and camera used for every picture. render() must run
// before expect(), because expect() reads the pixels copied by the last render.
class Shot
{
public:
    Shot(Ogre::Root& root, const std::string& share) : m_root(root)
    {
        // The GL render system, an image codec for textures and saving, and ParticleFX for the
        // fire and glitter systems.
        root.loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/RenderSystem_GL");
        root.loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Codec_STBI");
        root.loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Plugin_ParticleFX");
        root.setRenderSystem(root.getAvailableRenderers().front());
        // false: Ogre creates no window of its own; the next line makes one of the fixed size.
        root.initialise(false);
        m_window = root.createRenderWindow("datashot", WIDTH, HEIGHT, false);

        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        for (const char* folder : {"models", "materials/programs", "materials/scripts", "materials/textures"})
            groups.addResourceLocation(share + "/resources/" + folder, "FileSystem", "General");
        // Particle scripts get their own group, and every group is initialised before any entity
        // or particle system is created.
        groups.addResourceLocation(share + "/resources/particle/ogre_1_6", "FileSystem", "Particles");
        groups.initialiseAllResourceGroups();

        scene = root.createSceneManager();
        scene->setAmbientLight(Ogre::ColourValue(0.45f, 0.45f, 0.45f));
        Ogre::Light* sun = scene->createLight("sun");
        sun->setType(Ogre::Light::LT_DIRECTIONAL);
        Ogre::SceneNode* sunNode = scene->getRootSceneNode()->createChildSceneNode();
        sunNode->attachObject(sun);
        // The light shines downward and toward -Z, normalised because setDirection expects a unit
        // vector.
        sunNode->setDirection(Ogre::Vector3(0.4f, -1.0f, -0.6f).normalisedCopy(), Ogre::Node::TS_WORLD);

        // A plane at y = 0 facing up, 30 by 30 units in one segment, with normals and one set of
        // texture coordinates tiled 6 by 6, and Z as its up vector.
        Ogre::MeshManager::getSingleton().createPlane("ground", Ogre::RGN_DEFAULT,
                                                      Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 30, 30, 1, 1, true, 1, 6,
                                                      6, Ogre::Vector3::UNIT_Z);
        Ogre::Entity* ground = scene->createEntity("ground");
        ground->setMaterialName("grass");
        scene->getRootSceneNode()->attachObject(ground);

        camera = scene->createCamera("camera");
        camera->setNearClipDistance(0.1f);
        camera->setAspectRatio(float(WIDTH) / HEIGHT);
        m_cameraNode = scene->getRootSceneNode()->createChildSceneNode();
        m_cameraNode->attachObject(camera);
        Ogre::Viewport* viewport = m_window->addViewport(camera);
        viewport->setBackgroundColour(Ogre::ColourValue(0.45f, 0.6f, 0.85f));
        // Four bytes per pixel for the RGBA copy that render() fills.
        m_data.resize(WIDTH * HEIGHT * 4);
    }

    void look(const Ogre::Vector3& from, const Ogre::Vector3& at)
    {
        m_cameraNode->setPosition(from);
        // Turns the node in world space so that the camera faces the point.
        m_cameraNode->lookAt(at, Ogre::Node::TS_WORLD);
    }

    void render(const std::string& picture)
    {
        m_root.renderOneFrame();
        m_window->writeContentsToFile(picture);
        // Beside the saved file, the frame is copied into m_data in RGBA order for expect().
        Ogre::PixelBox pixels(WIDTH, HEIGHT, 1, Ogre::PF_BYTE_RGBA, m_data.data());
        m_window->copyContentsToMemory(pixels, pixels);
        std::cout << "picture: " << picture << "\n";
    }

    // Whether the picture shows a colour the test accepts where a world point lies.
    template <typename Test> bool expect(const std::string& what, const Ogre::Vector3& world, Test test)
    {
        // World to view to clip space. Ogre's Matrix4 times Vector3 divides by w, so the result
        // lies in -1..1 for visible points.
        Ogre::Vector3 ndc = camera->getProjectionMatrix() * (camera->getViewMatrix() * world);
        int x = static_cast<int>((ndc.x * 0.5f + 0.5f) * WIDTH);
        // Rows count downward, so y is flipped. NDC (0, 0) maps to pixel (320, 240), and (-1, 1)
        // maps to (0, 0).
        int y = static_cast<int>((0.5f - ndc.y * 0.5f) * HEIGHT);
        bool inside = x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT;
        Colour c = {-1, -1, -1};
        if (inside)
        {
            Ogre::PixelBox pixels(WIDTH, HEIGHT, 1, Ogre::PF_BYTE_RGBA, const_cast<unsigned char*>(m_data.data()));
            // getColourAt gives channels from 0 to 1; scaling by 255 and truncating gives whole
            // numbers.
            Ogre::ColourValue v = pixels.getColourAt(x, y, 0);
            c = {int(v.r * 255), int(v.g * 255), int(v.b * 255)};
        }
        // A point off the picture fails and prints its -1 channels.
        bool ok = inside && test(c);
        std::cout << (ok ? "ok: " : "FAILED: ") << what << " at (" << x << ", " << y << ") is " << c.r << " " << c.g
                  << " " << c.b << "\n";
        return ok;
    }

    // Left public so the picture functions can build into the scene and project with the camera.
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;

private:
    // A reference, so the Root must outlive the Shot, as it does in main.
    Ogre::Root& m_root;
    Ogre::RenderWindow* m_window = nullptr;
    Ogre::SceneNode* m_cameraNode = nullptr;
    std::vector<unsigned char> m_data;
};

// Accepts metal-like colours: red above 80 and the channels close together. 120 130 140 passes
// with gaps of 10 and 10; 150 100 100 fails on a gap of 50.
bool grey(const Colour& c)
{
    return c.r > 80 && std::abs(c.r - c.g) < 25 && std::abs(c.g - c.b) < 35;
}

// The objects of a render info and its parents, the way the graphic objects place them:
// own objects first, a parent's only under a name not yet taken.
std::vector<MovableObjectInfo> objectsOf(const std::string& name)
{
    std::vector<MovableObjectInfo> objects;
    // The walk goes from the named info up through getParentInfo, and a linear scan of the
    // collected names decides whether a name is taken.
    for (RenderInfo* info = RenderInfoRegistry::getRenderInfo(name); info != nullptr; info = info->getParentInfo())
        for (const MovableObjectInfo& object : info->getObjects())
        {
            bool taken = false;
            for (const MovableObjectInfo& have : objects)
                taken = taken || have.objectname == object.objectname;
            if (!taken)
                objects.push_back(object);
        }
    return objects;
}

Ogre::Quaternion rotationOf(const RenderVector& degrees)
{
    // Degrees to radians. In the Y * X * Z product, a rotated vector turns about Z first, then X,
    // then Y.
    const float k = 3.14159f / 180.0f;
    return Ogre::Quaternion(Ogre::Radian(degrees.y * k), Ogre::Vector3::UNIT_Y) *
           Ogre::Quaternion(Ogre::Radian(degrees.x * k), Ogre::Vector3::UNIT_X) *
           Ogre::Quaternion(Ogre::Radian(degrees.z * k), Ogre::Vector3::UNIT_Z);
}

// The figure's root node, its main mesh entity or null, and every other part keyed by object name.
struct Figure
{
    Ogre::SceneNode* node = nullptr;
    Ogre::Entity* main = nullptr;
    std::map<std::string, Ogre::MovableObject*> parts;
};

// Entities and particle systems of a render info; bones name bones of the main mesh.
Figure build(Ogre::SceneManager* scene, const std::string& name, const Ogre::Vector3& at, float yawDegrees)
{
    Figure figure;
    figure.node = scene->getRootSceneNode()->createChildSceneNode(at);
    // The yaw turns the figure's root node, so every part placed under it turns with it.
    figure.node->yaw(Ogre::Degree(yawDegrees));
    std::vector<MovableObjectInfo> objects = objectsOf(name);
    // The main mesh is built in a pass of its own, so parts listed before it in the render info
    // can still hang on its bones.
    for (const MovableObjectInfo& object : objects)
        if (object.objectname == "mainmesh" && object.type == ENTITY)
        {
            figure.main = scene->createEntity(object.source);
            Ogre::SceneNode* node = figure.node->createChildSceneNode(
                Ogre::Vector3(object.position.x, object.position.y, object.position.z), rotationOf(object.rotation));
            node->setScale(Ogre::Vector3(object.scale));
            node->attachObject(figure.main);
        }
    for (const MovableObjectInfo& object : objects)
    {
        if (object.objectname == "mainmesh" && object.type == ENTITY)
            continue;
        Ogre::MovableObject* movable = nullptr;
        if (object.type == ENTITY)
            movable = scene->createEntity(object.source);
        else if (object.type == PARTICLE_SYSTEM)
            movable = scene->createParticleSystem(name + ":" + object.objectname, object.source);
        else
            continue;
        Ogre::Vector3 offset(object.position.x, object.position.y, object.position.z);
        // A part with no bone, or in a figure without a main mesh, goes on its own child node with
        // its offset, rotation and scale.
        if (!object.bone.empty() && figure.main != nullptr)
        {
            // The offset and rotation apply relative to the bone, and the scale is set on the
            // returned tag point.
            Ogre::TagPoint* tag =
                figure.main->attachObjectToBone(object.bone, movable, rotationOf(object.rotation), offset);
            tag->setScale(Ogre::Vector3(object.scale));
        }
        else
        {
            Ogre::SceneNode* node = figure.node->createChildSceneNode(offset, rotationOf(object.rotation));
            node->setScale(Ogre::Vector3(object.scale));
            node->attachObject(movable);
        }
        figure.parts[object.objectname] = movable;
    }
    return figure;
}

void pose(Figure& figure, const std::string& renderInfo, const std::string& action, float fraction)
{
    // The first animation part whose start..end range holds the fraction is enabled at that
    // fraction of its full length; 0.5 of a 2-second animation sets time 1.0. If the action is not
    // found, the figure stays unposed.
    ActionRenderInfo* entry = RenderInfoRegistry::getRenderInfo(renderInfo)->findActionRenderInfo(action, 0);
    if (entry == nullptr)
        return;
    for (const ActionRenderPart& part : entry->parts)
    {
        if (part.type != ANIMATION || fraction < part.start || fraction > part.end)
            continue;
        Ogre::AnimationState* state = figure.main->getAnimationState(part.name);
        state->setEnabled(true);
        state->setTimePosition(fraction * state->getLength());
        return;
    }
}

Ogre::Vector3 boneAt(const Figure& figure, const std::string& bone)
{
    // The bone's derived position is in the entity's space, so the full transform of its node,
    // which includes the figure's yaw, is applied.
    return figure.main->getParentNode()->_getFullTransform() *
           figure.main->getSkeleton()->getBone(bone)->_getDerivedPosition();
}

bool heroPicture(Shot& shot, const std::string& picture)
{
    Figure hero = build(shot.scene, "hero", Ogre::Vector3::ZERO, 0);
    // The sword's mesh is the first object of its render info. It hangs on the hand bone with no
    // offset or rotation of its own.
    Ogre::Entity* sword = shot.scene->createEntity(objectsOf("sword").front().source);
    hero.main->attachObjectToBone("itemRightHand", sword);
    // A one-handed walk falls back to the plain walk; shown in mid-stride.
    pose(hero, "hero", "walk#OneHand", 0.5f);
    shot.look(Ogre::Vector3(-1.8f, 1.6f, 2.6f), Ogre::Vector3(0, 1.0f, 0));
    shot.render(picture);

    // The sword node's transform is refreshed before its position and bounding box are read.
    sword->getParentNode()->_update(true, true);
    Ogre::Vector3 blade = sword->getWorldBoundingBox(true).getCenter();
    Ogre::Vector3 hand = boneAt(hero, "itemRightHand");
    bool ok = true;
    // The grip must lie within 0.01 of the hand bone's world position.
    ok &= sword->getParentNode()->_getDerivedPosition().distance(hand) < 0.01f;
    std::cout << (ok ? "ok" : "FAILED") << ": the sword's grip is on the right hand\n";
    // The blade points up and forward in this stride.
    ok &= shot.expect("grey blade above the hand", blade, [&](const Colour& c) { return grey(c) && blade.y > hand.y; });
    ok &= shot.expect("skin-coloured face", boneAt(hero, "head") + Ogre::Vector3(-0.035f, 0.17f, 0.13f),
                      [](const Colour& c) { return c.r > c.b + 40 && c.g > c.b; });
    ok &= shot.expect("blue tunic", Ogre::Vector3(0, 1.2f, 0.1f), [](const Colour& c) { return c.b > c.r + 40; });
    ok &= shot.expect("grass", Ogre::Vector3(2.0f, 0, -1.0f), [](const Colour& c) { return c.g > c.r && c.g > c.b; });
    // The hero stays in the scene manager, so it is hidden to keep it out of the second picture.
    hero.node->setVisible(false);
    return ok;
}

bool scenePicture(Shot& shot, const std::string& picture)
{
    Figure chief = build(shot.scene, "goblin#chief", Ogre::Vector3(0, 0, 0), 20);
    pose(chief, "goblin#chief", "attack", 0.35f);
    // The highlight copy of the hovered monster: same mesh and pose, drawn over it.
    Ogre::Entity* highlight = chief.main->clone("chief:highlight");
    // Sharing the skeleton makes the clone follow the chief's pose.
    highlight->shareSkeletonInstanceWith(chief.main);
    highlight->setMaterialName("red_highlight_alpha_nodepth");
    // Queue 52 comes after Ogre's main queue of 50, so the highlight draws on top of what is
    // already there.
    highlight->setRenderQueueGroup(52);
    // Attached to the chief's own node, so it takes the same place, turn and scale.
    chief.main->getParentSceneNode()->attachObject(highlight);

    Figure burning = build(shot.scene, "hero", Ogre::Vector3(-2.2f, 0, -1.5f), 30);
    pose(burning, "hero", "noaction", 0.5f);
    ActionRenderInfo* flames = RenderInfoRegistry::getRenderInfo("hero")->findActionRenderInfo("activate:burning", 0);
    // The burning action's first object supplies the particle script and the bone it hangs on.
    const MovableObjectInfo& fire = flames->objects.front().info;
    // The emitters draw from the C library's generator: a fixed seed gives the same picture every run.
    std::srand(1);
    auto* fireSystem = shot.scene->createParticleSystem("hero:flames", fire.source);
    burning.main->attachObjectToBone(fire.bone, fireSystem);
    // Runs 1.5 seconds in steps of 0.05, so the flames are fully grown when the picture is taken.
    fireSystem->fastForward(1.5f, 0.05f);
    // Frozen, so the time the render takes does not move the flames.
    fireSystem->setSpeedFactor(0.0f);

    Figure gold = build(shot.scene, "gold", Ogre::Vector3(1.3f, 0, 1.2f), 0);
    // at() throws if the gold has no part named glitter.
    auto* glitter = static_cast<Ogre::ParticleSystem*>(gold.parts.at("glitter"));
    glitter->fastForward(1.0f, 0.05f);
    glitter->setSpeedFactor(0.0f);
    build(shot.scene, "chest", Ogre::Vector3(2.2f, 0, -1.2f), -30);
    build(shot.scene, "tree", Ogre::Vector3(-0.5f, 0, -5.0f), 0);

    shot.look(Ogre::Vector3(0.5f, 3.2f, 6.0f), Ogre::Vector3(0, 1.0f, -1.0f));
    shot.render(picture);

    bool ok = true;
    // Seen through the red highlight, the chief's green skin turns reddish.
    ok &= shot.expect("highlighted goblin", chief.node->_getDerivedPosition() + Ogre::Vector3(0, 0.9f, 0),
                      [](const Colour& c) { return c.r > c.b + 30; });
    // The helmet, not highlighted itself, shows as metal on top of the highlighted head.
    Ogre::Node* helmet = chief.parts.at("helmet")->getParentNode();
    // A point in the helmet node's own space, carried to world space by its full transform.
    ok &= shot.expect("metal helmet rim on the crown", helmet->_getFullTransform() * Ogre::Vector3(0.03f, 0.0f, 0.03f),
                      grey);
    // The flames are checked above the spine bone, so the point moves with the burning hero's
    // pose.
    ok &= shot.expect("fire", boneAt(burning, "spine") + Ogre::Vector3(0, 0.55f, 0.12f),
                      [](const Colour& c) { return c.r > 170 && c.r > c.b + 60; });
    ok &= shot.expect("gold", Ogre::Vector3(1.3f, 0.1f, 1.2f), [](const Colour& c) { return c.r > 150 && c.b < 110; });
    ok &= shot.expect("wooden chest", Ogre::Vector3(2.2f, 0.3f, -1.2f),
                      [](const Colour& c) { return c.r > c.b + 20 && c.r > c.g; });
    ok &= shot.expect("leaves", Ogre::Vector3(-0.5f, 2.6f, -4.1f),
                      [](const Colour& c) { return c.g > c.r + 20 && c.g > c.b; });
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for wrong usage, 1 for any failed step or check, 0 when all pass.
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " <share folder> <output folder>\n";
        return 2;
    }
    const std::string share = argv[1];
    const std::string out = argv[2];
    // Made before the Root, so Ogre logs to this file in the output folder instead of its own
    // default log.
    auto* logManager = new Ogre::LogManager();
    logManager->createLog(out + "/datashot-ogre.log", true, false, false);
    bool ok = false;
    {
        // Empty file names: no plugin, config or log files are read, and Shot loads the plugins
        // itself. The block ends the Root before the log manager is deleted.
        Ogre::Root root("", "", "");
        try
        {
            Shot shot(root, share);
            ok = true;
            for (const char* file : {"creatures.xml", "items.xml", "objects.xml"})
                ok &= RenderInfoRegistry::loadRenderInfoData(share + "/data/renderinfo/" + file);
            ok = ok && heroPicture(shot, out + "/heroshot.png");
            // The scene is only drawn if the hero's picture passed.
            ok = ok && scenePicture(shot, out + "/scene.png");
        }
        catch (const Ogre::Exception& e)
        {
            std::cout << "FAILED: " << e.getDescription() << "\n";
            ok = false;
        }
        // Cleared while the Root still exists, including after an exception.
        RenderInfoRegistry::clearRenderInfos();
    }
    delete logManager;
    return ok ? 0 : 1;
}
