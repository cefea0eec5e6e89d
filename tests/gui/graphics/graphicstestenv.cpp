#include "graphicstestenv.h"

#include <OgreCamera.h>
#include <OgreConfigFile.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <fstream>

namespace
{
Ogre::LogManager* s_logManager = nullptr;
Ogre::Root* s_root = nullptr;
Ogre::RenderWindow* s_window = nullptr;
Ogre::Camera* s_camera = nullptr;

class FakeEmitter : public SoundEmitter
{
public:
    FakeEmitter(SoundLog& log, const std::string& name) : m_log(log), m_name(name)
    {
        m_log.calls.push_back("create " + name);
        ++m_log.live;
    }
    ~FakeEmitter() override
    {
        m_log.calls.push_back("delete " + m_name);
        --m_log.live;
    }
    void setSound(const std::string& sound) override { m_log.calls.push_back("play " + m_name + " " + sound); }
    void setPosition(float x, float y) override
    {
        m_log.x = x;
        m_log.y = y;
    }

private:
    SoundLog& m_log;
    std::string m_name;
};
} // namespace

void GraphicsTestEnvironment::SetUp()
{
    s_logManager = new Ogre::LogManager();
    s_logManager->createLog(std::string(VELMORA_TEST_OUTPUT) + "/ogre.log", true, false, false);
    s_root = new Ogre::Root("", "", "");
    s_root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/RenderSystem_GL");
    s_root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Plugin_ParticleFX");
    s_root->loadPlugin(std::string(OGRE_PLUGIN_DIR) + "/Codec_STBI");
    Ogre::RenderSystem* gl = s_root->getRenderSystemByName("OpenGL Rendering Subsystem");
    ASSERT_NE(gl, nullptr);
    gl->setConfigOption("Full Screen", "No");
    gl->setConfigOption("VSync", "No");
    s_root->setRenderSystem(gl);
    s_root->initialise(false);
    s_window = s_root->createRenderWindow("graphics tests", 640, 480, false);

    auto& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string res = std::string(VELMORA_SHARE_DIR) + "/resources/";
    for (const char* dir : {"models", "materials/scripts", "materials/textures", "particle/ogre_1_6"})
        groups.addResourceLocation(res + dir, "FileSystem", Ogre::RGN_DEFAULT);
    groups.initialiseAllResourceGroups();

    Ogre::SceneManager* scene = s_root->createSceneManager("DefaultSceneManager", "DefaultSceneManager");
    scene->setAmbientLight(Ogre::ColourValue(0.5f, 0.5f, 0.5f));
    Ogre::Light* light = scene->createLight();
    light->setType(Ogre::Light::LT_DIRECTIONAL);
    Ogre::SceneNode* lightNode = scene->getRootSceneNode()->createChildSceneNode();
    lightNode->attachObject(light);
    lightNode->setDirection(Ogre::Vector3(-0.5f, -1.0f, -0.7f).normalisedCopy());
    s_camera = scene->createCamera("test camera");
    s_camera->setNearClipDistance(0.1f);
    Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode();
    cameraNode->attachObject(s_camera);
    cameraNode->setPosition(0.0f, 1.3f, 3.2f);
    cameraNode->lookAt(Ogre::Vector3(0.0f, 0.9f, 0.0f), Ogre::Node::TS_WORLD);
    Ogre::Viewport* viewport = s_window->addViewport(s_camera);
    viewport->setBackgroundColour(Ogre::ColourValue(0.1f, 0.12f, 0.2f));
    s_camera->setAspectRatio(640.0f / 480.0f);
    ASSERT_TRUE(GraphicManager::init());
}

void GraphicsTestEnvironment::TearDown()
{
    GraphicManager::shutdown();
    delete s_root;
    s_root = nullptr;
    delete s_logManager;
    s_logManager = nullptr;
}

Ogre::Root* GraphicsTestEnvironment::root()
{
    return s_root;
}

Ogre::RenderWindow* GraphicsTestEnvironment::window()
{
    return s_window;
}

Ogre::Camera* GraphicsTestEnvironment::camera()
{
    return s_camera;
}

std::string GraphicsTestEnvironment::screenshot(const std::string& name)
{
    for (int i = 0; i < 3; ++i)
        s_root->renderOneFrame();
    std::string path = std::string(VELMORA_TEST_OUTPUT) + "/" + name + ".png";
    s_window->writeContentsToFile(path);
    return path;
}

void GraphicsTest::SetUp()
{
    GraphicManager::setSoundEmitterFactory([this](const std::string& name)
                                           { return std::make_unique<FakeEmitter>(m_sounds, name); });
}

void GraphicsTest::TearDown()
{
    GraphicManager::destroyAllGraphicObjects();
    GraphicManager::clearStaticGeometry();
    GraphicManager::clearParticleSystemPool();
    RenderInfoRegistry::clearRenderInfos();
    GraphicManager::setSoundEmitterFactory(nullptr);
}

void GraphicsTest::loadRenderInfos(const std::string& xml)
{
    const std::string path = ::testing::TempDir() + "/graphics_fixture.xml";
    {
        std::ofstream out(path);
        out << xml;
    }
    ASSERT_TRUE(RenderInfoRegistry::loadRenderInfoData(path));
}

void GraphicsTest::updateSceneGraph()
{
    GraphicManager::getSceneManager()->getRootSceneNode()->_update(true, false);
}

size_t GraphicsTest::countMovables(const char* type)
{
    return GraphicManager::getSceneManager()->getMovableObjects(type).size();
}
