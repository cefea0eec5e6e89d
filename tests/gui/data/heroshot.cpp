// Renders the player's look from the data tree, walking with a sword on its right hand,
// saves the picture and checks that the sword and the figure show where they should.
// Usage: heroshot <share folder> <picture.png>   (needs a display, e.g. under xvfb-run)
#include "renderinforegistry.h"

#include <OGRE/Ogre.h>

#include <cmath>
#include <iostream>
#include <string>

namespace
{
struct Colour
{
    int r, g, b;
};

// The colour of the rendered picture where a world point shows.
Colour sampleAt(Ogre::Camera* camera, const Ogre::PixelBox& pixels, const Ogre::Vector3& world, int& x, int& y)
{
    // Projects the world point through the view matrix and then the projection matrix. Ogre's
    // Matrix4 times Vector3 divides by w, so a point in front of the camera lands in normalised
    // device coordinates from -1 to 1.
    Ogre::Vector3 ndc = camera->getProjectionMatrix() * (camera->getViewMatrix() * world);
    // Maps x from -1..1 onto 0..width, for example ndc.x 0 gives column 320 of 640 and ndc.x 0.5
    // gives 480.
    x = static_cast<int>((ndc.x * 0.5f + 0.5f) * pixels.getWidth());
    // Rows grow downwards, so y is flipped: ndc.y 1 gives row 0 and ndc.y -1 gives row 480 of 480.
    y = static_cast<int>((0.5f - ndc.y * 0.5f) * pixels.getHeight());
    // A column or row equal to the width or height, as ndc 1 gives, is off the picture too; such
    // points return {-1, -1, -1}, which fails every colour check below.
    if (x < 0 || y < 0 || x >= static_cast<int>(pixels.getWidth()) || y >= static_cast<int>(pixels.getHeight()))
        return {-1, -1, -1};
    // The colour channels come back in 0..1 and are scaled to 0..255, so a sampled 0.5 reads as
    // 127.
    Ogre::ColourValue c = pixels.getColourAt(x, y, 0);
    return {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
}

// Prints one ok or FAILED line with the sampled colour and pixel, and hands ok back so callers can
// fold every result into one flag with &=.
bool check(bool ok, const std::string& what, const Colour& c, int x, int y)
{
    std::cout << (ok ? "ok: " : "FAILED: ") << what << " at (" << x << ", " << y << ") is " << c.r << " " << c.g << " "
              << c.b << "\n";
    return ok;
}

// Walks from the named render info up through its parents and returns the source of the first
// entity called mainmesh. An unknown name ends the loop at once, and that case, like a chain
// without such an entity, yields an empty string.
std::string mainMesh(const std::string& renderInfo)
{
    RenderInfo* info = RenderInfoRegistry::getRenderInfo(renderInfo);
    for (; info != nullptr; info = info->getParentInfo())
        for (const MovableObjectInfo& object : info->getObjects())
            if (object.type == ENTITY && object.objectname == "mainmesh")
                return object.source;
    return "";
}

int run(Ogre::Root& root, const std::string& share, const std::string& picture)
{
    // OGRE_PLUGIN_DIR comes from the build; the GL render system draws the frame and the STBI
    // image codec is used to write the picture file.
    root.loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/RenderSystem_GL");
    root.loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Codec_STBI");
    // Takes the first renderer Ogre offers; only the GL plugin was loaded.
    root.setRenderSystem(root.getAvailableRenderers().front());
    // false means no automatic window; the one made next is 640x480, the size the pixel copy below
    // assumes.
    root.initialise(false);
    Ogre::RenderWindow* window = root.createRenderWindow("heroshot", 640, 480, false);

    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    for (const char* folder : {"models", "materials/scripts", "materials/textures"})
        groups.addResourceLocation(share + "/resources/" + folder, "FileSystem", "General");
    // The folders must be added before this call, or the grass material and the meshes would not
    // be found when entities are created.
    groups.initialiseAllResourceGroups();

    // The hero and the sword come from these two files; either failing to load ends the run with
    // 1.
    for (const char* file : {"creatures.xml", "items.xml"})
        if (!RenderInfoRegistry::loadRenderInfoData(share + "/data/renderinfo/" + file))
            return 1;

    Ogre::SceneManager* scene = root.createSceneManager();
    scene->setAmbientLight(Ogre::ColourValue(0.45f, 0.45f, 0.45f));
    Ogre::Light* sun = scene->createLight("sun");
    sun->setType(Ogre::Light::LT_DIRECTIONAL);
    Ogre::SceneNode* sunNode = scene->getRootSceneNode()->createChildSceneNode();
    sunNode->attachObject(sun);
    sunNode->setDirection(Ogre::Vector3(0.4f, -1.0f, -0.6f).normalisedCopy(), Ogre::Node::TS_WORLD);

    // A 20 by 20 plane with its normal up Y, one segment each way, normals on, one texture set
    // tiled 4 by 4, with Z as its up vector.
    Ogre::MeshManager::getSingleton().createPlane("ground", Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0),
                                                  20, 20, 1, 1, true, 1, 4, 4, Ogre::Vector3::UNIT_Z);
    Ogre::Entity* ground = scene->createEntity("ground");
    ground->setMaterialName("grass");
    scene->getRootSceneNode()->attachObject(ground);

    // The figure as the player's look describes it, with the sword held the way items are worn.
    Ogre::Entity* hero = scene->createEntity(mainMesh("hero"));
    Ogre::SceneNode* heroNode = scene->getRootSceneNode()->createChildSceneNode();
    heroNode->attachObject(hero);
    Ogre::Entity* sword = scene->createEntity(mainMesh("sword"));
    // Hanging the sword on this bone makes it follow the hand as the walk animation poses the
    // skeleton.
    hero->attachObjectToBone("itemRightHand", sword);

    // A one-handed walk falls back to the plain walk; show it in mid-stride.
    ActionRenderInfo* walk = RenderInfoRegistry::getRenderInfo("hero")->findActionRenderInfo("walk#OneHand", 0);
    // Variant 0 of the action; a missing entry or one without parts leaves nothing to animate.
    if (walk == nullptr || walk->parts.empty())
    {
        std::cout << "FAILED: the hero has no walk\n";
        return 1;
    }
    // The first part's name is taken as the name of the hero's animation state.
    Ogre::AnimationState* state = hero->getAnimationState(walk->parts.front().name);
    state->setEnabled(true);
    state->setLoop(true);
    // A fixed fraction of the clip's length, so the pose does not depend on the clip's length: a
    // 1.2 s walk is shown at 0.06 s.
    state->setTimePosition(0.05f * state->getLength());

    Ogre::Camera* camera = scene->createCamera("camera");
    camera->setNearClipDistance(0.1f);
    // Matches the 640x480 window so the projection in sampleAt maps onto the same pixels.
    camera->setAspectRatio(640.0f / 480.0f);
    Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode();
    cameraNode->attachObject(camera);
    cameraNode->setPosition(-1.8f, 1.6f, 2.6f);
    cameraNode->lookAt(Ogre::Vector3(0, 1.0f, 0), Ogre::Node::TS_WORLD);
    Ogre::Viewport* viewport = window->addViewport(camera);
    viewport->setBackgroundColour(Ogre::ColourValue(0.45f, 0.6f, 0.85f));

    // A single frame renders the posed hero before its contents are saved and copied.
    root.renderOneFrame();
    window->writeContentsToFile(picture);

    // The PixelBox does not own memory; the vector gives it 640 x 480 x 4 = 1228800 bytes and must
    // outlive the copy and every sample.
    Ogre::PixelBox pixels(640, 480, 1, Ogre::PF_BYTE_RGBA);
    std::vector<unsigned char> data(pixels.getConsecutiveSize());
    pixels.data = data.data();
    window->copyContentsToMemory(pixels, pixels);

    // The sword's blade (middle of its bounds) is grey metal, and it hangs from the hand.
    sword->getParentNode()->_update(true, true);
    Ogre::Vector3 blade = sword->getWorldBoundingBox(true).getCenter();
    // The bone's derived position is relative to the hero's node; multiplying by the node's full
    // transform gives world coordinates.
    Ogre::Vector3 hand = hero->getParentNode()->_getFullTransform() *
                         hero->getSkeleton()->getBone("itemRightHand")->_getDerivedPosition();
    Ogre::Vector3 grip = sword->getParentNode()->_getDerivedPosition();
    int x = 0, y = 0;
    bool ok = true;
    // No pixel is involved here, so the colour and coordinates printed are zeros; the grip must
    // lie within 0.01 units of the hand.
    ok &= check(grip.distance(hand) < 0.01f, "sword grip on the right hand", {0, 0, 0}, 0, 0);
    Colour c = sampleAt(camera, pixels, blade, x, y);
    // Grey means bright enough and channels close together: (150, 140, 130) passes with
    // differences of 10 and 10, while (150, 90, 90) fails on red against green.
    ok &= check(c.r > 80 && std::abs(c.r - c.g) < 25 && std::abs(c.g - c.b) < 35, "grey blade", c, x, y);
    // The blade points up and forward in this stride, so it rises above the hand.
    ok &= check(blade.y > hand.y, "blade above the hand", c, x, y);
    Ogre::Vector3 head = heroNode->_getFullTransform() * hero->getSkeleton()->getBone("head")->_getDerivedPosition();
    // Offsets from the head bone by 0.08 up and 0.1 along +Z to land on the face.
    c = sampleAt(camera, pixels, head + Ogre::Vector3(0, 0.08f, 0.1f), x, y);
    // Skin means red above blue by more than 40 and green above blue, as (200, 160, 120) is.
    ok &= check(c.r > c.b + 40 && c.g > c.b, "skin-coloured face", c, x, y);
    c = sampleAt(camera, pixels, Ogre::Vector3(0, 1.2f, 0.1f), x, y);
    ok &= check(c.b > c.r + 40, "blue tunic", c, x, y);
    // A ground point well inside the 20 by 20 plane and beside the figure.
    c = sampleAt(camera, pixels, Ogre::Vector3(2.0f, 0, -1.0f), x, y);
    ok &= check(c.g > c.r && c.g > c.b, "grass", c, x, y);
    std::cout << "picture: " << picture << "\n";
    // The exit code is 0 only when every check passed.
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // Usage errors exit with 2, apart from 1 for a failed check or setup.
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " <share folder> <picture.png>\n";
        return 2;
    }
    // The log manager is made before Root, so Root writes to this log; it is the default log and
    // writes its file.
    auto* logManager = new Ogre::LogManager();
    logManager->createLog("heroshot-ogre.log", true, false, false);
    int result = 1;
    {
        // Empty names for the plugin, config and log files, so Root reads no config; run loads the
        // plugins itself.
        Ogre::Root root("", "", "");
        try
        {
            // An Ogre exception is printed as FAILED and leaves result at 1.
            result = run(root, argv[1], argv[2]);
        }
        catch (const Ogre::Exception& e)
        {
            std::cout << "FAILED: " << e.getDescription() << "\n";
        }
        // Cleared inside the scope, so before Root is destroyed at the closing brace.
        RenderInfoRegistry::clearRenderInfos();
    }
    // Deleted only after Root's scope has ended.
    delete logManager;
    return result;
}
