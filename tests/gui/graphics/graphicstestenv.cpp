/*
 * Shared test setup. A global environment starts the OGRE stage once for the whole binary, and
 * each GraphicsTest points the graphic manager's sound emitter factory at FakeEmitter, which
 * writes into that test's SoundLog. Teardown removes every graphic object, static geometry,
 * particle pool and render info, and resets the factory.
 */
#include "graphicstestenv.h"

#include "ogrestage.h"
#include "tempfolder.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
// Stands in for real sound output, writing each creation, sound and deletion to the log as text
// and keeping the last position.
class FakeEmitter : public SoundEmitter
{
public:
    FakeEmitter(SoundLog& log, const std::string& name) : m_log(log), m_name(name)
    {
        m_log.calls.push_back("create " + name);
        // live counts emitters not yet deleted, so a test can check that every one was destroyed.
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
    ASSERT_TRUE(ogrestage::start(VELMORA_TEST_OUTPUT));
}

void GraphicsTestEnvironment::TearDown()
{
    ogrestage::stop();
}

void GraphicsTest::SetUp()
{
    // The lambda captures this, so the factory must be reset in TearDown before the fixture and
    // its m_sounds go away.
    GraphicManager::setSoundEmitterFactory([this](const std::string& name)
                                           { return std::make_unique<FakeEmitter>(m_sounds, name); });
}

void GraphicsTest::TearDown()
{
    GraphicManager::destroyAllGraphicObjects();
    // Nested objects that outlive destroyAllGraphicObjects would leave this count above zero.
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 0u) << "nested objects without a holder";
    GraphicManager::clearStaticGeometry();
    GraphicManager::clearParticleSystemPool();
    RenderInfoRegistry::clearRenderInfos();
    GraphicManager::setSoundEmitterFactory(nullptr);
}

::testing::AssertionResult GraphicsTest::loadRenderInfos(const std::string& xml)
{
    // The file exists only while folder does, so loading has to happen within this call.
    TempFolder folder;
    ::testing::AssertionResult written = folder.write("renderinfos.xml", xml);
    if (!written)
        return written;
    if (!RenderInfoRegistry::loadRenderInfoData(folder / "renderinfos.xml"))
        return ::testing::AssertionFailure() << "the render infos did not load:\n" << xml;
    return ::testing::AssertionSuccess();
}

void GraphicsTest::updateSceneGraph()
{
    // Updates from the root downward with children included, so every node's derived position,
    // orientation and scale become current.
    GraphicManager::getSceneManager()->getRootSceneNode()->_update(true, false);
}

size_t GraphicsTest::countMovables(const char* type)
{
    return GraphicManager::getSceneManager()->getMovableObjects(type).size();
}
