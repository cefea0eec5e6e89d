/*
 * Exercises GraphicManager's static registry through the shared GraphicsTest fixture: creating
 * movable objects by type, the particle-system pool and how it stays with one scene manager,
 * unique names for graphic objects, rebuilding objects after render infos are cleared, batching
 * static objects into regions, and a program exit with nested objects still registered. Render
 * infos come from inline XML through loadRenderInfos. Most tests record counts of entities, pooled
 * systems or objects before an operation and compare them after it, so a leak shows up as a
 * difference. LogCapture collects the log lines that are checked.
 */
#include "graphicstestenv.h"
#include "logcapture.h"
#include "ogrestage.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreParticleSystem.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStaticGeometry.h>

#include <gmock/gmock.h>

#include <cstdlib>
#include <iostream>

namespace
{
// Only type and source are set; objectname, bone and the other fields stay as a
// default-constructed MovableObjectInfo has them.
MovableObjectInfo objectInfo(int type, const std::string& source)
{
    MovableObjectInfo info;
    info.type = type;
    info.source = source;
    return info;
}

using GraphicManagerTest = GraphicsTest;

TEST_F(GraphicManagerTest, MovableObjectsAreEntitiesWithAStandInOrPooledParticleSystems)
{
    struct Case
    {
        int type;
        const char* source;
        const char* movableType;
        const char* mesh;
        const char* warning;
    };
    // A missing mesh still gives an Entity, built on dummy_r.mesh and logged. An unknown particle
    // template gives null and is logged. Billboard sets, chains, subobjects and sound objects give
    // null without a warning.
    const Case cases[] = {
        {ENTITY, "humanoid.mesh", "Entity", "humanoid.mesh", nullptr},
        {ENTITY, "missing.mesh", "Entity", "dummy_r.mesh", "[W] can't create mesh missing.mesh"},
        {PARTICLE_SYSTEM, "Velmora/Fire", "ParticleSystem", nullptr, nullptr},
        {PARTICLE_SYSTEM, "No/Such", nullptr, nullptr, "[W] can't create particle system No/Such"},
        {BILLBOARD_SET, "x", nullptr, nullptr, nullptr},
        {BILLBOARD_CHAIN, "x", nullptr, nullptr, nullptr},
        {SUBOBJECT, "humanoid.mesh", nullptr, nullptr, nullptr},
        {SOUNDOBJECT, "", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        // Read before the call because the new object is named prefix plus this value; with a
        // counter of 7 the entity is "m:7". The counter must rise by one even for the cases that
        // return null.
        int counter = GraphicManager::getMovableCounter();
        LogCapture log;
        Ogre::MovableObject* movable = GraphicManager::createMovableObject(objectInfo(c.type, c.source), "m:");
        EXPECT_EQ(GraphicManager::getMovableCounter(), counter + 1) << c.source;
        if (c.warning != nullptr)
        {
            auto lines = log.lines();
            // A failure logs the warning first and then a debug line for the caught exception,
            // whose text names graphicmanager.cpp.
            ASSERT_GE(lines.size(), 2u) << c.source;
            EXPECT_EQ(lines[0], c.warning);
            EXPECT_EQ(lines[1].rfind("[D] (Caught exception: ", 0), 0u) << lines[1];
            EXPECT_NE(log.text().find("src/gui/graphicmanager.cpp"), std::string::npos) << log.text();
        }
        if (c.movableType == nullptr)
        {
            EXPECT_EQ(movable, nullptr) << c.source;
            continue;
        }
        ASSERT_NE(movable, nullptr) << c.source;
        EXPECT_EQ(movable->getMovableType(), c.movableType);
        EXPECT_EQ(movable->getQueryFlags(), 0u);
        if (c.mesh != nullptr)
        {
            EXPECT_EQ(movable->getName(), "m:" + std::to_string(counter));
            EXPECT_EQ(static_cast<Ogre::Entity*>(movable)->getMesh()->getName(), c.mesh);
        }
        // Entities and particle systems both go through this call; a particle system is returned
        // to the pool, as the pool test shows.
        GraphicManager::destroyMovableObject(movable);
    }
}

TEST_F(GraphicManagerTest, WhenTheStandInFailsTooThereIsNoObject)
{
    // The name the next call will use is taken, so both attempts fail.
    std::string taken = "clash" + std::to_string(GraphicManager::getMovableCounter());
    // Made directly on the scene manager, so the movable counter does not move and the next
    // createMovableObject reuses exactly this name. Both the sword mesh and the dummy_r.mesh retry
    // then clash, so both warnings appear and the result is null.
    Ogre::Entity* occupant = GraphicManager::getSceneManager()->createEntity(taken, "sword.mesh");
    LogCapture log;
    EXPECT_EQ(GraphicManager::createMovableObject(objectInfo(ENTITY, "sword.mesh"), "clash"), nullptr);
    EXPECT_TRUE(log.contains("can't create mesh sword.mesh"));
    EXPECT_TRUE(log.contains("can't create mesh dummy_r.mesh"));
    GraphicManager::getSceneManager()->destroyEntity(occupant);
}

TEST_F(GraphicManagerTest, AReleasedParticleSystemComesBackClearedFromThePool)
{
    Ogre::ParticleSystem* fire = GraphicManager::getPooledParticleSystem("Velmora/Fire");
    ASSERT_NE(fire, nullptr);
    Ogre::SceneNode* node = GraphicManager::getSceneManager()->getRootSceneNode()->createChildSceneNode();
    node->attachObject(fire);
    // The system is attached to a node before fastForward so that one simulated second leaves live
    // particles to be cleared later.
    fire->fastForward(1.0f);
    ASSERT_GT(fire->getNumParticles(), 0u);
    node->detachObject(fire);
    GraphicManager::getSceneManager()->destroySceneNode(node);

    GraphicManager::releaseParticleSystem(fire);
    EXPECT_EQ(GraphicManager::getPooledParticleSystemCount(), 1u);
    // The pool is keyed by template: a Sparkle request builds a new system and leaves the pooled
    // Fire where it is.
    Ogre::ParticleSystem* other = GraphicManager::getPooledParticleSystem("Velmora/Sparkle");
    EXPECT_NE(other, fire);
    // The Fire request gets the same pointer back with its particles gone, and the pool is empty
    // again.
    Ogre::ParticleSystem* again = GraphicManager::getPooledParticleSystem("Velmora/Fire");
    EXPECT_EQ(again, fire);
    EXPECT_EQ(again->getNumParticles(), 0u);
    EXPECT_EQ(GraphicManager::getPooledParticleSystemCount(), 0u);

    // The name is kept so that, after the pool is cleared, the test can check that the scene
    // manager really destroyed the system.
    std::string name = other->getName();
    GraphicManager::destroyMovableObject(other);
    GraphicManager::destroyMovableObject(again);
    // Destroying either system through GraphicManager puts it back into the pool, so both are now
    // pooled.
    EXPECT_EQ(GraphicManager::getPooledParticleSystemCount(), 2u);
    // A preview scene gets systems of its own, not those of the main scene.
    Ogre::SceneManager* main = GraphicManager::getSceneManager();
    Ogre::SceneManager* preview = ogrestage::root()->createSceneManager();
    GraphicManager::setSceneManager(preview);
    Ogre::ParticleSystem* previewFire = GraphicManager::getPooledParticleSystem("Velmora/Fire");
    // The main scene manager is restored before the checks so that later GraphicManager calls act
    // on the main scene again.
    GraphicManager::setSceneManager(main);
    EXPECT_EQ(previewFire->_getManager(), preview);
    EXPECT_EQ(GraphicManager::getPooledParticleSystemCount(), 2u);
    // Destroyed through the preview manager, which owns it, just before that manager is itself
    // destroyed.
    preview->destroyParticleSystem(previewFire);
    ogrestage::root()->destroySceneManager(preview);

    GraphicManager::clearParticleSystemPool();
    EXPECT_EQ(GraphicManager::getPooledParticleSystemCount(), 0u);
    EXPECT_FALSE(GraphicManager::getSceneManager()->hasParticleSystem(name));
}

TEST_F(GraphicManagerTest, GraphicObjectNamesAreMadeUnique)
{
    // A second "hero" becomes "hero.1". Once the first is destroyed, the plain name is free again.
    // Passing null to destroyGraphicObject must do nothing.
    GraphicObject* first = GraphicManager::createGraphicObject("sword.mesh", "hero", 1);
    GraphicObject* second = GraphicManager::createGraphicObject("sword.mesh", "hero", 2);
    EXPECT_EQ(first->getName(), "hero");
    EXPECT_EQ(second->getName(), "hero.1");
    GraphicManager::destroyGraphicObject(first);
    EXPECT_EQ(GraphicManager::getGraphicObject("hero"), nullptr);
    EXPECT_EQ(GraphicManager::createGraphicObject("sword.mesh", "hero", 3)->getName(), "hero");
    GraphicManager::destroyGraphicObject(nullptr);
}

TEST_F(GraphicManagerTest, ClearingRenderInfosRebuildsEveryObjectFromWhatIsFoundThen)
{
    ASSERT_TRUE(loadRenderInfos(R"(<RenderInfo name="tree"><Entity source="tree.mesh"/></RenderInfo>)"));
    GraphicObject* tree = GraphicManager::createGraphicObject("tree", "t", 1);
    GraphicObject* chest = GraphicManager::createGraphicObject("chest", "c", 2);
    EXPECT_EQ(tree->getEntity("")->getMesh()->getName(), "tree.mesh");
    EXPECT_EQ(chest->getRenderInfo(), nullptr);

    GraphicManager::clearRenderInfos();
    ASSERT_TRUE(loadRenderInfos(R"(<RenderInfo name="chest"><Entity source="chest.mesh" scale="2"/></RenderInfo>)"));
    // update rebuilds each object from the registry as it is now. The tree no longer has a render
    // info, so "tree" is used as a mesh name and fails over to dummy_r.mesh. The chest now finds
    // its info, and scale 2 lands on the entity's parent node.
    tree->update(0.0f);
    chest->update(0.0f);
    EXPECT_EQ(tree->getRenderInfo(), nullptr);
    EXPECT_EQ(tree->getEntity("")->getMesh()->getName(), "dummy_r.mesh") << "tree is no mesh name";
    ASSERT_NE(chest->getRenderInfo(), nullptr);
    EXPECT_EQ(chest->getEntity("")->getParentSceneNode()->getScale(), Ogre::Vector3(2, 2, 2));
}

TEST_F(GraphicManagerTest, StaticObjectsShareOneTemplateThatIsNotDrawnItself)
{
    ASSERT_TRUE(loadRenderInfos(R"(<RenderInfo name="tree"><Entity source="tree.mesh"/></RenderInfo>)"));
    size_t entities = countMovables("Entity");
    GraphicManager::addStaticObject("tree", Ogre::Vector3(2, 0, 3), 0.5f);
    GraphicManager::addStaticObject("tree", Ogre::Vector3(40, 0, 3), 1.5f);
    // Two trees add one entity: each type gets a single template entity that is batched into the
    // static geometry rather than drawn itself.
    EXPECT_EQ(countMovables("Entity"), entities + 1);
    GraphicManager::buildStaticGeometry();

    Ogre::StaticGeometry* geometry = GraphicManager::getStaticGeometry();
    EXPECT_EQ(geometry->getName(), "StaticObjects");
    EXPECT_EQ(geometry->getRegionDimensions(), Ogre::Vector3(16, 16, 16));
    // The regions are 16 units wide and the trees stand at x 2 and x 40, so they fall into
    // separate regions.
    EXPECT_EQ(geometry->getRegions().size(), 2u) << "40 units apart: two regions";
    ogrestage::screenshot("static_objects");

    GraphicManager::clearStaticGeometry();
    // Clearing removes the template entity. The StaticGeometry object is left in place, so it is
    // destroyed through the scene manager.
    EXPECT_EQ(countMovables("Entity"), entities);
    GraphicManager::getSceneManager()->destroyStaticGeometry(geometry);
}

TEST_F(GraphicManagerTest, AnExitWithAHeroWearingWeaponAndHelmetEndsTheProgramCleanly)
{
    // A library may end the program with exit() in the middle of a game: the registry is torn down with the
    // hero and the objects nested in it still there. The exit runs in a program of its own, started anew.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // With the threadsafe style, Google Test runs the child by starting the test program afresh.
    // The previous style is saved and restored once the check is done.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(loadRenderInfos(R"(
<RenderInfos>
  <RenderInfo name="hero"><Entity source="humanoid.mesh"/></RenderInfo>
  <RenderInfo name="swordinfo"><Entity source="sword.mesh"/></RenderInfo>
  <RenderInfo name="capinfo"><Entity source="cap.mesh"/></RenderInfo>
</RenderInfos>)"));
    const auto exitDuringAGame = []()
    {
        // The child writes its log to stderr because that stream is what the EXPECT_EXIT matcher
        // reads.
        LogDispatcher::getInstance().addLog("stderr", new StreamLog(std::cerr));
        GraphicObject* hero = GraphicManager::createGraphicObject("hero", "hero:1", 1);
        for (const auto& [slot, source, bone] :
             {std::tuple{"weapon:1", "swordinfo", "itemRightHand"}, std::tuple{"helmet:1", "capinfo", "crown"}})
        {
            MovableObjectInfo info;
            info.type = SUBOBJECT;
            info.objectname = slot;
            info.source = source;
            info.bone = bone;
            // _Exit with code 2 skips exit handlers, so a failure while setting up cannot pass for
            // the clean exit 0 being tested.
            if (!hero->updateSubobject(info) || hero->getSubobject(slot) == nullptr)
                std::_Exit(2);
        }
        // exit runs static destructors while the hero and its two subobjects are still registered.
        // The child must end with code 0, and stderr must contain no "[E]", "double free" or
        // "corrupt".
        std::exit(0);
    };
    EXPECT_EXIT(exitDuringAGame(), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::Not(::testing::HasSubstr("[E]")),
                                 ::testing::Not(::testing::HasSubstr("double free")),
                                 ::testing::Not(::testing::HasSubstr("corrupt"))));
    GTEST_FLAG_SET(death_test_style, style);
}
} // namespace
