/*
 * Google Test checks of Scene, which mirrors the local player's region into Ogre graphic objects,
 * lights, a camera, a minimap texture and a character preview, plus its static helpers for
 * equipment, portrait paths and mesh data. A global environment starts the scene stage once for
 * the whole run. Each SceneTest builds a fresh event system and World with a fixed set of objects,
 * then makes a Scene over a TestSceneSource and the stage window. A test changes the World or the
 * source and calls update(20.0f); only after that call does the scene reflect the change, and the
 * test then inspects it. TearDown destroys in reverse order and checks that no graphic object is
 * left behind.
 */
#include "scenestage.h"

#include "dropitem.h"
#include "eventsystem.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logcapture.h"
#include "ogrestage.h"
#include "player.h"
#include "renderinforegistry.h"
#include "world.h"

#include <gtest/gtest.h>

#include <CEGUI/Image.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreImage.h>
#include <OgreLight.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace
{
// Runs once around all tests: the scene stage is started with the output directory that
// screenshots and saved images go to, and a failed start is a fatal assertion.
class SceneEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(startSceneStage(VELMORA_TEST_OUTPUT)); }
    void TearDown() override { stopSceneStage(); }
};

// A meadow with two static trees, a chest, the player, a goblin, a spawn point, a
// heap of gold and an object that has no graphic type.
class SceneTest : public ::testing::Test
{
protected:
    // The event system comes before the World, and the Scene is made last, once the region already
    // holds all of its objects.
    void SetUp() override
    {
        EventSystem::init();
        m_region = createSceneWorld();
        populate();
        m_scene = std::make_unique<Scene>(&m_source, ogrestage::window());
    }

    // The Scene goes before the World so its graphic objects are destroyed first. Any graphic
    // object still counted here was leaked, and the scene manager must again be the one named
    // DefaultSceneManager.
    void TearDown() override
    {
        m_scene.reset();
        World::deleteWorld();
        EventSystem::cleanup();
        EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 0u);
        EXPECT_EQ(GraphicManager::getSceneManager()->getName(), "DefaultSceneManager");
    }

    // Also called again by the new-game test, so every m_ pointer is reassigned here. The optional
    // last argument of insertObject is the facing angle in radians: the goblin's 2.5 is checked
    // later with facesAlong.
    void populate()
    {
        m_region->insertObject(createSceneObject("FIXED_OBJECT", "tree", GameObject::STATE_STATIC), 10, 10, 0.3f);
        m_region->insertObject(createSceneObject("FIXED_OBJECT", "tree", GameObject::STATE_STATIC), 22, 12);
        m_chest = createSceneObject("FIXED_OBJECT", "chest", GameObject::STATE_ACTIVE);
        m_region->insertObject(m_chest, 14, 20, 1.0f);
        m_player = createScenePlayer("hero", -1);
        m_region->insertObject(m_player, 16, 16);
        m_goblin = new SceneCreature("MONSTER", "goblin");
        m_region->insertObject(m_goblin, 19, 17, 2.5f);
        m_region->insertObject(
            createSceneObject("SPAWNPOINT", "goblin", GameObject::STATE_ACTIVE, GameObject::LAYER_SPAWNPOINT), 25, 25);
        m_invisible = createSceneObject("FIXED_OBJECT", "nothing", GameObject::STATE_ACTIVE);
        m_region->insertObject(m_invisible, 5, 25);
        // Thirty gold at 13,15 becomes the region's only drop item, which the query-flag test
        // reads back through getDropItems().
        ASSERT_TRUE(m_region->dropItem(ItemFactory::createGold(30), 13, 15));
        // The local player is set last, after everything it could see is in place.
        World::getWorld()->setLocalPlayer(m_player);
    }

    /// Objects of the region that a scene shows: all but spawn points.
    size_t shownObjectCount() const
    {
        // The expected size of Scene::getObjects(), since spawn points get no entry at all.
        size_t count = 0;
        for (const auto& entry : m_region->getAllObjects())
            count += entry.second->getLayer() != GameObject::LAYER_SPAWNPOINT ? 1 : 0;
        return count;
    }

    // Entries whose graphic object is null are skipped, so an object with no graphic type still
    // counts in getObjects() but not here.
    size_t graphicObjectCount() const
    {
        size_t count = 0;
        for (const auto& entry : m_scene->getObjects())
            count += entry.second != nullptr ? 1 : 0;
        return count;
    }

    /// The model's forward axis (+z) points along the world angle.
    static ::testing::AssertionResult facesAlong(const GraphicObject* object, float angle)
    {
        // Rotating +z by the node's orientation gives the model's forward axis. World angle a maps
        // to (cos a, 0, sin a): angle 0 faces +x, and the goblin's 2.5 gives about (-0.801, 0,
        // 0.598). Each component may be off by up to 0.001.
        const Ogre::Vector3 forward = object->getTopNode()->getOrientation() * Ogre::Vector3::UNIT_Z;
        const Ogre::Vector3 expected(std::cos(angle), 0, std::sin(angle));
        if (forward.positionEquals(expected, 0.001f))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "faces " << forward << " instead of " << expected;
    }

    static Ogre::Image textureImage(const char* name)
    {
        Ogre::Image image;
        // Reads the named texture back from the GPU into a CPU-side image so its pixels can be
        // counted.
        Ogre::TextureManager::getSingleton().getByName(name, Ogre::RGN_DEFAULT)->convertToImage(image);
        return image;
    }

    /// Fraction of the pixels whose colour is not the background.
    static double coveredFraction(const Ogre::Image& image, const Ogre::ColourValue& background)
    {
        // A pixel counts as covered when the summed absolute difference over r, g, b and a exceeds
        // 0.05; for example (0.02, 0.02, 0.02, 0) against a transparent black background sums to
        // 0.06 and counts.
        size_t covered = 0;
        for (size_t y = 0; y < image.getHeight(); ++y)
        {
            for (size_t x = 0; x < image.getWidth(); ++x)
            {
                const Ogre::ColourValue c = image.getColourAt(x, y, 0);
                covered += std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) +
                                       std::abs(c.a - background.a) >
                                   0.05f
                               ? 1
                               : 0;
            }
        }
        // The result lies between 0 and 1.
        return double(covered) / double(image.getWidth() * image.getHeight());
    }

    // Scene keeps the address of m_source, so it is declared before m_scene; members are destroyed
    // in reverse order, so m_scene always goes first even without the explicit reset.
    TestSceneSource m_source;
    // The raw object pointers are filled by populate and are valid only while the current World
    // lives.
    Region* m_region = nullptr;
    WorldObject* m_chest = nullptr;
    Player* m_player = nullptr;
    SceneCreature* m_goblin = nullptr;
    WorldObject* m_invisible = nullptr;
    std::unique_ptr<Scene> m_scene;
};

TEST_F(SceneTest, ShowsEveryObjectOfTheRegionButSpawnPoints)
{
    // The first update builds the region's scene; the region made by createSceneWorld has id 1,
    // and the source counts one build.
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), 1);
    EXPECT_EQ(m_source.m_builds, 1);
    EXPECT_EQ(m_scene->getObjects().size(), shownObjectCount());
    // The object without a graphic type keeps an empty entry.
    EXPECT_EQ(graphicObjectCount(), shownObjectCount() - 1);
    EXPECT_EQ(m_scene->getObjects().count(m_invisible->getId()), 1u);
    EXPECT_EQ(m_scene->getGraphicObject(m_invisible->getId()), nullptr);

    GraphicObject* goblin = m_scene->getGraphicObject(m_goblin->getId());
    ASSERT_NE(goblin, nullptr);
    EXPECT_EQ(goblin->getType(), "goblin");
    // The scale is checked only within a band around 1, not exactly.
    const float scale = goblin->getTopNode()->getScale().x;
    EXPECT_GE(scale, 0.9f);
    EXPECT_LT(scale, 1.1f);
    // The world's second coordinate becomes Ogre's z, with height 0.
    EXPECT_EQ(goblin->getTopNode()->getPosition(), Ogre::Vector3(19, 0, 17) * SCENE_SCALE);
    EXPECT_TRUE(facesAlong(goblin, 2.5f));

    // The picture: grass, two trees, the chest, the hero, the goblin and the gold.
    ogrestage::screenshot("scene_region");
}

// While m_scene exists, a further Scene must fail in its constructor, log the reason and stay
// inert on update.
TEST_F(SceneTest, ASecondSceneIsRefusedAndLeavesTheFirstAlone)
{
    {
        LogCapture log;
        Scene second(&m_source, ogrestage::window());
        EXPECT_FALSE(second.isReady());
        EXPECT_TRUE(log.contains("can't make the scene")) << log.text();
        second.update(20.0f);
        EXPECT_EQ(second.getRegionId(), -1);
    }
    ASSERT_TRUE(m_scene->isReady());
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getObjects().size(), shownObjectCount());
    EXPECT_EQ(ogrestage::window()->getNumViewports(), 1u);
    EXPECT_TRUE(Ogre::TextureManager::getSingleton().resourceExists("minimap_tex", Ogre::RGN_DEFAULT));
}

// The fixture's scene is dropped first so that the start-screen viewport exists before a Scene is
// constructed.
TEST_F(SceneTest, AStartScreenViewportIsTakenOverAndHandedBack)
{
    m_scene.reset();
    Ogre::SceneManager* scene = GraphicManager::getSceneManager();
    Ogre::Camera* startCamera = scene->createCamera("start screen");
    // Z-order 0 is the slot the Scene takes over: the viewport count stays at one while the camera
    // changes.
    ogrestage::window()->addViewport(startCamera, 0);
    m_scene = std::make_unique<Scene>(&m_source, ogrestage::window());
    EXPECT_EQ(ogrestage::window()->getNumViewports(), 1u);
    EXPECT_EQ(ogrestage::window()->getViewport(0)->getCamera(), m_scene->getCamera());
    m_scene.reset();
    ASSERT_EQ(ogrestage::window()->getNumViewports(), 1u);
    EXPECT_EQ(ogrestage::window()->getViewport(0)->getCamera(), startCamera);
    // Viewports are removed before the camera they use is destroyed, because the fixture knows
    // nothing of this camera.
    ogrestage::window()->removeAllViewports();
    scene->destroyCamera(startCamera);
}

TEST_F(SceneTest, ThePlayerIsOnTheCentreLine)
{
    m_scene->update(20.0f);
    // getProjection returns normalized screen coordinates with the centre at 0.5, 0.5; the camera
    // aims at the player at height 1.4.
    const Ogre::Vector2 player = m_scene->getProjection(16, 16, 1.4f);
    EXPECT_NEAR(player.x, 0.5f, 0.01f);
    EXPECT_NEAR(player.y, 0.5f, 0.01f);
    // The camera looks from the south (yaw 270): a point further north is higher on the screen.
    const Ogre::Vector2 north = m_scene->getProjection(16, 10, 0.0f);
    EXPECT_NEAR(north.x, 0.5f, 0.01f);
    // Screen y grows downward, so a smaller y means higher on the screen.
    EXPECT_LT(north.y, player.y);
    // The camera keeps the player centred only after the next update.
    m_player->setPosition(20, 18);
    m_scene->update(20.0f);
    const Ogre::Vector2 moved = m_scene->getProjection(20, 18, 1.4f);
    EXPECT_NEAR(moved.x, 0.5f, 0.01f);
    EXPECT_NEAR(moved.y, 0.5f, 0.01f);
}

// In cutscene mode the region's own camera replaces the player's: phi acts as yaw and theta as
// pitch.
TEST_F(SceneTest, ACutsceneCameraTakesOverTheViewAndTheHeroLight)
{
    m_region->getCamera().m_position = Vector(8, 24);
    m_region->getCamera().m_distance = 10.0f;
    m_region->getCamera().m_theta = 45.0f;
    m_region->getCamera().m_phi = 0.0f;
    m_region->setCutsceneMode(true);
    m_scene->update(20.0f);
    const Ogre::Vector2 target = m_scene->getProjection(8, 24, 1.4f);
    EXPECT_NEAR(target.x, 0.5f, 0.01f);
    EXPECT_NEAR(target.y, 0.5f, 0.01f);
    // Yaw 0 puts the camera east of the target.
    const Ogre::Vector3 eye = m_scene->getCamera()->getParentSceneNode()->getPosition();
    // The horizontal distance is 10 times cos 45 degrees, about 7.07, so the eye sits near x =
    // 15.07 before scaling; with yaw 0 it has no z offset.
    EXPECT_NEAR(eye.x, (8 + 10 * std::cos(45 * 3.14159f / 180)) * SCENE_SCALE, 0.01f);
    EXPECT_NEAR(eye.z, 24 * SCENE_SCALE, 0.01f);
    Ogre::Light* hero = GraphicManager::getSceneManager()->getLight("HeroLight");
    // The hero light follows the cutscene target rather than the player, 6 units above the ground.
    EXPECT_EQ(hero->getParentSceneNode()->getPosition(), Ogre::Vector3(8, 6, 24) * SCENE_SCALE);
}

TEST_F(SceneTest, TheLightsFollowTheRegion)
{
    // The first update builds the scene, so the later update only has to change existing lights.
    m_scene->update(20.0f);
    const float ambient[3] = {0.1f, 0.2f, 0.3f};
    const float hero[3] = {0.9f, 0.5f, 0.1f};
    const float directional[3] = {0.3f, 0.3f, 0.6f};
    // The last setLight argument is 0, and the colours are expected to be fully applied after a
    // single update.
    m_region->setLight("ambient", ambient, 0.0f);
    m_region->setLight("hero", hero, 0.0f);
    m_region->setLight("directional", directional, 0.0f);
    m_scene->update(20.0f);
    Ogre::SceneManager* scene = GraphicManager::getSceneManager();
    // Ambient light gains an alpha of 1; the directional colour is used for both the diffuse and
    // specular parts of RegionLight.
    EXPECT_EQ(scene->getAmbientLight(), Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(scene->getLight("HeroLight")->getDiffuseColour(), Ogre::ColourValue(0.9f, 0.5f, 0.1f));
    EXPECT_EQ(scene->getLight("HeroLight")->getParentSceneNode()->getPosition(), Ogre::Vector3(16, 6, 16));
    EXPECT_EQ(scene->getLight("RegionLight")->getDiffuseColour(), Ogre::ColourValue(0.3f, 0.3f, 0.6f));
    EXPECT_EQ(scene->getLight("RegionLight")->getSpecularColour(), Ogre::ColourValue(0.3f, 0.3f, 0.6f));
}

TEST_F(SceneTest, EachFrameMatchesTheObjectsById)
{
    // Keeps the chest's graphic object so the test can show it is reused, not rebuilt, on later
    // frames.
    m_scene->update(20.0f);
    GraphicObject* chest = m_scene->getGraphicObject(m_chest->getId());
    ASSERT_NE(chest, nullptr);

    // A new object gets its graphic object, a vanished one loses it, the others stay.
    WorldObject* late = createSceneObject("FIXED_OBJECT", "chest", GameObject::STATE_ACTIVE);
    m_region->insertObject(late, 24, 8);
    const int goblinId = m_goblin->getId();
    // The goblin is deleted by the test after deleteObject, and its pointer is cleared so nothing
    // uses it later.
    m_region->deleteObject(goblinId);
    delete m_goblin;
    m_goblin = nullptr;
    {
        // The invisible object's null entry is kept from frame to frame; looking its graphic type
        // up again would log "No graphic type" and fail this check.
        LogCapture log;
        m_scene->update(20.0f);
        // The object without a graphic type is not looked up again.
        EXPECT_FALSE(log.contains("No graphic type")) << log.text();
    }
    EXPECT_EQ(m_scene->getGraphicObject(goblinId), nullptr);
    EXPECT_EQ(m_scene->getObjects().count(goblinId), 0u);
    ASSERT_NE(m_scene->getGraphicObject(late->getId()), nullptr);
    EXPECT_EQ(m_scene->getGraphicObject(late->getId())->getTopNode()->getPosition(), Ogre::Vector3(24, 0, 8));
    // Same pointer: objects present in both frames keep their graphic object.
    EXPECT_EQ(m_scene->getGraphicObject(m_chest->getId()), chest);
    EXPECT_EQ(m_scene->getObjects().size(), shownObjectCount());

    // Moves, turns and states follow the object.
    m_region->moveObject(m_chest, 15, 21);
    m_chest->setAngle(0.5f);
    m_scene->update(20.0f);
    EXPECT_EQ(chest->getTopNode()->getPosition(), Ogre::Vector3(15, 0, 21) * SCENE_SCALE);
    EXPECT_TRUE(facesAlong(chest, 0.5f));
}

TEST_F(SceneTest, QueryFlagsMarkActiveObjectsAndDroppedItems)
{
    m_scene->update(20.0f);
    ASSERT_EQ(m_region->getDropItems().size(), 1u);
    // populate dropped only the gold, so the first drop item is it.
    const int goldId = m_region->getDropItems().begin()->first;
    struct Case
    {
        int id;
        unsigned int flags;
    };
    // Active world objects carry query flag 1 and dropped items carry flag 2, each on the main
    // entity returned by getEntity("").
    for (const Case& c : {Case{m_chest->getId(), 1u}, Case{m_goblin->getId(), 1u}, Case{goldId, 2u}})
    {
        GraphicObject* object = m_scene->getGraphicObject(c.id);
        ASSERT_NE(object, nullptr) << c.id;
        Ogre::Entity* entity = object->getEntity("");
        ASSERT_NE(entity, nullptr) << c.id;
        EXPECT_EQ(entity->getQueryFlags(), c.flags) << c.id;
    }

    // A dropped item tumbles about its own axis as it falls.
    const DropItem* gold = m_region->getDropItems().begin()->second.get();
    // A tumble angle above 0.1 makes the check below meaningful: a scene that left out the roll
    // about x would then fail it.
    ASSERT_GT(gold->getAngleAngle(), 0.1f);
    // The roll about the item's own x axis is applied first, then the facing from its angle.
    const Ogre::Quaternion expected = facingOrientation(gold->getAngle()) *
                                      Ogre::Quaternion(Ogre::Radian(gold->getAngleAngle()), Ogre::Vector3::UNIT_X);
    EXPECT_TRUE(
        m_scene->getGraphicObject(goldId)->getTopNode()->getOrientation().equals(expected, Ogre::Radian(0.001f)));
}

TEST_F(SceneTest, TheMinimapShowsTheRegion)
{
    m_scene->update(20.0f);
    Ogre::Image minimap = textureImage("minimap_tex");
    // The minimap is saved so it can be looked at after the run.
    minimap.save(std::string(VELMORA_TEST_OUTPUT) + "/scene_minimap.png");
    // The 32 x 32 units of grass fill the square picture.
    EXPECT_GT(coveredFraction(minimap, Ogre::ColourValue(0, 0, 0, 0)), 0.9);
}

TEST_F(SceneTest, TheGuiShowsTheMinimapAndThePreviewAsImages)
{
    // The images are registered while a Scene is constructed, so CEGUI must be running before the
    // scene is made again.
    m_scene.reset();
    CEGUI::OgreRenderer& renderer = CEGUI::OgreRenderer::bootstrapSystem(*ogrestage::window());
    const char* const images[] = {"minimap/minimap_img", "character/character_img"};
    m_scene = std::make_unique<Scene>(&m_source, ogrestage::window());
    for (const char* name : images)
    {
        ASSERT_TRUE(CEGUI::ImageManager::getSingleton().isDefined(name)) << name;
        const CEGUI::Image& image = CEGUI::ImageManager::getSingleton().get(name);
        // Both GUI images are exactly TEXTURE_SIZE square.
        EXPECT_EQ(image.getRenderedSize(), CEGUI::Sizef(Scene::TEXTURE_SIZE, Scene::TEXTURE_SIZE)) << name;
    }
    EXPECT_TRUE(renderer.isTextureDefined("minimap"));
    // Destroying the scene must remove its images and the minimap texture, and CEGUI is shut down
    // afterwards so later tests run without it.
    m_scene.reset();
    for (const char* name : images)
        EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined(name)) << name;
    EXPECT_FALSE(renderer.isTextureDefined("minimap"));
    CEGUI::OgreRenderer::destroySystem();
}

TEST_F(SceneTest, ThePreviewIsSavedAsThePortraitBesideTheSavegame)
{
    const std::string saveFile = std::string(VELMORA_TEST_OUTPUT) + "/scene_portrait.sav";
    const std::string portrait = std::string(VELMORA_TEST_OUTPUT) + "/scene_portrait.png";
    // Any portrait left by an earlier run is removed so that only a fresh write can pass.
    std::remove(portrait.c_str());
    // The portrait goes beside the save file, with its last four characters replaced by png.
    m_source.m_saveFile = saveFile;
    m_scene->update(20.0f);
    ASSERT_NE(m_scene->getPreview(), nullptr);
    Ogre::Image image;
    std::ifstream in(portrait, std::ios::binary);
    ASSERT_TRUE(in.good()) << portrait;
    // With the second argument false, Ogre does not free the stream, which the test owns as a
    // local.
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&in, false));
    image.load(stream, "png");
    EXPECT_EQ(image.getWidth(), Scene::PORTRAIT_SIZE);
    EXPECT_EQ(image.getHeight(), Scene::PORTRAIT_SIZE);
    // The hero stands out from the black background.
    EXPECT_GT(coveredFraction(image, Ogre::ColourValue(0, 0, 0, 1)), 0.05);

    // Nothing changed: no new portrait. The first one stays to be looked at.
    std::rename(portrait.c_str(), (std::string(VELMORA_TEST_OUTPUT) + "/scene_portrait_first.png").c_str());
    m_scene->update(20.0f);
    EXPECT_FALSE(std::ifstream(portrait).good());
}

TEST_F(SceneTest, EquipmentHangsOnTheBonesOfItsPlace)
{
    // The graphic-mapping registry is global, so these mappings are replaced by
    // registerStageMappings at the end of the test.
    RenderInfoRegistry::registerGraphicMapping("blade", "sword");
    RenderInfoRegistry::registerGraphicMapping("crossbow", "shield");
    RenderInfoRegistry::registerGraphicMapping("ironhat", "helmet");
    RenderInfoRegistry::registerGraphicMapping("coins", "gold.mesh");
    // The number 7 shows up in the subobject names as the suffix after the colon, for example
    // weapon:7.
    GraphicObject* hero = GraphicManager::createGraphicObject("hero", "equipped", 7);
    struct Case
    {
        PlayerEquipment equipment;
        const char* object;
        const char* type;
        const char* bone;
    };
    // As the cases show, a mapped type takes the look suffix (#m or #f) unless it is a mesh file
    // name. A crossbow as the weapon hangs on the left hand, and a shield with no suffix stays
    // plain sword.
    const Case cases[] = {
        {{"blade", "sword", "", "", "", "", "#m", ""}, "weapon:7", "sword#m", "itemRightHand"},
        {{"crossbow", "crossbow", "", "", "", "", "#m", ""}, "weapon:7", "shield#m", "itemLeftHand"},
        {{"", "", "blade", "", "", "", "", ""}, "shield:7", "sword", "itemLeftHand"},
        // No helmet: the hair is worn, as it is.
        {{"", "", "", "", "", "", "#m", "helmet"}, "helmet:7", "helmet", "crown"},
        {{"", "", "", "", "ironhat", "", "#f", "helmet"}, "helmet:7", "helmet#f", "crown"},
        // A mesh file takes no suffix; gloves and armor hang on no bone.
        {{"", "", "", "coins", "", "", "#m", ""}, "gloves:7", "gold.mesh", ""},
        {{"", "", "", "", "", "blade", "#m", ""}, "armor:7", "sword#m", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object + std::string(" ") + c.type);
        // True means the equipment changed the hero; the same equipment a second time must report
        // false.
        EXPECT_TRUE(Scene::updatePlayerEquipment(hero, 7, c.equipment));
        GraphicObject* item = hero->getSubobject(c.object);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getType(), c.type);
        Ogre::Node* node = hero->getObjectNode(c.object);
        ASSERT_NE(node, nullptr);
        // A bone name means the item's node is parented to that bone; an empty one means the item
        // hangs directly below the hero's top node.
        if (*c.bone != 0)
        {
            ASSERT_NE(node->getParent(), nullptr);
            EXPECT_EQ(node->getParent()->getName(), c.bone);
        }
        else
        {
            EXPECT_EQ(node, item->getTopNode());
            EXPECT_EQ(node->getParent(), hero->getTopNode());
        }
        EXPECT_FALSE(Scene::updatePlayerEquipment(hero, 7, c.equipment));
        // Only the object of this case is worn.
        EXPECT_EQ(hero->getObjectNames().size(),
                  GraphicManager::createGraphicObject("hero", "bare", 8)->getObjectNames().size() + 1);
        GraphicManager::destroyGraphicObject(GraphicManager::getGraphicObject("bare"));
    }
    // Empty equipment takes off what was worn.
    EXPECT_TRUE(Scene::updatePlayerEquipment(hero, 7, PlayerEquipment()));
    EXPECT_EQ(hero->getSubobject("armor:7"), nullptr);
    GraphicManager::destroyGraphicObject(hero);
    registerStageMappings();
}

TEST_F(SceneTest, APlayerWearsItsLookAndItsSword)
{
    // The item data is registered with the factory, and ItemFactory::cleanup at the end of the
    // test frees it.
    auto* sword = new ItemBasicData();
    sword->m_subtype = "blade";
    sword->m_type = ITEM_WEAPON;
    sword->m_size = ITEM_MEDIUM;
    sword->m_weaponAttribute.reset(new WeaponAttribute());
    sword->m_weaponAttribute->m_weaponType = "sword";
    ItemFactory::registerItem(ITEM_WEAPON, "blade", sword);
    RenderInfoRegistry::registerGraphicMapping("blade", "sword");

    // The class has no render info of its own: the look decides.
    auto* player = new Player(0, "warrior");
    PlayerLook look;
    look.m_renderInfo = "hero";
    look.m_hair = "helmet";
    player->setLook(look);
    Item* item = ItemFactory::createItem(ITEM_WEAPON, "blade");
    ASSERT_NE(item, nullptr);
    // The weapon slot was empty, so the swap hands back a null item.
    ASSERT_TRUE(player->getEquipement()->swapItem(item, Equipement::WEAPON));
    EXPECT_EQ(item, nullptr);
    // The World takes ownership of the player; the region only places it at 12,14.
    ASSERT_TRUE(World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), World::NO_SLOT));
    ASSERT_TRUE(m_region->insertObject(player, 12, 14));
    player->getCamera().m_distance = 10.0f;
    player->getCamera().m_pitch = 30.0f;
    player->getCamera().m_yaw = 0.0f;
    World::getWorld()->setLocalPlayer(player);
    m_scene->update(20.0f);

    const std::string id = std::to_string(player->getId());
    // The region's graphic object and the preview must wear the same subobjects on the same bones.
    for (GraphicObject* shown : {m_scene->getGraphicObject(player->getId()), m_scene->getPreview()})
    {
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getType(), "hero");
        const struct
        {
            std::string object;
            const char* type;
            const char* bone;
        } worn[] = {{"weapon:" + id, "sword", "itemRightHand"}, {"helmet:" + id, "helmet", "crown"}};
        for (const auto& w : worn)
        {
            SCOPED_TRACE(w.object);
            GraphicObject* subobject = shown->getSubobject(w.object);
            ASSERT_NE(subobject, nullptr);
            EXPECT_EQ(subobject->getType(), w.type);
            Ogre::Node* node = shown->getObjectNode(w.object);
            ASSERT_NE(node, nullptr);
            ASSERT_NE(node->getParent(), nullptr);
            EXPECT_EQ(node->getParent()->getName(), w.bone);
        }
    }
    // The player's own camera looks from the east (yaw 0): a point further west lies
    // straight above the player on the screen.
    const Ogre::Vector2 centre = m_scene->getProjection(12, 14, 1.4f);
    EXPECT_NEAR(centre.x, 0.5f, 0.01f);
    EXPECT_NEAR(centre.y, 0.5f, 0.01f);
    const Ogre::Vector2 west = m_scene->getProjection(8, 14, 1.4f);
    EXPECT_NEAR(west.x, 0.5f, 0.01f);
    EXPECT_LT(west.y, centre.y);
    ogrestage::screenshot("scene_player_look");

    // The fixture's player is made local again and the scene updated before global mappings and
    // item data are restored.
    World::getWorld()->setLocalPlayer(m_player);
    m_scene->update(20.0f);
    registerStageMappings();
    ItemFactory::cleanup();
}

TEST(ScenePortrait, ThePathReplacesTheLastFourCharacters)
{
    struct Case
    {
        const char* saveFile;
        const char* portrait;
    };
    // The last four characters become .png: hero.xsav loses xsav and becomes hero..png, and a.b,
    // only three long, is replaced entirely by .png.
    for (const Case& c :
         {Case{"save/default.sav", "save/default.png"}, Case{"hero.xsav", "hero..png"}, Case{"a.b", ".png"}})
        EXPECT_EQ(Scene::getPortraitPath(c.saveFile), c.portrait) << c.saveFile;
}

TEST_F(SceneTest, NothingIsDrawnWhileThePlayerWaitsForItsRegion)
{
    // While the player waits for region data, the scene builds nothing and reports region id -1.
    m_player->setState(GameObject::STATE_REGION_DATA_WAITING);
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), -1);
    EXPECT_TRUE(m_scene->getObjects().empty());
    m_player->setState(GameObject::STATE_ACTIVE);
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), 1);
    EXPECT_EQ(m_scene->getObjects().size(), shownObjectCount());
}

TEST_F(SceneTest, EnteringAnotherRegionBuildsItsScene)
{
    m_scene->update(20.0f);
    GraphicObject* goblin = m_scene->getGraphicObject(m_goblin->getId());
    ASSERT_NE(goblin, nullptr);
    // The cave is registered as region 2 in the World.
    Region* cave = new Region(4, 4, 2, "cave");
    cave->setGround("stone_floor");
    lightRegion(cave);
    World::getWorld()->insertRegion(2, std::unique_ptr<Region>(cave));
    WorldObject* chest = createSceneObject("FIXED_OBJECT", "chest", GameObject::STATE_ACTIVE);
    cave->insertObject(chest, 6, 6);
    // The player moves between regions by removeObject on the old one and insertObject on the new
    // one.
    m_region->removeObject(m_player);
    cave->insertObject(m_player, 8, 8);

    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), 2);
    // A second build: the cave scene holds only its chest and the player.
    EXPECT_EQ(m_source.m_builds, 2);
    EXPECT_EQ(m_scene->getObjects().size(), 2u);
    EXPECT_NE(m_scene->getGraphicObject(chest->getId()), nullptr);
    EXPECT_NE(m_scene->getGraphicObject(m_player->getId()), nullptr);
    EXPECT_EQ(m_scene->getGraphicObject(m_goblin->getId()), nullptr);
    // The goblin's graphic object went with the old region's scene.
    EXPECT_EQ(GraphicManager::getGraphicObject(m_goblin->getNameId()), nullptr);
    ogrestage::screenshot("scene_cave");
    // The lit stone floor fills most of the view.
    unsigned int width = 0;
    unsigned int height = 0;
    // The grab yields three bytes per pixel; a pixel counts as lit when its channel sum exceeds
    // 60, and the loop bound stops before a partial triple.
    const std::vector<unsigned char> pixels = ogrestage::grab(width, height);
    size_t lit = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 60 ? 1 : 0;
    EXPECT_GT(double(lit) / (width * height), 0.5);
}

TEST_F(SceneTest, ANewGameInTheSameRegionRebuildsTheScene)
{
    m_scene->update(20.0f);
    ASSERT_EQ(m_scene->getRegionId(), 1);

    // The game ends: first the local player goes, then the World.
    World::getWorld()->setLocalPlayer(nullptr);
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), -1);
    World::deleteWorld();
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), -1);
    EXPECT_TRUE(m_scene->getObjects().empty());
    EXPECT_EQ(m_scene->getPreview(), nullptr);
    EXPECT_EQ(GraphicManager::getGraphicObjectCount(), 0u);
    EXPECT_FALSE(GraphicManager::getSceneManager()->hasStaticGeometry("StaticGeometry"));

    // The same region again, with new objects.
    m_region = createSceneWorld();
    populate();
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), 1);
    EXPECT_EQ(m_source.m_builds, 2);
    EXPECT_EQ(m_scene->getObjects().size(), shownObjectCount());
    EXPECT_NE(m_scene->getGraphicObject(m_player->getId()), nullptr);
    EXPECT_TRUE(GraphicManager::getSceneManager()->hasStaticGeometry("StaticGeometry"));
    ogrestage::screenshot("scene_restarted");
}

TEST_F(SceneTest, OutsideAGameThePreviewShowsTheChosenCharacterAndSavesItsPortrait)
{
    const std::string saveFile = std::string(VELMORA_TEST_OUTPUT) + "/scene_chosen.sav";
    // getPortraitPath derives the expected file, which is removed first so only a fresh write
    // passes.
    const std::string portrait = Scene::getPortraitPath(saveFile);
    std::remove(portrait.c_str());
    m_scene->update(20.0f);
    World::deleteWorld();
    // The start menu's character stands in no World.
    Player character(0, "");
    PlayerLook look;
    look.m_renderInfo = "hero";
    character.setLook(look);
    // The source keeps the address of a local Player, so it is cleared again before the test ends.
    m_source.m_character = &character;
    m_source.m_saveFile = saveFile;
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getRegionId(), -1);
    EXPECT_TRUE(m_scene->getObjects().empty());
    ASSERT_NE(m_scene->getPreview(), nullptr);
    EXPECT_EQ(m_scene->getPreview()->getType(), "hero");
    // With no World, the preview and its portrait come from the source's character alone.
    EXPECT_TRUE(std::ifstream(portrait).good()) << portrait;

    // No character chosen: the preview goes.
    m_source.m_character = nullptr;
    m_scene->update(20.0f);
    EXPECT_EQ(m_scene->getPreview(), nullptr);
}

TEST_F(SceneTest, MeshTrianglesLieInTheMovedBounds)
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().load("chest.mesh", Ogre::RGN_DEFAULT);
    const Ogre::Vector3 offset(10, 2, -4);
    const Ogre::Quaternion turn(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    const Ogre::Vector3 scale(2, 2, 2);
    size_t vertexCount = 0;
    size_t indexCount = 0;
    Ogre::Vector3* vertices = nullptr;
    unsigned long* indices = nullptr;
    // The vertex and index arrays are allocated with new[] and must be freed by the caller with
    // delete[].
    Scene::getMeshInformation(mesh.get(), vertexCount, vertices, indexCount, indices, offset, turn, scale);
    ASSERT_GT(vertexCount, 0u);
    ASSERT_GT(indexCount, 0u);
    // A whole number of triangles: the index count is a multiple of three.
    EXPECT_EQ(indexCount % 3, 0u);
    Ogre::AxisAlignedBox box = mesh->getBounds();
    Ogre::Matrix4 transform;
    transform.makeTransform(offset, scale, turn);
    box.transform(transform);
    for (size_t i = 0; i < indexCount; ++i)
        ASSERT_LT(indices[i], vertexCount);
    // The box is grown by 0.001 on each side so float rounding at the faces does not fail vertices
    // that lie on the bounds.
    box.setExtents(box.getMinimum() - Ogre::Vector3(0.001f), box.getMaximum() + Ogre::Vector3(0.001f));
    for (size_t i = 0; i < vertexCount; ++i)
        EXPECT_TRUE(box.intersects(vertices[i])) << vertices[i];
    delete[] vertices;
    delete[] indices;
}
/// Vertex data of three-float positions.
Ogre::VertexData* positions(const std::vector<float>& xyz)
{
    auto* data = new Ogre::VertexData();
    // One vertex per three floats, with a single float3 position element at offset 0 of buffer 0.
    data->vertexCount = xyz.size() / 3;
    data->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        3 * sizeof(float), data->vertexCount, Ogre::HardwareBuffer::HBU_STATIC);
    // Writes the whole buffer at once, so xyz must hold exactly vertexCount times three floats.
    buffer->writeData(0, buffer->getSizeInBytes(), xyz.data());
    data->vertexBufferBinding->setBinding(0, buffer);
    return data;
}

template <typename T>
void setIndices(Ogre::SubMesh* sub, Ogre::HardwareIndexBuffer::IndexType type, const std::vector<T>& indices)
{
    // T must match the index type's width (uint16_t for 16-bit, uint32_t for 32-bit), since the
    // buffer's byte size comes from the type and the copy comes from the vector.
    Ogre::HardwareIndexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        type, indices.size(), Ogre::HardwareBuffer::HBU_STATIC);
    buffer->writeData(0, buffer->getSizeInBytes(), indices.data());
    sub->indexData->indexBuffer = buffer;
    sub->indexData->indexCount = indices.size();
}

TEST_F(SceneTest, MeshTrianglesFollowSharedAndOwnVertices)
{
    // A shared quad used by two submeshes (16-bit indices), then a triangle of its own
    // (32-bit indices, with one index too many that is not a whole triangle).
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("scene_test_mesh", Ogre::RGN_DEFAULT);
    mesh->sharedVertexData = positions({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
    Ogre::SubMesh* quad = mesh->createSubMesh();
    quad->useSharedVertices = true;
    setIndices<uint16_t>(quad, Ogre::HardwareIndexBuffer::IT_16BIT, {0, 1, 2, 0, 2, 3});
    Ogre::SubMesh* again = mesh->createSubMesh();
    again->useSharedVertices = true;
    setIndices<uint16_t>(again, Ogre::HardwareIndexBuffer::IT_16BIT, {3, 2, 1});
    Ogre::SubMesh* own = mesh->createSubMesh();
    own->useSharedVertices = false;
    own->vertexData = positions({0, 1, 0, 1, 1, 0, 0, 1, 1});
    setIndices<uint32_t>(own, Ogre::HardwareIndexBuffer::IT_32BIT, {2, 1, 0, 1});

    size_t vertexCount = 0;
    size_t indexCount = 0;
    Ogre::Vector3* vertices = nullptr;
    unsigned long* indices = nullptr;
    const Ogre::Quaternion turn(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    Scene::getMeshInformation(mesh.get(), vertexCount, vertices, indexCount, indices, Ogre::Vector3(10, 0, 0), turn,
                              Ogre::Vector3(2, 2, 2));
    // Four shared vertices plus three own ones give 7. Indices are 6 + 3 from the shared
    // submeshes, plus the own triangle shifted past the shared vertices: 2, 1, 0 become 6, 5, 4.
    // The trailing lone index is dropped, leaving 12.
    ASSERT_EQ(vertexCount, 7u);
    ASSERT_EQ(indexCount, 12u);
    EXPECT_EQ(std::vector<unsigned long>(indices, indices + indexCount),
              (std::vector<unsigned long>{0, 1, 2, 0, 2, 3, 3, 2, 1, 6, 5, 4}));
    // Scaled by 2, turned a quarter about y (x goes to -z), moved by 10 along x.
    const Ogre::Vector3 expected[] = {{10, 0, 0}, {10, 0, -2}, {12, 0, -2}, {12, 0, 0},
                                      {10, 2, 0}, {10, 2, -2}, {12, 2, 0}};
    for (size_t i = 0; i < vertexCount; ++i)
        EXPECT_TRUE(vertices[i].positionEquals(expected[i], 0.001f)) << i << ": " << vertices[i];
    delete[] vertices;
    delete[] indices;
    // The manual mesh is removed so its name is free for other tests in the same run.
    Ogre::MeshManager::getSingleton().remove(mesh);
}
} // namespace

// Google Test takes ownership of the added environment, and its SetUp runs before the first test.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SceneEnvironment());
    return RUN_ALL_TESTS();
}
