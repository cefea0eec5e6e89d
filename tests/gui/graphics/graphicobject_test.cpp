/*
 * Tests GraphicObject as built from the KNIGHT render infos that SetUp loads: objects hung on
 * bones, including a bone of an entity that is itself on a bone and a nested subobject, user
 * values, cleanup after a failed attachment, removal cascades, refused duplicates and inherited
 * objects, highlight copies, query flags and visibility, subobject updates, sound emitters,
 * rebuilding after a render info is replaced, and pixel checks on rendered frames. Most checks
 * compare counts of entities, particle systems, pooled systems and graphic objects before and
 * after an operation. m_sounds, from the fixture, counts live emitters and records the emitter
 * calls and the last position. One test without the fixture loads the game's data files and drives
 * every action and state.
 */
#include "graphicstestenv.h"
#include "logcapture.h"
#include "ogrestage.h"
#include "sound.h"

#include <OgreBone.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreSubEntity.h>
#include <OgreTagPoint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// A knight with a sword in the right hand, a shield (an object of its own) in the
// left, a rider on the sword hand holding a lance (a chain of bones), a voice hung on
// the main mesh and a banner on the top node.
const char* const KNIGHT = R"(
<RenderInfos>
  <RenderInfo name="knight">
    <Entity source="humanoid.mesh"/>
    <Entity objectname="sword" source="sword.mesh" bone="itemRightHand"/>
    <Subobject objectname="shield" source="shieldinfo" bone="mainmesh:itemLeftHand"/>
    <Entity objectname="rider" source="humanoid.mesh" bone="itemRightHand" scale="0.3"/>
    <Entity objectname="lance" source="sword.mesh" bone="rider:itemRightHand"/>
    <Soundobject objectname="voice" bone="head"/>
    <Entity objectname="banner" source="helmet.mesh" position="0 2.2 0" highlightable="false"/>
    <Entity objectname="banner" source="sword.mesh"/>
    <Action name="walk"><Animation name="walk"/></Action>
  </RenderInfo>
  <RenderInfo name="shieldinfo">
    <Entity source="shield.mesh"/>
    <Action name="walk"><Sound objectname="clank" name="metal"/></Action>
  </RenderInfo>
  <RenderInfo name="squire" parent="knight" inherit="object">
    <Entity source="sword.mesh"/>
  </RenderInfo>
</RenderInfos>)";

// Returns "" for a null entity, so tables can list an absent object as an empty mesh name.
std::string meshOf(Ogre::Entity* entity)
{
    return entity == nullptr ? "" : entity->getMesh()->getName();
}

class GraphicObjectTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // An ASSERT failure in SetUp stops the test before its body runs, so no test works on
        // missing render infos.
        ASSERT_TRUE(loadRenderInfos(KNIGHT));
    }
};

TEST_F(GraphicObjectTest, HandObjectsFollowTheirBonesAcrossAnAnimation)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 7);
    // Without this flag, update would not advance the skeleton pose, and the hand would not move
    // between samples.
    knight->setAnimationUpdateFlag(true);
    knight->getTopNode()->setPosition(3.0f, 0.0f, -2.0f);
    // Moving and turning the top node makes the comparison hold in world coordinates, not only in
    // the model's local space.
    knight->getTopNode()->yaw(Ogre::Degree(30));

    Ogre::Entity* body = knight->getEntity("");
    Ogre::Bone* hand = body->getSkeleton()->getBone("itemRightHand");
    std::vector<Ogre::Vector3> seen;
    for (float fraction : {0.1f, 0.35f, 0.6f, 0.85f})
    {
        knight->updateAction("walk", fraction);
        knight->update(16.0f);
        updateSceneGraph();
        // A bone's derived position is relative to its entity, so the body node's full transform
        // turns it into world space to compare with the sword node's derived position.
        Ogre::Vector3 expected = body->getParentSceneNode()->_getFullTransform() * hand->_getDerivedPosition();
        Ogre::Vector3 sword = knight->getEntity("sword")->getParentSceneNode()->_getDerivedPosition();
        EXPECT_LT(sword.distance(expected), 1e-4f) << "fraction " << fraction;
        seen.push_back(sword);
    }
    // Compares the samples at fractions 0.1 and 0.6; a hand that stayed still would pass the
    // per-frame checks without proving anything.
    EXPECT_GT(seen.front().distance(seen[2]), 0.05f) << "the hand should move during the walk";

    // Two levels of bones: the lance follows the rider's hand, which follows the knight's.
    Ogre::Entity* rider = knight->getEntity("rider");
    Ogre::Vector3 riderHand = rider->getParentSceneNode()->_getFullTransform() *
                              rider->getSkeleton()->getBone("itemRightHand")->_getDerivedPosition();
    EXPECT_LT(knight->getEntity("lance")->getParentSceneNode()->_getDerivedPosition().distance(riderHand), 1e-4f);

    // The nested shield hangs on the left hand and is moved through its tag point.
    EXPECT_NE(knight->getSubobject("shield"), nullptr);
    // A subobject hung on a bone is placed through a TagPoint on the skeleton, not through a plain
    // scene node.
    EXPECT_NE(dynamic_cast<Ogre::TagPoint*>(knight->getObjectNode("shield")), nullptr);
}

TEST_F(GraphicObjectTest, TheWorldObjectIdIsTheUserValueOfEveryEntity)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 42);
    for (const char* name : {"mainmesh", "sword", "rider"})
    {
        const Ogre::Any& any = knight->getEntity(name)->getUserObjectBindings().getUserAny();
        // Each entity carries the world object id 42 as an int user value, so casting it back must
        // give exactly 42.
        EXPECT_EQ(Ogre::any_cast<int>(any), 42) << name;
    }
    EXPECT_EQ(knight->getEntity(""), knight->getEntity("mainmesh"));
    // The second banner is refused, so the first one, on helmet.mesh, remains.
    EXPECT_EQ(meshOf(knight->getEntity("banner")), "helmet.mesh");
}

TEST_F(GraphicObjectTest, ABoneThatCannotBeResolvedLeavesNothingBehind)
{
    struct Case
    {
        int type;
        const char* source;
        const char* bone;
        const char* message;
    };
    // "name:bone" resolves the bone on the named entity; a bare bone name resolves on mainmesh.
    // Some messages are prefixes without their closing parenthesis, because log.contains matches
    // substrings.
    const Case cases[] = {
        {ENTITY, "sword.mesh", "ghost:itemRightHand", "could not attach thing to ghost (entity does not exist)"},
        {ENTITY, "sword.mesh", "sword:tip", "could not attach thing to sword (entity has no skeleton)"},
        {ENTITY, "sword.mesh", "noSuchBone", "could not attach thing to mainmesh (skeleton has no bone noSuchBone"},
        {PARTICLE_SYSTEM, "Velmora/Fire", "noSuchBone",
         "could not attach thing to mainmesh (skeleton has no bone noSuchBone"},
        {SUBOBJECT, "shieldinfo", "sword:tip", "could not attach thing to sword (entity has no skeleton)"},
    };
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    for (const Case& c : cases)
    {
        size_t entities = countMovables("Entity");
        size_t systems = countMovables("ParticleSystem");
        size_t pooled = GraphicManager::getPooledParticleSystemCount();
        size_t objects = GraphicManager::getGraphicObjectCount();
        // Children of the main mesh's node, to check that no node made for the failed attachment
        // is left behind.
        size_t nodes = knight->getEntity("")->getParentSceneNode()->numChildren();

        MovableObjectInfo info;
        info.type = c.type;
        info.objectname = "thing";
        info.source = c.source;
        info.bone = c.bone;
        LogCapture log;
        EXPECT_FALSE(knight->addMovableObject(info)) << c.bone;
        EXPECT_TRUE(log.contains(c.message)) << log.text();

        EXPECT_EQ(countMovables("Entity"), entities) << c.bone;
        EXPECT_EQ(GraphicManager::getGraphicObjectCount(), objects) << c.bone;
        EXPECT_EQ(knight->getEntity("")->getParentSceneNode()->numChildren(), nodes) << c.bone;
        // A particle system made for it went back to the pool.
        EXPECT_EQ(countMovables("ParticleSystem") - systems, GraphicManager::getPooledParticleSystemCount() - pooled);
        auto names = knight->getObjectNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "thing"), 0);
    }
}

TEST_F(GraphicObjectTest, RemovingTheMainMeshRemovesEverythingHungOnIt)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    // One live emitter, the voice; two graphic objects, the knight and its nested shield.
    ASSERT_EQ(m_sounds.live, 1);
    ASSERT_EQ(GraphicManager::getGraphicObjectCount(), 2u);
    size_t entities = countMovables("Entity");

    knight->removeMovableObject("mainmesh");

    // mainmesh, sword, rider, lance and the shield's mesh went; the banner on the top node stays.
    EXPECT_EQ(countMovables("Entity"), entities - 5);
    auto names = knight->getObjectNames();
    EXPECT_EQ(names, std::vector<std::string>{"banner"});
    EXPECT_EQ(knight->getSubobject("shield"), nullptr);
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 1u);
    // The voice hung on the main mesh's head bone, so its emitter goes with the main mesh.
    EXPECT_EQ(m_sounds.live, 0);
    // The only child left under the top node is the banner's.
    EXPECT_EQ(knight->getTopNode()->numChildren(), 1u);
}

TEST_F(GraphicObjectTest, DestroyingANestedObjectDirectlyLetsItsHolderForgetIt)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    // The holder must drop its pointer; the update that follows would otherwise reach a destroyed
    // subobject.
    GraphicManager::destroyGraphicObject(knight->getSubobject("shield"));
    EXPECT_EQ(knight->getSubobject("shield"), nullptr);
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 1u);
    knight->update(16.0f);
    GraphicManager::destroyGraphicObject(knight);
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 0u);
}

TEST_F(GraphicObjectTest, ASecondObjectOfOneNameIsRefusedAndAChildHidesItsParentsObject)
{
    LogCapture log;
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    // The second banner is logged and refused, and the first one stays.
    EXPECT_TRUE(log.contains("graphicobject k: subobject banner already exists"));
    EXPECT_EQ(meshOf(knight->getEntity("banner")), "helmet.mesh");

    GraphicObject* squire = GraphicManager::createGraphicObject("squire", "s", 2);
    // The squire inherits the knight's objects, but its own unnamed Entity replaces the main mesh.
    // The rider wants the hand bone of this sword mesh, which has no skeleton, so it is not built;
    // the banner on the top node is.
    EXPECT_EQ(meshOf(squire->getEntity("")), "sword.mesh");
    EXPECT_EQ(meshOf(squire->getEntity("rider")), "");
    EXPECT_EQ(meshOf(squire->getEntity("banner")), "helmet.mesh");
    // The parent's shield wants a hand that the squire's sword mesh does not have.
    EXPECT_EQ(squire->getSubobject("shield"), nullptr);
    EXPECT_TRUE(log.contains("could not attach shield to mainmesh (entity has no skeleton)"));
}

TEST_F(GraphicObjectTest, WithoutARenderInfoTheTypeIsShownAsAMeshAndUpdatesDoNothing)
{
    // No render info has this name, so the name itself is used as the mesh. Actions, states and
    // updates then change nothing, and getState returns null.
    GraphicObject* plain = GraphicManager::createGraphicObject("chest.mesh", "c", 3);
    EXPECT_EQ(plain->getRenderInfo(), nullptr);
    EXPECT_EQ(meshOf(plain->getEntity("")), "chest.mesh");
    plain->updateAction("walk", 0.5f);
    plain->setState("burning", true);
    plain->update(100.0f);
    EXPECT_EQ(plain->getMainAction().name, "");
    EXPECT_EQ(plain->getState("burning"), nullptr);
}

TEST_F(GraphicObjectTest, HighlightCopiesAreMadeOnceInTheStencilGroupAndRemovedEverywhere)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    size_t entities = countMovables("Entity");
    knight->setHighlight(true, "white_highlight_alpha_nodepth");
    // The second call must add nothing: five copies for five highlightable entities, not ten.
    knight->setHighlight(true, "white_highlight_alpha_nodepth");
    // mainmesh, sword, rider, lance and the shield's mesh; the banner is not highlightable.
    EXPECT_EQ(countMovables("Entity"), entities + 5);
    EXPECT_EQ(knight->getHighlightEntity("banner"), nullptr);
    for (const char* name : {"mainmesh", "sword", "rider", "lance"})
    {
        Ogre::Entity* copy = knight->getHighlightEntity(name);
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_EQ(copy->getRenderQueueGroup(), GraphicManager::HIGHLIGHT_QUEUE_GROUP);
        EXPECT_EQ(copy->getSubEntity(0)->getMaterialName(), "white_highlight_alpha_nodepth");
        // Each copy shares its original's node, so it follows the same bone, and it has no query
        // flags, so it does not take part in queries.
        EXPECT_EQ(copy->getParentSceneNode(), knight->getEntity(name)->getParentSceneNode());
        EXPECT_EQ(copy->getQueryFlags(), 0u);
    }
    // The shield's copy is held by the nested object under its own main mesh name "".
    ASSERT_NE(knight->getSubobject("shield")->getHighlightEntity(""), nullptr);

    // Turning the highlight off removes the copies at every level, the nested shield's included.
    knight->setHighlight(false, "");
    EXPECT_EQ(countMovables("Entity"), entities);
    EXPECT_EQ(knight->getSubobject("shield")->getHighlightEntity(""), nullptr);
}

TEST_F(GraphicObjectTest, QueryFlagsAndVisibilityReachNestedObjects)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    EXPECT_EQ(knight->getEntity("")->getQueryFlags(), 0u);
    // The flags reach the lance, whose entity is on another entity's bone, and the nested shield's
    // entity alike.
    knight->applyToEntities(1);
    EXPECT_EQ(knight->getEntity("lance")->getQueryFlags(), 1u);
    EXPECT_EQ(knight->getSubobject("shield")->getEntity("")->getQueryFlags(), 1u);

    knight->setVisibleRecursive(false);
    EXPECT_FALSE(knight->getEntity("lance")->isVisible());
    EXPECT_FALSE(knight->getSubobject("shield")->getEntity("")->getVisible());
    knight->setVisibleRecursive(true);
    EXPECT_TRUE(knight->getSubobject("shield")->getEntity("")->getVisible());
}

TEST_F(GraphicObjectTest, UpdateSubobjectAddsReplacesAndRemoves)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    struct Step
    {
        const char* name;
        const char* source;
        bool changed;
        const char* meshAfter;
    };
    // An empty source for an absent slot changes nothing. A new source adds, the same source is no
    // change, another source replaces, and an empty source removes. The shield already has source
    // shieldinfo, so giving it the bone crown still counts as no change.
    const Step steps[] = {
        {"helm", "", false, ""},
        {"helm", "helmet.mesh", true, "helmet.mesh"},
        {"helm", "helmet.mesh", false, "helmet.mesh"},
        {"helm", "sword.mesh", true, "sword.mesh"},
        {"helm", "", true, ""},
        {"shield", "shieldinfo", false, "shield.mesh"},
    };
    for (const Step& step : steps)
    {
        MovableObjectInfo info;
        info.type = SUBOBJECT;
        info.objectname = step.name;
        info.source = step.source;
        info.bone = "crown";
        EXPECT_EQ(knight->updateSubobject(info), step.changed) << step.name << " " << step.source;
        GraphicObject* nested = knight->getSubobject(step.name);
        EXPECT_EQ(meshOf(nested != nullptr ? nested->getEntity("") : nullptr), step.meshAfter);
    }
}

TEST_F(GraphicObjectTest, SoundEmittersAreNamedPlacedAndPlayed)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    ASSERT_EQ(m_sounds.calls.size(), 1u);
    const std::string create = m_sounds.calls[0];
    // The emitter name is "k:", then a part the test does not fix, then ":voice"; only its two
    // ends are checked.
    EXPECT_EQ(create.rfind("create k:", 0), 0u) << create;
    EXPECT_EQ(create.substr(create.size() - 6), ":voice");

    knight->getTopNode()->setPosition(4.0f, 1.0f, -6.0f);
    knight->update(10.0f);
    EXPECT_FLOAT_EQ(m_sounds.x, 4.0f);
    // The emitter takes the top node's x and z; the scene's z becomes the emitter's y, which is
    // why y is -6.
    EXPECT_FLOAT_EQ(m_sounds.y, -6.0f);

    GraphicManager::destroyGraphicObject(knight);
    EXPECT_EQ(m_sounds.live, 0);
    // "create " is seven characters long, so substr(7) is the emitter's name, and the last call
    // must delete that name.
    EXPECT_EQ(m_sounds.calls.back(), "delete " + create.substr(7));
}

TEST_F(GraphicObjectTest, TheSoundSystemsObjectsServeAsEmittersAndGoWithTheirObject)
{
    // With no factory, emitters are the SoundSystem's own sound objects, named "k:<n>:voice". The
    // loop searches n from 0 to find the one in use.
    GraphicManager::setSoundEmitterFactory(nullptr);
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    std::string name;
    for (int n = 0; n < 100000 && name.empty(); ++n)
        if (SoundSystem::getSoundObject("k:" + std::to_string(n) + ":voice") != nullptr)
            name = "k:" + std::to_string(n) + ":voice";
    ASSERT_FALSE(name.empty());

    // A region change clears the sound system's own objects, not those of graphic objects.
    SoundSystem::deleteAllSoundObjects();
    EXPECT_NE(SoundSystem::getSoundObject(name), nullptr);
    knight->update(16.0f);
    GraphicManager::destroyGraphicObject(knight);
    EXPECT_EQ(SoundSystem::getSoundObject(name), nullptr);

    // After the sound system let go of everything, graphic objects still play and go quietly.
    knight = GraphicManager::createGraphicObject("knight", "k", 1);
    // Runs after the object is built, so its emitter outlives the sound system; the later update
    // and destroy must log nothing.
    SoundSystem::cleanup();
    LogCapture log;
    knight->updateAction("walk", 0.5f);
    knight->update(16.0f);
    GraphicManager::destroyGraphicObject(knight);
    EXPECT_EQ(log.text(), "");
}

TEST_F(GraphicObjectTest, ObjectsOfAReplacedRenderInfoRebuildAtTheirNextUpdate)
{
    GraphicObject* squire = GraphicManager::createGraphicObject("squire", "s", 2);
    GraphicObject* knight = GraphicManager::createGraphicObject("knight#3", "k", 1);
    GraphicObject* plain = GraphicManager::createGraphicObject("shieldinfo", "p", 4);
    knight->setHighlight(true, "white_highlight_alpha_nodepth");
    EXPECT_EQ(meshOf(squire->getEntity("banner")), "helmet.mesh");

    auto replacement = std::make_unique<RenderInfo>();
    MovableObjectInfo mesh;
    mesh.type = ENTITY;
    mesh.objectname = "mainmesh";
    mesh.source = "chest.mesh";
    replacement->getObjects().push_back(mesh);
    // Registers a new "knight" holding only a chest main mesh, replacing the old one; objects that
    // depended on it must look their render info up again.
    ASSERT_TRUE(RenderInfoRegistry::registerRenderInfo("knight", std::move(replacement), true));

    // The squire cached the knight as its parent; the other knight reached it through a '#' cut.
    EXPECT_FALSE(squire->isRenderInfoLookedUp());
    EXPECT_FALSE(knight->isRenderInfoLookedUp());
    EXPECT_TRUE(plain->isRenderInfoLookedUp());

    squire->update(0.0f);
    knight->update(0.0f);
    EXPECT_EQ(meshOf(squire->getEntity("")), "sword.mesh");
    EXPECT_EQ(meshOf(squire->getEntity("banner")), "");
    EXPECT_EQ(meshOf(knight->getEntity("")), "chest.mesh");
    EXPECT_EQ(knight->getSubobject("shield"), nullptr);
    EXPECT_NE(knight->getHighlightEntity(""), nullptr) << "a highlighted object stays highlighted";
    // Squire, knight and plain remain; the two nested shields went with the old objects.
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 3u) << "the nested shields went with the old objects";
}

// The game's own render infos build, play every action and switch every state quietly.
TEST(GameRenderInfoTest, EveryRenderInfoOfTheGameBuildsAndPlaysWithoutComplaint)
{
    for (const char* file : {"creatures.xml", "items.xml", "objects.xml"})
        ASSERT_TRUE(
            RenderInfoRegistry::loadRenderInfoData(std::string(VELMORA_SHARE_DIR) + "/data/renderinfo/" + file));
    // Parents without a model of their own only lend their actions to others; nothing builds them.
    auto hasModel = [](RenderInfo* info)
    {
        // Walks up through parents while each one inherits objects; the 32-step bound stops a
        // chain whose parents loop.
        for (int depth = 0; info != nullptr && depth < 32; info = info->getParentInfo(), ++depth)
        {
            for (const MovableObjectInfo& object : info->getObjects())
                if (object.type == ENTITY || object.type == PARTICLE_SYSTEM)
                    return true;
            if ((info->getInherit() & INHERIT_OBJECT) == 0)
                break;
        }
        return false;
    };
    std::vector<std::string> names;
    for (const auto& entry : RenderInfoRegistry::getRenderInfos())
        if (hasModel(entry.second.get()))
            names.push_back(entry.first);
    ASSERT_GE(names.size(), 10u);

    // Only errors and warnings are captured, so any line found later is a complaint.
    LogCapture log(LOGLEVEL_ERROR | LOGLEVEL_WARNING);
    for (const std::string& name : names)
    {
        GraphicObject* object = GraphicManager::createGraphicObject(name, name, 1);
        Ogre::Entity* main = object->getEntity("");
        if (main != nullptr)
        {
            EXPECT_NE(meshOf(main), "dummy_r.mesh") << name;
        }
        std::set<std::string> actions;
        for (const auto& action : object->getRenderInfo()->getActions())
            actions.insert(action.first);
        for (const auto& alias : object->getRenderInfo()->getActionReferences())
            actions.insert(alias.first);
        for (const std::string& action : actions)
        {
            // Names with a colon are treated as state actions; the part after it is switched on,
            // held for two 700 ms updates, then switched off.
            size_t colon = action.find(':');
            if (colon != std::string::npos)
            {
                object->updateAllStates({action.substr(colon + 1)});
                object->update(700.0f);
                object->update(700.0f);
                object->updateAllStates({});
                object->update(700.0f);
                continue;
            }
            // Plain actions are played at their start, middle and end.
            for (float fraction : {0.0f, 0.5f, 1.0f})
            {
                object->updateAction(action, fraction);
                object->update(16.0f);
            }
        }
        GraphicManager::destroyGraphicObject(object);
    }
    // A child's objects hide its parent's of the same name, with a warning each.
    for (const std::string& line : log.lines())
        EXPECT_NE(line.find("goblin#chief: subobject"), std::string::npos) << line;
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 0u);

    // The hero burning (flames on the spine bone) beside an attacking goblin chief.
    GraphicObject* hero = GraphicManager::createGraphicObject("hero", "hero", 1);
    GraphicObject* chief = GraphicManager::createGraphicObject("goblin#chief", "chief", 2);
    hero->getTopNode()->setPosition(-0.7f, 0.0f, 0.0f);
    hero->getTopNode()->yaw(Ogre::Degree(30));
    chief->getTopNode()->setPosition(0.8f, 0.0f, 0.0f);
    chief->getTopNode()->yaw(Ogre::Degree(-40));
    hero->updateAllStates({"burning"});
    for (int frame = 0; frame < 30; ++frame)
    {
        hero->updateAction("walk", frame / 30.0f);
        // The attack runs from fraction 0.2 to about 0.68 over the 30 frames, while the walk goes
        // from 0 up to 29/30.
        chief->updateAction("attack", 0.2f + frame / 60.0f, 1);
        hero->update(40.0f);
        chief->update(40.0f);
        ogrestage::root()->renderOneFrame(0.04f);
    }
    EXPECT_NE(hero->getMovableObject("flames"), nullptr);
    EXPECT_EQ(hero->getState("burning")->phase, 2);
    std::printf("screenshot: %s\n", ogrestage::screenshot("game_objects").c_str());
    size_t pooled = GraphicManager::getPooledParticleSystemCount();
    hero->updateAllStates({});
    hero->update(400.0f);
    EXPECT_EQ(hero->getMovableObject("flames"), nullptr) << "the deactivation detaches the flames";
    // Switching the state off detaches the flames and puts their particle system into the pool,
    // which grows by one.
    EXPECT_EQ(GraphicManager::getPooledParticleSystemCount(), pooled + 1);
    GraphicManager::destroyGraphicObject(hero);
    GraphicManager::destroyGraphicObject(chief);
    RenderInfoRegistry::clearRenderInfos();
    GraphicManager::clearParticleSystemPool();
}

TEST_F(GraphicObjectTest, AHighlightBrightensEveryPixelOfTheModelExactlyOnce)
{
    GraphicObject* knight = GraphicManager::createGraphicObject("knight", "k", 1);
    // Rider and banner are removed, leaving only highlightable parts in view.
    knight->removeMovableObject("rider");
    knight->removeMovableObject("banner");
    // Turned so that arm, hand, sword and shield overlap the body.
    knight->getTopNode()->yaw(Ogre::Degree(-60));
    knight->updateAction("walk", 0.3f, 1);
    unsigned int width = 0;
    unsigned int height = 0;
    // The first frames pose the skeleton; then the hands carry sword and shield.
    ogrestage::grab(width, height);
    knight->update(16.0f);
    std::vector<unsigned char> plain = ogrestage::grab(width, height);
    ogrestage::screenshot("plain");

    knight->setHighlight(true, "white_highlight_alpha_nodepth");
    knight->updateAction("walk", 0.3f, 1);
    std::vector<unsigned char> lit = ogrestage::grab(width, height);
    std::printf("screenshot: %s\n", ogrestage::screenshot("highlight").c_str());

    // One blend of white at alpha 0.35 per pixel, however many parts overlap there.
    const unsigned char* background = plain.data();
    size_t model = 0;
    size_t uneven = 0;
    for (size_t p = 0; p < plain.size(); p += 3)
    {
        bool isModel = false;
        for (int c = 0; c < 3; ++c)
            isModel |= std::abs(plain[p + c] - background[c]) > 2;
        if (!isModel)
            continue;
        ++model;
        for (int c = 0; c < 3; ++c)
        {
            // One white blend at alpha 0.35; a plain value of 100 must become 65 + 89.25 = 154.25,
            // give or take 4. A pixel lit twice by overlapping copies would be brighter.
            float expected = 0.65f * plain[p + c] + 0.35f * 255.0f;
            if (std::abs(lit[p + c] - expected) > 4.0f)
            {
                ++uneven;
                break;
            }
        }
    }
    EXPECT_GT(model, 5000u);
    // At least 5000 model pixels must be found, and fewer than one in a hundred may miss the
    // single-blend value.
    EXPECT_LT(uneven, model / 100) << uneven << " of " << model << " model pixels";
}
} // namespace
