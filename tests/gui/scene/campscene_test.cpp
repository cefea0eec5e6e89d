/*
 * Tests CampScene::build, which fills a scene node with the camp's objects, lights and fire, sets
 * up the camera and returns the names of the objects it left out. SetUp provides every mesh and
 * material the camp names and an empty CampFire particle template, only where none exists. Each
 * thing it creates is recorded, so TearDown removes exactly those, along with the scene managers
 * built, the camp's plane meshes and the window's viewports. The Ogre root and window are shared
 * through ogrestage.
 */
#include "campscene.h"
#include "scenestage.h"

#include "logcapture.h"
#include "ogrestage.h"

#include <gtest/gtest.h>

#include <Ogre.h>
#include <OgreParticleSystemManager.h>

#include <set>

namespace
{
/// Stand-ins under the camp's names for what the game data lacks: the gold model for
/// every mesh, a plain colour for every material, an empty fire. All go at the end.
class CampSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = ogrestage::root();
        Ogre::MeshPtr gold = Ogre::MeshManager::getSingleton().load("gold.mesh", Ogre::RGN_DEFAULT);
        for (const char* mesh :
             {"long_sw.mesh", "leathArm.mesh", "heal_2.mesh", "heal_1.mesh",   "box_m3.mesh",     "box_m2.mesh",
              "buckler.mesh", "campFire.mesh", "tree4.mesh",  "chestBox.mesh", "stool_konz.mesh", "chestLid.mesh",
              "stones3.mesh", "tree3.mesh",    "gobDog.mesh", "gold_rng.mesh", "stone2.mesh",     "stone_l1.mesh",
              "stones1.mesh", "stones2.mesh",  "tree2.mesh",  "vase2.mesh"})
        {
            // Names known to a resource group or already created are left alone, so existing
            // meshes are never shadowed and m_meshes holds only clones made here.
            if (!Ogre::ResourceGroupManager::getSingleton().resourceExistsInAnyGroup(mesh) &&
                !Ogre::MeshManager::getSingleton().resourceExists(mesh))
            {
                gold->clone(mesh);
                m_meshes.insert(mesh);
            }
        }
        const std::pair<const char*, Ogre::ColourValue> materials[] = {
            {"Item", Ogre::ColourValue(0.9f, 0.8f, 0.2f)},
            {"gimcrack", Ogre::ColourValue(0.6f, 0.4f, 0.2f)},
            {"env_waldland", Ogre::ColourValue(0.5f, 0.5f, 0.5f)},
            {"env_blaetter", Ogre::ColourValue(0.2f, 0.7f, 0.2f)},
            {"Monster_Aisen", Ogre::ColourValue(0.6f, 0.3f, 0.3f)},
            {"grass1", Ogre::ColourValue(0.2f, 0.5f, 0.2f)},
            {"env_nightsky", Ogre::ColourValue(0.1f, 0.1f, 0.4f)},
            {"env_konzil", Ogre::ColourValue(0.7f, 0.7f, 0.9f)},
        };
        for (const auto& [name, colour] : materials)
        {
            if (Ogre::MaterialManager::getSingleton().resourceExists(name))
                continue;
            Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, Ogre::RGN_DEFAULT);
            material->setAmbient(colour);
            material->setDiffuse(colour);
            // Half of the colour as self-illumination keeps surfaces coloured even where no light
            // reaches.
            material->setSelfIllumination(colour * 0.5f);
            m_materials.insert(name);
        }
        Ogre::ParticleSystemManager& particles = Ogre::ParticleSystemManager::getSingleton();
        if (particles.getTemplate("CampFire") == nullptr)
        {
            particles.createTemplate("CampFire", Ogre::RGN_DEFAULT);
            m_fire = true;
        }
    }

    void TearDown() override
    {
        for (Ogre::SceneManager* manager : m_managers)
            m_root->destroySceneManager(manager);
        // These plane meshes live in the mesh manager, not in the scene manager, so destroying the
        // managers leaves them; they are removed by name.
        for (const char* plane : {"mainMen_Plane#0", "mainMen_Plane#1"})
            Ogre::MeshManager::getSingleton().remove(plane, Ogre::RGN_DEFAULT);
        for (const std::string& mesh : m_meshes)
            Ogre::MeshManager::getSingleton().remove(mesh, Ogre::RGN_DEFAULT);
        for (const std::string& material : m_materials)
            Ogre::MaterialManager::getSingleton().remove(material, Ogre::RGN_DEFAULT);
        if (m_fire)
            Ogre::ParticleSystemManager::getSingleton().removeTemplate("CampFire");
        // Viewports added by the tests go, so the shared window starts empty.
        ogrestage::window()->removeAllViewports();
    }

    /// A camp in a scene manager of its own; what it left out.
    std::vector<std::string> buildCamp(Ogre::SceneNode*& node, Ogre::Camera*& camera)
    {
        // Names run Camp0, Camp1 and so on, because each scene manager needs a name unique in the
        // root.
        Ogre::SceneManager* manager = m_root->createSceneManager(Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME,
                                                                 "Camp" + std::to_string(m_managers.size()));
        m_managers.push_back(manager);
        camera = manager->createCamera("camp camera");
        camera->setNearClipDistance(0.1f);
        node = manager->getRootSceneNode()->createChildSceneNode();
        return CampScene::build(manager, node, camera);
    }

    /// The objects (entities and particle systems) below the node.
    static size_t countObjects(Ogre::SceneNode* node)
    {
        // Counts only objects attached to the node's direct children, skipping lights and cameras;
        // each comparison adds 0 or 1.
        size_t count = 0;
        for (Ogre::Node* child : node->getChildren())
        {
            for (Ogre::MovableObject* movable : static_cast<Ogre::SceneNode*>(child)->getAttachedObjects())
                count += movable->getMovableType() != "Light" && movable->getMovableType() != "Camera";
        }
        return count;
    }

    Ogre::Root* m_root = nullptr;
    std::vector<Ogre::SceneManager*> m_managers;
    std::set<std::string> m_meshes;
    std::set<std::string> m_materials;
    bool m_fire = false;
};
} // namespace

TEST_F(CampSceneTest, EveryObjectStandsInTheCampAndTheCameraLooksAtTheFire)
{
    Ogre::SceneNode* node = nullptr;
    Ogre::Camera* camera = nullptr;
    EXPECT_TRUE(buildCamp(node, camera).empty());
    EXPECT_EQ(countObjects(node), CampScene::getObjectCount());
    EXPECT_EQ(CampScene::getObjectCount(), 36u);
    Ogre::SceneManager* manager = node->getCreator();
    EXPECT_TRUE(manager->hasLight("mainMen_MoonLight"));
    EXPECT_TRUE(manager->hasLight("mainMen_FireLight1"));
    EXPECT_FLOAT_EQ(manager->getLight("mainMen_FireLight1")->getPowerScale(), 3);
    EXPECT_TRUE(manager->hasParticleSystem("mainMen_Particle#0"));
    // Vector3 equality is exact, so the camera must end up at these coordinates without rounding.
    EXPECT_EQ(camera->getDerivedPosition(), Ogre::Vector3(-12.2126f, 0.597f, -14.1f));

    // The character's place by the fire is in front of the camera, below the middle of the picture.
    Ogre::SceneNode* character = node->createChildSceneNode();
    CampScene::placeCharacter(character);
    // The aspect ratio is set first because the projection depends on it.
    camera->setAspectRatio(4.0f / 3.0f);
    // Ogre divides by w when a matrix multiplies a Vector3, so seen is in device coordinates from
    // -1 to 1. The checks ask for the middle half across and the lower half of the picture.
    const Ogre::Vector3 seen = camera->getProjectionMatrix() * (camera->getViewMatrix() * character->getPosition());
    EXPECT_GT(seen.x, -0.5f);
    EXPECT_LT(seen.x, 0.5f);
    EXPECT_LT(seen.y, 0.0f);
    EXPECT_GT(seen.y, -1.0f);

    ogrestage::window()->addViewport(camera)->setBackgroundColour(Ogre::ColourValue(0.05f, 0.05f, 0.1f));
    ogrestage::screenshot("camp_scene");
}

TEST_F(CampSceneTest, AMissingMaterialOrFireIsLoggedAndLeftOut)
{
    // Kept under other names while they are away, whether stand-ins or the game's own.
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The material and the template are copied aside, whatever their origin, so the scene can be
    // built without them.
    Ogre::MaterialPtr kept = materials.getByName("env_konzil", Ogre::RGN_DEFAULT)->clone("env_konzil kept");
    materials.remove("env_konzil", Ogre::RGN_DEFAULT);
    Ogre::ParticleSystemManager& particles = Ogre::ParticleSystemManager::getSingleton();
    Ogre::ParticleSystem* fire = particles.createTemplate("CampFire kept", Ogre::RGN_DEFAULT);
    *fire = *particles.getTemplate("CampFire");
    particles.removeTemplate("CampFire");

    LogCapture log;
    Ogre::SceneNode* node = nullptr;
    Ogre::Camera* camera = nullptr;
    const std::vector<std::string> missing = buildCamp(node, camera);

    // Both are put back right after build, before any expectation, so later tests find them
    // whatever the outcome.
    kept->clone("env_konzil");
    materials.remove("env_konzil kept", Ogre::RGN_DEFAULT);
    *particles.createTemplate("CampFire", Ogre::RGN_DEFAULT) = *fire;
    particles.removeTemplate("CampFire kept");

    const std::vector<std::string> expected = {"vase2.mesh", "CampFire"};
    // The vase is left out because its material is missing, and the fire because its template is,
    // so two objects fewer are counted.
    EXPECT_EQ(missing, expected);
    EXPECT_EQ(countObjects(node), CampScene::getObjectCount() - 2);
    EXPECT_TRUE(log.contains("camp scene without vase2.mesh: material env_konzil missing"));
    EXPECT_TRUE(log.contains("camp scene without CampFire: particle template CampFire missing"));
}

TEST_F(CampSceneTest, TheSkyFillsTheViewAboveTheCampAtEveryWindowShape)
{
    Ogre::SceneNode* node = nullptr;
    Ogre::Camera* camera = nullptr;
    EXPECT_TRUE(buildCamp(node, camera).empty());
    // Red is the viewport's own colour: wherever it shows, nothing of the camp was drawn.
    ogrestage::window()->addViewport(camera)->setBackgroundColour(Ogre::ColourValue::Red);
    // Common window shapes from 4:3 to 21:9, so the sky must cover the top even in the widest
    // view.
    for (const float aspect : {4.0f / 3.0f, 5.0f / 4.0f, 16.0f / 10.0f, 16.0f / 9.0f, 21.0f / 9.0f})
    {
        camera->setAspectRatio(aspect);
        unsigned int width = 0;
        unsigned int height = 0;
        // grab returns rows from the top, three bytes (red, green, blue) per pixel, which the
        // index below follows.
        const std::vector<unsigned char> pixels = ogrestage::grab(width, height);
        int uncovered = 0;
        // The upper half of the picture, where only the sky, the trees and the fire's sparks are.
        for (unsigned int y = 0; y < height / 2; ++y)
        {
            for (unsigned int x = 0; x < width; ++x)
            {
                const unsigned char* pixel = &pixels[(size_t(y) * width + x) * 3];
                // Only pure red counts as uncovered.
                uncovered += pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0;
            }
        }
        EXPECT_EQ(uncovered, 0) << "aspect " << aspect;
    }
}
