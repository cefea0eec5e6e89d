/*
 * Tests ObjectPicker::pick. It casts a ray from the scene camera through a screen point and
 * returns the id of the object it picks in the region, or the id passed in when it picks nothing.
 * A global environment starts the scene stage once for all tests. Each test builds a world with
 * the player, a goblin, a chest and gold, runs region and scene for 30 steps of 20 ms, and renders
 * one frame. Screen points come from Scene::getProjection of a ground position plus a height.
 */
#include "objectpicker.h"

#include "scenestage.h"

#include "dropitem.h"
#include "eventsystem.h"
#include "fraction.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "itemfactory.h"
#include "logcapture.h"
#include "ogrestage.h"
#include "world.h"

#include <OgreRoot.h>

#include <gtest/gtest.h>

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMath.h>
#include <OgreRay.h>
#include <OgreSceneNode.h>

#include <memory>

namespace
{
class PickingEnvironment : public ::testing::Environment
{
public:
    // If the stage cannot start, the assertion fails the environment's setup for every test.
    void SetUp() override { ASSERT_TRUE(startSceneStage(VELMORA_TEST_OUTPUT)); }
    // Stops the stage once all tests have run.
    void TearDown() override { stopSceneStage(); }
};

// The player (fraction 0) with a hostile goblin beside it, a chest that cannot be
// used and a heap of gold, seen by the scene's camera.
class ObjectPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event system is started before the world is built and cleaned up after the world is
        // deleted.
        EventSystem::init();
        m_region = createSceneWorld();
        m_player = createScenePlayer("hero", -1);
        // Fraction 0 is the player's. An ally made later gets the same fraction.
        m_player->setFraction(0);
        m_region->insertObject(m_player, 16, 16);
        m_goblin = addGoblin(19, 17, Fraction::HOSTILE_TO_ALL);
        m_chest = createSceneObject("FIXED_OBJECT", "chest", GameObject::STATE_ACTIVE);
        m_region->insertObject(m_chest, 13, 19);
        EXPECT_TRUE(m_region->dropItem(ItemFactory::createGold(30), 17, 13));
        // The gold is the region's only dropped item, so the first entry is its id.
        m_goldId = m_region->getDropItems().begin()->first;
        World::getWorld()->setLocalPlayer(m_player);
        m_scene = std::make_unique<Scene>(&m_source, ogrestage::window());
        // Long enough for the gold to land.
        for (int i = 0; i < 30; ++i)
        {
            // Region and scene advance together, 600 ms in all, as the gold needs to land.
            m_region->update(20.0f);
            m_scene->update(20.0f);
        }
        render();
    }

    /// The scene graph and the bounds that the ray query tests come up to date when drawn.
    static void render() { ogrestage::root()->renderOneFrame(); }

    void TearDown() override
    {
        // The scene goes first and the world after it. Then no graphic object may be left, which
        // checks that both released theirs.
        m_scene.reset();
        World::deleteWorld();
        EventSystem::cleanup();
        EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 0u);
    }

    SceneCreature* addGoblin(float x, float y, short fraction, short layer = GameObject::LAYER_NORMAL)
    {
        auto* goblin = new SceneCreature("MONSTER", "goblin");
        goblin->setFraction(fraction);
        // The layer is a parameter so that an ally can be placed without collisions.
        goblin->setLayer(layer);
        m_region->insertObject(goblin, x, y);
        return goblin;
    }

    /// What a ray through the object's middle picks, starting from picked.
    int pickAt(const GameObject* object, float height = 0.8f, int picked = 0)
    {
        // The object's ground x and y become OGRE x and z; height is OGRE y.
        const Ogre::Vector2 screen =
            m_scene->getProjection(object->getPosition().m_x, object->getPosition().m_y, height);
        return pickAtScreen(screen, picked);
    }

    int pickAtScreen(const Ogre::Vector2& screen, int picked = 0)
    {
        // picked is the caller's current choice, and it is what pick returns when the ray hits
        // nothing pickable.
        return ObjectPicker::pick(m_scene->getCamera(), *m_region, *m_player, screen.x, screen.y, picked);
    }

    /// A screen point whose ray passes through the entity's bounds but misses its
    /// triangles; false when the search finds none.
    bool pointBesideTriangles(const Ogre::Entity& entity, Ogre::Vector2& screen) const
    {
        // Tries an 11 by 11 by 11 grid of points over the box, edges included, and takes the first
        // point whose ray enters the box but misses every triangle.
        const Ogre::AxisAlignedBox box = entity.getWorldBoundingBox(true);
        const Ogre::Vector3 low = box.getMinimum();
        const Ogre::Vector3 size = box.getSize();
        for (int i = 0; i <= 10; ++i)
        {
            for (int j = 0; j <= 10; ++j)
            {
                for (int k = 0; k <= 10; ++k)
                {
                    const Ogre::Vector3 point =
                        low + Ogre::Vector3(size.x * float(i) / 10, size.y * float(j) / 10, size.z * float(k) / 10);
                    // Point y is the height, so it goes last, as in pickAt.
                    const Ogre::Vector2 s = m_scene->getProjection(point.x, point.z, point.y);
                    const Ogre::Ray ray = m_scene->getCamera()->getCameraToViewportRay(s.x, s.y);
                    // hitTriangles gives a negative value when the ray meets none of the entity's
                    // triangles.
                    if (Ogre::Math::intersects(ray, box).first && ObjectPicker::hitTriangles(ray, entity) < 0.0f)
                    {
                        screen = s;
                        return true;
                    }
                }
            }
        }
        return false;
    }

    TestSceneSource m_source;
    Region* m_region = nullptr;
    Player* m_player = nullptr;
    SceneCreature* m_goblin = nullptr;
    WorldObject* m_chest = nullptr;
    int m_goldId = 0;
    std::unique_ptr<Scene> m_scene;
};

TEST_F(ObjectPickerTest, TheRayPicksTheCreatureTheItemOrThePlayerUnderIt)
{
    EXPECT_EQ(pickAt(m_goblin), m_goblin->getId());
    EXPECT_EQ(pickAt(m_player), m_player->getId());
    // The gold lies on the ground, so the ray is aimed just above it.
    EXPECT_EQ(pickAt(m_region->getDropItem(m_goldId), 0.05f), m_goldId);
    // The ground alone gives back what the caller had.
    const Vector empty(16.0f, 22.0f);
    const Ogre::Vector2 screen = m_scene->getProjection(empty.m_x, empty.m_y, 0.0f);
    EXPECT_EQ(pickAtScreen(screen), 0);
    // A miss returns the caller's 4711 unchanged.
    EXPECT_EQ(pickAtScreen(screen, 4711), 4711);
}

TEST_F(ObjectPickerTest, DeadAndUnusableObjectsAreNotPicked)
{
    // The chest is only picked once it carries the USABLE flag.
    EXPECT_EQ(pickAt(m_chest, 0.3f), 0) << "a chest without the usable flag";
    m_chest->setInteractionFlags(WorldObject::USABLE);
    EXPECT_EQ(pickAt(m_chest, 0.3f), m_chest->getId());

    // A dead creature is passed over, so the ray picks nothing.
    m_goblin->setState(GameObject::STATE_DEAD);
    EXPECT_EQ(pickAt(m_goblin), 0);
}

TEST_F(ObjectPickerTest, AHostileCreatureWinsOverAnAlliedOneInFrontOfIt)
{
    // A second goblin just in front of the first as the steep camera sees them, and a
    // ray through both.
    const Ogre::Vector3 eye = m_scene->getCamera()->getDerivedPosition();
    // OGRE z is the world's y. This gives the ground direction from the goblin towards the camera.
    Vector towardsCamera(eye.x - m_goblin->getPosition().m_x, eye.z - m_goblin->getPosition().m_y);
    towardsCamera.normalize();
    const Vector front = m_goblin->getPosition() + towardsCamera * 0.15f;
    // Without collisions, so that the region leaves it there.
    SceneCreature* ally = addGoblin(front.m_x, front.m_y, 0, GameObject::LAYER_NOCOLLISION);
    m_scene->update(20.0f);
    render();
    const Ogre::AxisAlignedBox allyBox = m_scene->getGraphicObject(ally->getId())->getEntity("")->getWorldBoundingBox();
    const Ogre::AxisAlignedBox hostileBox =
        m_scene->getGraphicObject(m_goblin->getId())->getEntity("")->getWorldBoundingBox();
    Ogre::Vector2 through(-1.0f, -1.0f);
    // Tries heights from 0.2 in steps of 0.1. It stops at the first ray that enters the ally's box
    // before the hostile goblin's.
    for (float height = 0.2f; height < 2.0f && through.x < 0.0f; height += 0.1f)
    {
        const Ogre::Vector2 s =
            m_scene->getProjection(m_goblin->getPosition().m_x, m_goblin->getPosition().m_y, height);
        const Ogre::Ray ray = m_scene->getCamera()->getCameraToViewportRay(s.x, s.y);
        const auto allyHit = Ogre::Math::intersects(ray, allyBox);
        const auto hostileHit = Ogre::Math::intersects(ray, hostileBox);
        if (allyHit.first && hostileHit.first && allyHit.second < hostileHit.second)
            through = s;
    }
    ASSERT_GE(through.x, 0.0f) << "no ray passes the ally first and then the hostile goblin";
    // The hostile goblin wins even though the ally is nearer along the ray.
    EXPECT_EQ(pickAtScreen(through), m_goblin->getId());

    // Without the alliance the nearer one is picked.
    ally->setFraction(Fraction::NEUTRAL_TO_ALL);
    // Once the ally is only neutral, the nearer of the two wins.
    EXPECT_EQ(pickAtScreen(through), ally->getId());
}

TEST_F(ObjectPickerTest, ExactPickingNeedsATriangleUnderTheMouse)
{
    Ogre::Entity* entity = m_scene->getGraphicObject(m_goblin->getId())->getEntity("");
    ASSERT_NE(entity, nullptr);
    Ogre::Vector2 beside;
    ASSERT_TRUE(pointBesideTriangles(*entity, beside));
    // Without EXACT_PICKING a hit on the bounding box is enough.
    EXPECT_EQ(pickAtScreen(beside), m_goblin->getId()) << "the bounds are enough without exact picking";

    m_goblin->setInteractionFlags(WorldObject::USABLE | WorldObject::EXACT_PICKING);
    // With EXACT_PICKING the same point misses, while a ray through the middle meets a triangle
    // and still picks the goblin.
    EXPECT_EQ(pickAtScreen(beside), 0);
    EXPECT_EQ(pickAt(m_goblin), m_goblin->getId());
}

TEST_F(ObjectPickerTest, AnEntityWithoutAnObjectIdIsSkippedWithAWarning)
{
    // Its body and the club in its hand.
    for (const char* part : {"", "club"})
    {
        Ogre::Entity* entity = m_scene->getGraphicObject(m_goblin->getId())->getEntity(part);
        ASSERT_NE(entity, nullptr) << part;
        // Clears the user value on both entities, so neither gives the picker an object id.
        entity->getUserObjectBindings().setUserAny(Ogre::Any());
    }
    LogCapture log;
    EXPECT_EQ(pickAt(m_goblin), 0);
    EXPECT_TRUE(log.contains("has no ID")) << log.text();
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PickingEnvironment);
    return RUN_ALL_TESTS();
}
