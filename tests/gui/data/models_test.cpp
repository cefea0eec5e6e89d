// The game's models, drawn one by one on a virtual display, and the render infos checked
// against the models they name. Pictures go to the output folder: model_<name>.png for
// each model, camp.png for the start menu's camp.
#include "campscene.h"
#include "ogrestage.h"
#include "renderinforegistry.h"

#include <OGRE/Ogre.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

namespace
{
// The share folder is fixed by the build through VELMORA_SHARE_DIR.
const std::string SHARE = VELMORA_SHARE_DIR;
const std::string MODELS = SHARE + "/resources/models/";
/// More than this many triangles in one model would slow the game's frames down.
const size_t TRIANGLE_BUDGET = 3000;

// Lists the names in folder that end in the suffix and are longer than it, so a file named only
// ".mesh" is left out; a folder that cannot be opened gives an empty list.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& ending)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir returns entries in no set order; sorting keeps the test order and the picture names
    // the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds index count / 3 over all submeshes, taking each as a triangle list: 36 indices give 12
// triangles.
size_t triangleCount(const Ogre::MeshPtr& mesh)
{
    size_t triangles = 0;
    for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i)
        triangles += mesh->getSubMesh(i)->indexData->indexCount / 3;
    return triangles;
}

class ModelsTest : public ::testing::Test
{
protected:
    // Runs once for the suite: starts the stage with pictures going to the output folder, then
    // loads every .xml render info; an ASSERT here ends the setup and names the failing file.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ogrestage::start(VELMORA_TEST_OUTPUT));
        for (const std::string& file : filesEndingIn(SHARE + "/data/renderinfo/", ".xml"))
            ASSERT_TRUE(RenderInfoRegistry::loadRenderInfoData(SHARE + "/data/renderinfo/" + file)) << file;
    }

    // Undoes the setup in reverse order: the render infos go before the stage stops.
    static void TearDownTestSuite()
    {
        RenderInfoRegistry::clearRenderInfos();
        ogrestage::stop();
    }

    static Ogre::SceneManager* scene() { return ogrestage::root()->getSceneManager("DefaultSceneManager"); }
    static Ogre::Camera* camera() { return scene()->getCamera("stage camera"); }

    /// The share of the picture's pixels that differ from its corner pixel.
    static double coveredShare(const std::string& picture)
    {
        // Grabs the rendered pixels as 3 bytes each, and saves the same frame as a picture.
        unsigned int width = 0;
        unsigned int height = 0;
        std::vector<unsigned char> pixels = ogrestage::grab(width, height);
        ogrestage::screenshot(picture);
        const unsigned char* corner = pixels.data();
        size_t covered = 0;
        for (size_t i = 0; i < size_t(width) * height; ++i)
        {
            const unsigned char* p = pixels.data() + 3 * i;
            // A pixel counts as covered when its summed channel distance from the corner pixel
            // exceeds 12: against a corner of (100, 150, 200), (105, 154, 204) differs by 13 and
            // counts, while (104, 154, 204) differs by 12 and does not.
            covered += std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 12;
        }
        return double(covered) / double(size_t(width) * height);
    }
};

TEST_F(ModelsTest, EveryModelHasABodyOfFewTrianglesAndShowsInThePicture)
{
    const std::vector<std::string> meshes = filesEndingIn(MODELS, ".mesh");
    // More than 50 meshes guard against a wrong folder that would pass with nothing to check.
    ASSERT_GT(meshes.size(), 50u);
    // One node is reused for every model; the camera's pose is saved so it can be put back at the
    // end.
    Ogre::SceneNode* node = scene()->getRootSceneNode()->createChildSceneNode();
    Ogre::SceneNode* eye = camera()->getParentSceneNode();
    const Ogre::Vector3 eyeWas = eye->getPosition();
    const Ogre::Quaternion lookWas = eye->getOrientation();
    for (const std::string& name : meshes)
    {
        SCOPED_TRACE(name);
        Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().load(name, Ogre::RGN_DEFAULT);
        const Ogre::AxisAlignedBox& box = mesh->getBounds();
        ASSERT_TRUE(box.isFinite());
        Ogre::Vector3 size = box.getSize();
        // Sorted, sides[2] is the longest and sides[1] the middle one: a flat mark of 2 x 0 x 2
        // sorts to 0, 2, 2 and passes, while a 0 x 0 x 3 stick fails the middle side.
        std::vector<float> sides = {size.x, size.y, size.z};
        std::sort(sides.begin(), sides.end());
        // Flat marks on the ground have no height; everything else has two real sides.
        EXPECT_GT(sides[2], 0.1f);
        EXPECT_GT(sides[1], 0.02f);
        EXPECT_LT(sides[2], 12.0f);
        const size_t triangles = triangleCount(mesh);
        // Fewer than 4 triangles cannot close a body.
        EXPECT_GE(triangles, 4u);
        EXPECT_LE(triangles, TRIANGLE_BUDGET);

        Ogre::Entity* entity = scene()->createEntity(mesh);
        node->attachObject(entity);
        // Seen from the front and a little above, far enough that all of it fits.
        const Ogre::Vector3 centre = box.getCenter();
        // Reach is half the box's diagonal, at least 0.1 so tiny or degenerate bounds still get a
        // usable distance.
        const float reach = std::max(0.1f, box.getHalfSize().length());
        // The camera sits along the unit direction of (0.6, 0.6, 1) at 2.6 times the reach from
        // the centre: a reach of 1 puts it 2.6 units away.
        eye->setPosition(centre + Ogre::Vector3(0.6f, 0.6f, 1.0f).normalisedCopy() * reach * 2.6f);
        eye->lookAt(centre, Ogre::Node::TS_WORLD);
        // Dropping the five characters of ".mesh" turns tree.mesh into the picture name
        // model_tree.
        const double covered = coveredShare("model_" + name.substr(0, name.size() - 5));
        // Between 0.5 and 95 per cent of the pixels must differ from the corner pixel.
        EXPECT_GT(covered, 0.005) << "too little drawn";
        EXPECT_LT(covered, 0.95) << "the picture is filled";
        // Detaching and destroying the entity leaves the node empty, so the next picture shows one
        // model alone.
        node->detachAllObjects();
        scene()->destroyEntity(entity);
    }
    scene()->destroySceneNode(node);
    // Puts the stage camera back as it was for the other tests.
    eye->setPosition(eyeWas);
    eye->setOrientation(lookWas);
}

/// The entity sources of a render info as its graphic object makes them: its own objects,
/// then those of its parents while it takes their objects over.
std::map<std::string, std::string> entitySources(RenderInfo* info)
{
    // The first source found for a name wins, so a child's own entity hides a parent's entity of
    // the same name.
    std::map<std::string, std::string> sources;
    // The walk is capped at 32 levels, so a parent chain that comes back on itself still ends.
    for (int depth = 0; info != nullptr && depth < 32; ++depth)
    {
        for (const MovableObjectInfo& object : info->getObjects())
            if (object.type == ENTITY && sources.count(object.objectname) == 0)
                sources[object.objectname] = object.source;
        // Tested after collecting, so an info's own objects always count and a parent's only when
        // the child takes objects over.
        if ((info->getInherit() & INHERIT_OBJECT) == 0)
            break;
        info = info->getParentInfo();
    }
    return sources;
}

TEST_F(ModelsTest, EveryAnimationOfARenderInfoIsInTheSkeletonOfItsModel)
{
    // Counts the animation parts checked; the final check stops an empty registry from passing
    // with nothing tested.
    size_t checked = 0;
    for (const auto& entry : RenderInfoRegistry::getRenderInfos())
    {
        RenderInfo* info = entry.second.get();
        const std::map<std::string, std::string> sources = entitySources(info);
        // A render info of actions only lends them to others.
        if (sources.empty())
            continue;
        // The actions it plays: its own and, for animations it takes over, its parents'.
        std::set<std::string> actions;
        // Each level's actions are read before the inheritance test, so when the info does not
        // take animations over, the walk ends after the first parent.
        for (RenderInfo* from = info; from != nullptr; from = from->getParentInfo())
        {
            for (const auto& action : from->getActions())
                actions.insert(action.first);
            if (from != info && !info->checkActionInheritance(ANIMATION))
                break;
        }
        // A set, because several variants may resolve to the same entry; variants without an entry
        // give null, which is erased.
        std::set<ActionRenderInfo*> entries;
        for (const std::string& action : actions)
            for (int variant = 0; variant < 4; ++variant)
                entries.insert(info->findActionRenderInfo(action, variant));
        entries.erase(nullptr);
        for (ActionRenderInfo* variantEntry : entries)
        {
            {
                for (const ActionRenderPart& part : variantEntry->parts)
                {
                    if (part.type != ANIMATION)
                        continue;
                    // A part with no object name plays on the mainmesh entity.
                    const std::string objectName = part.objectname.empty() ? "mainmesh" : part.objectname;
                    SCOPED_TRACE(entry.first + ", animation " + part.name);
                    auto source = sources.find(objectName);
                    // An ASSERT ends the whole test at the first animation whose entity is
                    // missing.
                    ASSERT_NE(source, sources.end()) << "no entity " << objectName;
                    // The mesh must have a skeleton, and that skeleton must hold an animation
                    // named as the part.
                    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().load(source->second, Ogre::RGN_DEFAULT);
                    ASSERT_TRUE(mesh->hasSkeleton()) << source->second;
                    Ogre::SkeletonPtr skeleton = mesh->getSkeleton();
                    ASSERT_TRUE(skeleton) << source->second;
                    EXPECT_TRUE(skeleton->hasAnimation(part.name)) << source->second;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(ModelsTest, EveryModelAndEffectARenderInfoNamesExists)
{
    for (const auto& entry : RenderInfoRegistry::getRenderInfos())
    {
        // Besides the info's own objects, those its actions add while they play are checked too.
        std::vector<MovableObjectInfo> objects = entry.second->getObjects();
        for (const auto& action : entry.second->getActions())
            for (const ActionObjectInfo& added : action.second->objects)
                objects.push_back(added.info);
        for (const MovableObjectInfo& object : objects)
        {
            SCOPED_TRACE(entry.first + ": " + object.objectname + " " + object.source);
            auto& groups = Ogre::ResourceGroupManager::getSingleton();
            if (object.type == ENTITY)
            {
                EXPECT_TRUE(groups.resourceExists(Ogre::RGN_DEFAULT, object.source));
            }
            else if (object.type == PARTICLE_SYSTEM)
            {
                EXPECT_NE(Ogre::ParticleSystemManager::getSingleton().getTemplate(object.source), nullptr);
            }
            else if (object.type == SUBOBJECT)
            {
                // A subobject may name either another render info or a resource file.
                EXPECT_TRUE(RenderInfoRegistry::getRenderInfo(object.source) != nullptr ||
                            groups.resourceExists(Ogre::RGN_DEFAULT, object.source));
            }
        }
    }
}

// The start menu's camp finds every model, material and particle template it names in the
// game's data; the picture shows it as the menu does.
TEST_F(ModelsTest, TheStartMenuCampFindsEveryModelMaterialAndFireItNames)
{
    // A scene manager of its own, so building the camp leaves the stage's scene untouched.
    Ogre::SceneManager* manager = ogrestage::root()->createSceneManager("DefaultSceneManager", "CampTestScene");
    Ogre::Camera* eye = manager->createCamera("camp camera");
    eye->setNearClipDistance(0.1f);
    eye->setFarClipDistance(10000);
    eye->setAspectRatio(float(ogrestage::window()->getWidth()) / float(ogrestage::window()->getHeight()));
    // build returns the names it could not find; the test expects none.
    const std::vector<std::string> missing =
        CampScene::build(manager, manager->getRootSceneNode()->createChildSceneNode(), eye);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    if (Ogre::ParticleSystem* fire = manager->getParticleSystem("mainMen_Particle#0"))
    {
        // The emitters draw from the C library's generator: a fixed seed gives the same picture.
        std::srand(1);
        // 20 steps of 0.05 s grow one second of fire, and a speed factor of 0 then freezes it for
        // the picture.
        fire->fastForward(1.0f, 0.05f);
        fire->setSpeedFactor(0.0f);
    }
    Ogre::Viewport* viewport = ogrestage::window()->getViewport(0);
    Ogre::Camera* stageCamera = viewport->getCamera();
    // Viewport 0 shows the camp camera only for the grab and is handed back before the manager
    // that owns this camera is destroyed.
    viewport->setCamera(eye);
    const double covered = coveredShare("camp");
    viewport->setCamera(stageCamera);
    ogrestage::root()->destroySceneManager(manager);
    // Meshes live in the mesh manager, not the scene manager, so these planes stay after the
    // manager is destroyed unless removed here.
    for (const char* plane : {"mainMen_Plane#0", "mainMen_Plane#1"})
        Ogre::MeshManager::getSingleton().remove(plane, Ogre::RGN_DEFAULT);
    // The camp fills most of the picture, so more than half the pixels must differ from the
    // corner.
    EXPECT_GT(covered, 0.5);
}
} // namespace
