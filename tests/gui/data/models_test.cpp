// The game's models, drawn one by one on a virtual display, and the render infos checked
// against the models they name. Pictures go to the output folder: model_<name>.png for
// each model, camp.png for the start menu's camp.
#include "ogrestage.h"
#include "renderinforegistry.h"

#include <OGRE/Ogre.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::string SHARE = VELMORA_SHARE_DIR;
const std::string MODELS = SHARE + "/resources/models/";
/// More than this many triangles in one model would slow the game's frames down.
const size_t TRIANGLE_BUDGET = 3000;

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
    std::sort(names.begin(), names.end());
    return names;
}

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
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ogrestage::start(VELMORA_TEST_OUTPUT));
        for (const std::string& file : filesEndingIn(SHARE + "/data/renderinfo/", ".xml"))
            ASSERT_TRUE(RenderInfoRegistry::loadRenderInfoData(SHARE + "/data/renderinfo/" + file)) << file;
    }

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
        unsigned int width = 0;
        unsigned int height = 0;
        std::vector<unsigned char> pixels = ogrestage::grab(width, height);
        ogrestage::screenshot(picture);
        const unsigned char* corner = pixels.data();
        size_t covered = 0;
        for (size_t i = 0; i < size_t(width) * height; ++i)
        {
            const unsigned char* p = pixels.data() + 3 * i;
            covered += std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 12;
        }
        return double(covered) / double(size_t(width) * height);
    }
};

TEST_F(ModelsTest, EveryModelHasABodyOfFewTrianglesAndShowsInThePicture)
{
    const std::vector<std::string> meshes = filesEndingIn(MODELS, ".mesh");
    ASSERT_GT(meshes.size(), 50u);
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
        std::vector<float> sides = {size.x, size.y, size.z};
        std::sort(sides.begin(), sides.end());
        // Flat marks on the ground have no height; everything else has two real sides.
        EXPECT_GT(sides[2], 0.1f);
        EXPECT_GT(sides[1], 0.02f);
        EXPECT_LT(sides[2], 12.0f);
        const size_t triangles = triangleCount(mesh);
        EXPECT_GE(triangles, 4u);
        EXPECT_LE(triangles, TRIANGLE_BUDGET);

        Ogre::Entity* entity = scene()->createEntity(mesh);
        node->attachObject(entity);
        // Seen from the front and a little above, far enough that all of it fits.
        const Ogre::Vector3 centre = box.getCenter();
        const float reach = std::max(0.1f, box.getHalfSize().length());
        eye->setPosition(centre + Ogre::Vector3(0.6f, 0.6f, 1.0f).normalisedCopy() * reach * 2.6f);
        eye->lookAt(centre, Ogre::Node::TS_WORLD);
        const double covered = coveredShare("model_" + name.substr(0, name.size() - 5));
        EXPECT_GT(covered, 0.005) << "too little drawn";
        EXPECT_LT(covered, 0.95) << "the picture is filled";
        node->detachAllObjects();
        scene()->destroyEntity(entity);
    }
    scene()->destroySceneNode(node);
    eye->setPosition(eyeWas);
    eye->setOrientation(lookWas);
}

/// The entity sources of a render info as its graphic object makes them: its own objects,
/// then those of its parents while it takes their objects over.
std::map<std::string, std::string> entitySources(RenderInfo* info)
{
    std::map<std::string, std::string> sources;
    for (int depth = 0; info != nullptr && depth < 32; ++depth)
    {
        for (const MovableObjectInfo& object : info->getObjects())
            if (object.type == ENTITY && sources.count(object.objectname) == 0)
                sources[object.objectname] = object.source;
        if ((info->getInherit() & INHERIT_OBJECT) == 0)
            break;
        info = info->getParentInfo();
    }
    return sources;
}

TEST_F(ModelsTest, EveryAnimationOfARenderInfoIsInTheSkeletonOfItsModel)
{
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
        for (RenderInfo* from = info; from != nullptr; from = from->getParentInfo())
        {
            for (const auto& action : from->getActions())
                actions.insert(action.first);
            if (from != info && !info->checkActionInheritance(ANIMATION))
                break;
        }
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
                    const std::string objectName = part.objectname.empty() ? "mainmesh" : part.objectname;
                    SCOPED_TRACE(entry.first + ", animation " + part.name);
                    auto source = sources.find(objectName);
                    ASSERT_NE(source, sources.end()) << "no entity " << objectName;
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
                EXPECT_TRUE(RenderInfoRegistry::getRenderInfo(object.source) != nullptr ||
                            groups.resourceExists(Ogre::RGN_DEFAULT, object.source));
            }
        }
    }
}

/// One object of the start menu's camp: its mesh, the materials of its first sub-entities,
/// where it stands, its scale and its turn (w, x, y, z).
struct CampObject
{
    const char* mesh;
    const char* material;
    const char* secondMaterial;
    Ogre::Vector3 position;
    Ogre::Vector3 scale;
    Ogre::Quaternion orientation;
};

TEST_F(ModelsTest, TheStartMenuCampFindsItsModelsMaterialsAndFire)
{
    const Ogre::Quaternion I = Ogre::Quaternion::IDENTITY;
    const Ogre::Vector3 one(1, 1, 1);
    const CampObject camp[] = {
        {"long_sw.mesh", "Item", nullptr, {-13.7902f, 0.0892f, -24.5334f}, one, {0.8528f, 0.4137f, 0.2484f, -0.1999f}},
        {"gold.mesh", "Item", nullptr, {-10.4538f, 0.9903f, -26.0507f}, one, I},
        {"leathArm.mesh", "Item", nullptr, {-12.9917f, -0.0097f, -23.8061f}, one, {0.9856f, 0, 0.1693f, 0}},
        {"heal_2.mesh", "Item", nullptr, {-11.8726f, 0.9903f, -25.4361f}, one, I},
        {"heal_1.mesh", "Item", nullptr, {-12.286f, 0.9903f, -25.537f}, one, I},
        {"box_m3.mesh", "gimcrack", nullptr, {-12.0797f, -0.0097f, -25.5948f}, one, {0.9988f, 0, 0.048f, 0}},
        {"box_m2.mesh", "gimcrack", nullptr, {-12.3237f, -0.0097f, -28.5043f}, one, {0.9753f, 0, 0.2207f, 0}},
        {"box_m2.mesh", "gimcrack", nullptr, {-10.4654f, -0.0097f, -26.1655f}, one, {0.9925f, 0, -0.1219f, 0}},
        {"buckler.mesh", "Item", nullptr, {-13.3333f, 0.3569f, -25.1495f}, one, {0.9284f, 0.3046f, 0.1112f, -0.1816f}},
        {"campFire.mesh", "env_waldland", nullptr, {-10.4943f, -0.0097f, -21.3849f}, one, I},
        {"tree4.mesh", "env_blaetter", "env_waldland", {-1.3894f, -0.0097f, -32.0907f}, {2.5559f, 2.4119f, 2.5559f}, I},
        {"chestBox.mesh", "gimcrack", nullptr, {-15.4144f, -0.0096f, -22.8803f}, one, {0.5983f, 0, 0.8013f, 0}},
        {"stool_konz.mesh", "gimcrack", nullptr, {-8.982f, -0.0097f, -21.4096f}, one, I},
        {"stool_konz.mesh", "gimcrack", nullptr, {-8.3995f, -0.0097f, -26.3683f}, one, I},
        {"chestLid.mesh",
         "gimcrack",
         nullptr,
         {-15.5435f, 0.7461f, -23.2522f},
         one,
         {0.3745f, -0.6249f, 0.5015f, -0.4666f}},
        {"stones3.mesh", "env_waldland", nullptr, {-10.5055f, -0.0097f, -27.8262f}, one, {0.7431f, 0, -0.6691f, 0}},
        {"tree3.mesh", "env_blaetter", "env_waldland", {-23.2304f, -0.0097f, -34.9225f}, {1.6295f, 1.5f, 1.6295f}, I},
        {"gobDog.mesh", "Monster_Aisen", nullptr, {-9.9569f, -0.0097f, -24.6495f}, one, {0.3543f, 0, -0.9351f, 0}},
        {"gold_rng.mesh", "Item", nullptr, {-10.1393f, 0.9903f, -25.7856f}, one, I},
        {"stone2.mesh", "env_waldland", nullptr, {-5.9245f, -0.0097f, -29.1621f}, one, I},
        {"stone2.mesh", "env_waldland", nullptr, {-7.3627f, -0.0097f, -28.5372f}, one, I},
        {"stone2.mesh", "env_waldland", nullptr, {-3.0643f, -0.0097f, -45.8015f}, {5, 5, 5}, I},
        {"stone2.mesh", "env_waldland", nullptr, {-6.393f, -0.0097f, -27.8417f}, one, I},
        {"stone_l1.mesh",
         "env_waldland",
         nullptr,
         {-16.307f, -0.3855f, -31.6074f},
         {1, 1, 1.5744f},
         {0.9636f, -0.0004f, -0.2672f, 0.0017f}},
        {"stone_l1.mesh", "env_waldland", nullptr, {-4.6549f, -0.0097f, -26.1386f}, one, {0.9954f, 0, -0.0958f, 0}},
        {"stones1.mesh", "env_waldland", nullptr, {-14.9308f, 0, -31.1942f}, one, {0.9734f, 0, -0.2292f, 0}},
        {"stones2.mesh", "env_waldland", nullptr, {-20.6536f, 0, -23.9446f}, one, {0.9734f, 0, -0.2292f, 0}},
        {"stones3.mesh", "env_waldland", nullptr, {-19.3292f, 0, -24.7372f}, one, {0.6122f, 0, -0.7907f, 0}},
        {"stones3.mesh", "env_waldland", nullptr, {-10.1034f, -0.0097f, -31.4112f}, one, I},
        {"stones3.mesh", "env_waldland", nullptr, {-6.9312f, -0.0097f, -42.3686f}, {6, 6, 6}, I},
        {"tree2.mesh", "env_blaetter", "env_waldland", {-17.1033f, -0.0097f, -38.6637f}, {1.3036f, 1.2f, 1.3036f}, I},
        {"tree4.mesh", "env_blaetter", "env_waldland", {-7.7758f, -0.0097f, -37.878f}, {1.4122f, 1.3f, 1.4122f}, I},
        {"vase2.mesh", "env_konzil", nullptr, {-14.3816f, -0.0097f, -23.7364f}, one, I},
    };
    Ogre::SceneManager* manager = ogrestage::root()->createSceneManager("DefaultSceneManager", "CampTestScene");
    manager->setAmbientLight(Ogre::ColourValue(0.1f, 0.1f, 0.3f));
    Ogre::SceneNode* root = manager->getRootSceneNode();
    for (const CampObject& object : camp)
    {
        SCOPED_TRACE(object.mesh);
        Ogre::Entity* entity = manager->createEntity(object.mesh);
        ASSERT_NO_THROW(entity->getSubEntity(0)->setMaterialName(object.material));
        if (object.secondMaterial != nullptr)
        {
            ASSERT_GE(entity->getNumSubEntities(), 2u);
            ASSERT_NO_THROW(entity->getSubEntity(1)->setMaterialName(object.secondMaterial));
        }
        Ogre::SceneNode* node = root->createChildSceneNode(object.position, object.orientation);
        node->setScale(object.scale);
        node->attachObject(entity);
    }
    Ogre::ParticleSystem* fire = nullptr;
    ASSERT_NO_THROW(fire = manager->createParticleSystem("camp fire", "CampFire"));
    root->createChildSceneNode(Ogre::Vector3(-10.5017f, 0.1503f, -21.4926f))->attachObject(fire);
    fire->fastForward(1.0f, 0.05f);
    fire->setSpeedFactor(0.0f);
    Ogre::MeshManager::getSingleton().createPlane("camp test ground", Ogre::RGN_DEFAULT,
                                                  Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 10, 10, 6, 6, true, 1, 5, 5,
                                                  Ogre::Vector3::UNIT_Z);
    Ogre::Entity* ground = manager->createEntity("camp test ground");
    ground->setMaterialName("grass1");
    Ogre::SceneNode* groundNode = root->createChildSceneNode(Ogre::Vector3(-12.0042f, -0.0097f, -29.7625f),
                                                             Ogre::Quaternion(0.4187f, 0, -0.9081f, 0));
    groundNode->setScale(5, 1, 5);
    groundNode->attachObject(ground);
    Ogre::MeshManager::getSingleton().createPlane("camp test sky", Ogre::RGN_DEFAULT,
                                                  Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 10, 10, 6, 6, true, 1, 1, 1,
                                                  Ogre::Vector3::UNIT_Z);
    Ogre::Entity* sky = manager->createEntity("camp test sky");
    sky->setMaterialName("env_nightsky");
    Ogre::SceneNode* skyNode = root->createChildSceneNode(Ogre::Vector3(-2.6407f, 14.1513f, -57.029f),
                                                          Ogre::Quaternion(0.2482f, -0.1568f, 0.5975f, 0.7462f));
    skyNode->setScale(5.8f, 1, 4.83f);
    skyNode->attachObject(sky);

    const struct
    {
        const char* name;
        Ogre::Vector3 position;
        Ogre::Vector3 attenuation;
        float range;
        Ogre::ColourValue diffuse;
        Ogre::ColourValue specular;
        float power;
    } lights[] = {{"moon",
                   {0.929331f, 16.9939f, -29.9981f},
                   {0.2f, 0.8f, 0},
                   100,
                   Ogre::ColourValue(1, 1, 1),
                   Ogre::ColourValue(0.45f, 0.45f, 0.47f),
                   1},
                  {"fire",
                   {-10.5044f, 0.121838f, -21.5031f},
                   {0.5f, 0.02f, 0.008f},
                   100,
                   Ogre::ColourValue(0.443f, 0.216f, 0.145f),
                   Ogre::ColourValue(0.408f, 0.176f, 0.059f),
                   3}};
    for (const auto& l : lights)
    {
        Ogre::Light* light = manager->createLight(l.name);
        light->setType(Ogre::Light::LT_POINT);
        light->setAttenuation(l.range, l.attenuation.x, l.attenuation.y, l.attenuation.z);
        light->setDiffuseColour(l.diffuse);
        light->setSpecularColour(l.specular);
        light->setPowerScale(l.power);
        root->createChildSceneNode(l.position)->attachObject(light);
    }
    Ogre::Camera* eye = manager->createCamera("camp camera");
    eye->setNearClipDistance(0.1f);
    eye->setFarClipDistance(10000);
    eye->setAspectRatio(float(ogrestage::window()->getWidth()) / float(ogrestage::window()->getHeight()));
    root->createChildSceneNode(Ogre::Vector3(-12.2126f, 0.597f, -14.1f),
                               Ogre::Quaternion(0.986127f, 0.120615f, -0.1132f, 0.0138457f))
        ->attachObject(eye);
    Ogre::Viewport* viewport = ogrestage::window()->getViewport(0);
    Ogre::Camera* stageCamera = viewport->getCamera();
    viewport->setCamera(eye);
    const double covered = coveredShare("camp");
    viewport->setCamera(stageCamera);
    ogrestage::root()->destroySceneManager(manager);
    Ogre::MeshManager::getSingleton().remove("camp test ground", Ogre::RGN_DEFAULT);
    Ogre::MeshManager::getSingleton().remove("camp test sky", Ogre::RGN_DEFAULT);
    EXPECT_GT(covered, 0.5);
}
} // namespace
