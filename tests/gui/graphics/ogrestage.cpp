/*
 * Keeps a single OGRE root for a test binary in file statics: a log in the output directory, the
 * GL render system with two plugins, a window, the game's resource folders, and a scene with
 * ambient and directional light and a camera, then starts the graphic manager. start must come
 * before any other call. stop shuts the graphic manager down before deleting the root and the log
 * manager. screenshot and grab both render frames first, so what they read is a drawn picture.
 */
#include "ogrestage.h"

#include "graphicmanager.h"

#include <OgreCamera.h>
#include <OgreLogManager.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

namespace
{
Ogre::LogManager* s_logManager = nullptr;
Ogre::Root* s_root = nullptr;
Ogre::RenderWindow* s_window = nullptr;
std::string s_outputDir;

// screenshot and grab both call this before reading the window.
void renderFrames()
{
    for (int i = 0; i < 3; ++i)
        s_root->renderOneFrame();
}
} // namespace

namespace ogrestage
{
bool start(const std::string& outputDir, unsigned int width, unsigned int height)
{
    s_outputDir = outputDir;
    // Created before the root, so OGRE logs into this file instead of making its own default log.
    s_logManager = new Ogre::LogManager();
    s_logManager->createLog(outputDir + "/ogre.log", true, false, false);
    // Empty names: no plugin list, config file or log file is read or written by the root itself.
    s_root = new Ogre::Root("", "", "");
    s_root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/RenderSystem_GL");
    s_root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Plugin_ParticleFX");
    s_root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Codec_STBI");
    Ogre::RenderSystem* gl = s_root->getRenderSystemByName("OpenGL Rendering Subsystem");
    // Fails early when the GL plugin did not load; nothing after this is set up.
    if (gl == nullptr)
        return false;
    gl->setConfigOption("Full Screen", "No");
    gl->setConfigOption("VSync", "No");
    s_root->setRenderSystem(gl);
    // false: no window is made automatically; the one below is created with the requested size.
    s_root->initialise(false);
    s_window = s_root->createRenderWindow("graphics", width, height, false);

    auto& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string res = std::string(VELMORA_SHARE_DIR) + "/resources/";
    for (const char* dir :
         {"models", "materials/programs", "materials/scripts", "materials/textures", "particle/ogre_1_6"})
        groups.addResourceLocation(res + dir, "FileSystem", Ogre::RGN_DEFAULT);
    groups.initialiseAllResourceGroups();

    Ogre::SceneManager* scene = s_root->createSceneManager("DefaultSceneManager", "DefaultSceneManager");
    scene->setAmbientLight(Ogre::ColourValue(0.5f, 0.5f, 0.5f));
    Ogre::Light* light = scene->createLight();
    light->setType(Ogre::Light::LT_DIRECTIONAL);
    Ogre::SceneNode* lightNode = scene->getRootSceneNode()->createChildSceneNode();
    lightNode->attachObject(light);
    lightNode->setDirection(Ogre::Vector3(-0.5f, -1.0f, -0.7f).normalisedCopy());
    Ogre::Camera* camera = scene->createCamera("stage camera");
    camera->setNearClipDistance(0.1f);
    // Matches the window's proportions, e.g. 640/480 for the defaults.
    camera->setAspectRatio(float(width) / float(height));
    Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode();
    cameraNode->attachObject(camera);
    cameraNode->setPosition(0.0f, 1.3f, 3.2f);
    // Looks slightly down from (0, 1.3, 3.2) towards (0, 0.9, 0), in world space.
    cameraNode->lookAt(Ogre::Vector3(0.0f, 0.9f, 0.0f), Ogre::Node::TS_WORLD);
    s_window->addViewport(camera)->setBackgroundColour(Ogre::ColourValue(0.1f, 0.12f, 0.2f));
    // start succeeds only if the graphic manager also starts on this scene.
    return GraphicManager::init();
}

void stop()
{
    GraphicManager::shutdown();
    // The root goes before the log manager, which therefore stays available while the root shuts
    // down.
    delete s_root;
    s_root = nullptr;
    delete s_logManager;
    s_logManager = nullptr;
}

Ogre::Root* root()
{
    return s_root;
}

Ogre::RenderWindow* window()
{
    return s_window;
}

std::string screenshot(const std::string& name)
{
    renderFrames();
    std::string path = s_outputDir + "/" + name + ".png";
    s_window->writeContentsToFile(path);
    return path;
}

std::vector<unsigned char> grab(unsigned int& width, unsigned int& height)
{
    renderFrames();
    width = s_window->getWidth();
    height = s_window->getHeight();
    // Three bytes per pixel, as PF_BYTE_RGB below; converting width to size_t first keeps the
    // product from overflowing unsigned int.
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    s_window->copyContentsToMemory(Ogre::Box(0, 0, width, height),
                                   Ogre::PixelBox(width, height, 1, Ogre::PF_BYTE_RGB, pixels.data()));
    return pixels;
}
} // namespace ogrestage
