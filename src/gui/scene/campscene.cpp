#include "campscene.h"

#include "logger.h"

#include <algorithm>
#include <cmath>

#include <Ogre.h>
#include <OgreManualObject.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>

namespace
{
struct CampObject
{
    /// A mesh file, or the name of a plane made here, or for the fire's particles a template.
    const char* source;
    /// Material of sub-entity 0, or of the whole plane; none for particles.
    const char* material;
    /// Material of sub-entity 1 (the trees' trunks); may be null.
    const char* material1;
    Ogre::Vector3 position;
    Ogre::Vector3 scale;
    Ogre::Quaternion orientation;
};

enum class Kind
{
    MESH,
    PARTICLES,
    PLANE,
};

const Ogre::Vector3 ONE(1, 1, 1);
const Ogre::Quaternion UNIT = Ogre::Quaternion::IDENTITY;
const char* const PARTICLES = "mainMen_Particle#0";
const char* const GROUND = "mainMen_Plane#0";
const char* const SKY = "mainMen_Plane#1";
/// Where the moon stands on the sky plane, in its texture coordinates.
const float MOON_U = 0.72f;
const float MOON_V = 0.28f;

const CampObject OBJECTS[] = {
    {"long_sw.mesh", "Item", nullptr, {-13.7902f, 0.0892f, -24.5334f}, ONE, {0.8528f, 0.4137f, 0.2484f, -0.1999f}},
    {"gold.mesh", "Item", nullptr, {-10.4538f, 0.9903f, -26.0507f}, ONE, UNIT},
    {"leathArm.mesh", "Item", nullptr, {-12.9917f, -0.0097f, -23.8061f}, ONE, {0.9856f, 0, 0.1693f, 0}},
    {"heal_2.mesh", "Item", nullptr, {-11.8726f, 0.9903f, -25.4361f}, ONE, UNIT},
    {"heal_1.mesh", "Item", nullptr, {-12.286f, 0.9903f, -25.537f}, ONE, UNIT},
    {"box_m3.mesh", "gimcrack", nullptr, {-12.0797f, -0.0097f, -25.5948f}, ONE, {0.9988f, 0, 0.048f, 0}},
    {"box_m2.mesh", "gimcrack", nullptr, {-12.3237f, -0.0097f, -28.5043f}, ONE, {0.9753f, 0, 0.2207f, 0}},
    {"box_m2.mesh", "gimcrack", nullptr, {-10.4654f, -0.0097f, -26.1655f}, ONE, {0.9925f, 0, -0.1219f, 0}},
    {"buckler.mesh", "Item", nullptr, {-13.3333f, 0.3569f, -25.1495f}, ONE, {0.9284f, 0.3046f, 0.1112f, -0.1816f}},
    {"campFire.mesh", "env_waldland", nullptr, {-10.4943f, -0.0097f, -21.3849f}, ONE, UNIT},
    {"tree4.mesh", "env_blaetter", "env_waldland", {-1.3894f, -0.0097f, -32.0907f}, {2.5559f, 2.4119f, 2.5559f}, UNIT},
    {"chestBox.mesh", "gimcrack", nullptr, {-15.4144f, -0.0096f, -22.8803f}, ONE, {0.5983f, 0, 0.8013f, 0}},
    {"stool_konz.mesh", "gimcrack", nullptr, {-8.982f, -0.0097f, -21.4096f}, ONE, UNIT},
    {"stool_konz.mesh", "gimcrack", nullptr, {-8.3995f, -0.0097f, -26.3683f}, ONE, UNIT},
    {"chestLid.mesh",
     "gimcrack",
     nullptr,
     {-15.5435f, 0.7461f, -23.2522f},
     ONE,
     {0.3745f, -0.6249f, 0.5015f, -0.4666f}},
    {"stones3.mesh", "env_waldland", nullptr, {-10.5055f, -0.0097f, -27.8262f}, ONE, {0.7431f, 0, -0.6691f, 0}},
    {"tree3.mesh", "env_blaetter", "env_waldland", {-23.2304f, -0.0097f, -34.9225f}, {1.6295f, 1.5f, 1.6295f}, UNIT},
    {"gobDog.mesh", "Monster_Aisen", nullptr, {-9.9569f, -0.0097f, -24.6495f}, ONE, {0.3543f, 0, -0.9351f, 0}},
    {"gold_rng.mesh", "Item", nullptr, {-10.1393f, 0.9903f, -25.7856f}, ONE, UNIT},
    {"stone2.mesh", "env_waldland", nullptr, {-5.9245f, -0.0097f, -29.1621f}, ONE, UNIT},
    {"stone2.mesh", "env_waldland", nullptr, {-7.3627f, -0.0097f, -28.5372f}, ONE, UNIT},
    {"stone2.mesh", "env_waldland", nullptr, {-3.0643f, -0.0097f, -45.8015f}, {5, 5, 5}, UNIT},
    {"stone2.mesh", "env_waldland", nullptr, {-6.393f, -0.0097f, -27.8417f}, ONE, UNIT},
    {"stone_l1.mesh",
     "env_waldland",
     nullptr,
     {-16.307f, -0.3855f, -31.6074f},
     {1, 1, 1.5744f},
     {0.9636f, -0.0004f, -0.2672f, 0.0017f}},
    {"stone_l1.mesh", "env_waldland", nullptr, {-4.6549f, -0.0097f, -26.1386f}, ONE, {0.9954f, 0, -0.0958f, 0}},
    {"stones1.mesh", "env_waldland", nullptr, {-14.9308f, 0, -31.1942f}, ONE, {0.9734f, 0, -0.2292f, 0}},
    {"stones2.mesh", "env_waldland", nullptr, {-20.6536f, 0, -23.9446f}, ONE, {0.9734f, 0, -0.2292f, 0}},
    {"stones3.mesh", "env_waldland", nullptr, {-19.3292f, 0, -24.7372f}, ONE, {0.6122f, 0, -0.7907f, 0}},
    {"stones3.mesh", "env_waldland", nullptr, {-10.1034f, -0.0097f, -31.4112f}, ONE, UNIT},
    {"stones3.mesh", "env_waldland", nullptr, {-6.9312f, -0.0097f, -42.3686f}, {6, 6, 6}, UNIT},
    {"tree2.mesh", "env_blaetter", "env_waldland", {-17.1033f, -0.0097f, -38.6637f}, {1.3036f, 1.2f, 1.3036f}, UNIT},
    {"tree4.mesh", "env_blaetter", "env_waldland", {-7.7758f, -0.0097f, -37.878f}, {1.4122f, 1.3f, 1.4122f}, UNIT},
    {"vase2.mesh", "env_konzil", nullptr, {-14.3816f, -0.0097f, -23.7364f}, ONE, UNIT},
    {"CampFire", nullptr, nullptr, {-10.5017f, 0.1503f, -21.4926f}, ONE, UNIT},
    {GROUND, "grass1", nullptr, {-12.0042f, -0.0097f, -29.7625f}, {5, 1, 5}, {0.4187f, 0, -0.9081f, 0}},
    {SKY,
     "env_nightsky",
     nullptr,
     {-2.6407f, 14.1513f, -57.029f},
     {5.8f, 1, 4.83f},
     {0.2482f, -0.1568f, 0.5975f, 0.7462f}},
};

Kind kindOf(const CampObject& object)
{
    const std::string source = object.source;
    if (source == GROUND || source == SKY)
        return Kind::PLANE;
    return object.material == nullptr ? Kind::PARTICLES : Kind::MESH;
}

bool materialExists(const char* name)
{
    return name == nullptr || Ogre::MaterialManager::getSingleton().resourceExists(name);
}

/// The plane mesh of the name, made once: 10 x 10 units of 6 x 6 segments facing up.
void makePlane(const std::string& name, float tiling)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    if (meshes.resourceExists(name))
        return;
    meshes.createPlane(name, Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 10, 10, 6, 6, true, 1, tiling,
                       tiling, Ogre::Vector3::UNIT_Z, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
                       Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true, true);
}

/// The night sky's colour at a point of the sky plane (u and v as a texture's, v down): a gradient
/// from top to bottom and the moon's halo.
Ogre::ColourValue skyColour(float u, float v)
{
    const float t = Ogre::Math::Clamp(v, 0.0f, 1.0f);
    const Ogre::ColourValue top(6 / 255.0f, 8 / 255.0f, 26 / 255.0f);
    const Ogre::ColourValue bottom(34 / 255.0f, 44 / 255.0f, 82 / 255.0f);
    // The halo falls off over an eighth of the plane from the moon's centre.
    const float distance = std::hypot(u - MOON_U, v - MOON_V);
    const float halo = 0.35f * std::exp(-distance / 0.117f);
    Ogre::ColourValue colour = top * (1 - t) + bottom * t + Ogre::ColourValue(0.71f, 0.75f, 0.9f) * halo;
    colour.saturate();
    return colour;
}

/// The sky plane's point of the texture coordinates, in the plane's own space (as the planes above
/// map them: 10 x 10 units facing up, u along -x, v along -z).
Ogre::Vector3 skyPoint(float u, float v)
{
    return Ogre::Vector3(5 - 10 * u, 0, 5 - 10 * v);
}

/// The night sky: a mesh of vertex colours, drawn first and without depth, so that it costs the
/// renderer no texture fetch and no depth test. Its grid is finer where the moon's halo bends the
/// colours and reaches far past the plane's 10 x 10 units, so that it fills the view at any window
/// shape; the moon is a disc with a soft rim, the stars small squares.
void makeSky(const std::string& name, const char* material)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    if (meshes.resourceExists(name))
        return;
    Ogre::ManualObject sky(name);
    sky.begin(material, Ogre::RenderOperation::OT_TRIANGLE_LIST);
    // Grid lines: the plane's edges, the gradient's ends (0 and 1) and closer lines around the moon.
    std::vector<float> us = {-1.5f, -0.5f, 0, 0.3f, 1, 1.5f, 2.5f};
    std::vector<float> vs = {-1.5f, -0.5f, 0, 0.6f, 1};
    for (float d : {0.05f, 0.12f, 0.25f})
    {
        for (float sign : {-1.0f, 1.0f})
        {
            us.push_back(MOON_U + sign * d);
            vs.push_back(MOON_V + sign * d);
        }
    }
    us.push_back(MOON_U);
    vs.push_back(MOON_V);
    std::sort(us.begin(), us.end());
    std::sort(vs.begin(), vs.end());
    uint32_t vertex = 0;
    const auto point = [&](float u, float v, const Ogre::ColourValue& colour)
    {
        sky.position(skyPoint(u, v));
        sky.colour(colour);
        return vertex++;
    };
    for (float v : vs)
    {
        for (float u : us)
            point(u, v, skyColour(u, v));
    }
    const uint32_t row = uint32_t(us.size());
    for (uint32_t j = 0; j + 1 < vs.size(); ++j)
    {
        for (uint32_t i = 0; i + 1 < row; ++i)
            sky.quad(j * row + i, j * row + i + 1, (j + 1) * row + i + 1, (j + 1) * row + i);
    }

    // The moon: a disc of 26 / 512 of the plane with a rim that fades into the halo.
    const Ogre::ColourValue moon(236 / 255.0f, 236 / 255.0f, 220 / 255.0f);
    const float radius = 26.0f / 512;
    const float rim = 2.0f / 512;
    const uint32_t centre = point(MOON_U, MOON_V, moon);
    const int sides = 32;
    for (int k = 0; k <= sides; ++k)
    {
        const float angle = Ogre::Math::TWO_PI * float(k) / sides;
        const float cu = std::cos(angle);
        const float cv = std::sin(angle);
        const float u = MOON_U + cu * (radius + rim);
        const float v = MOON_V + cv * (radius + rim);
        point(MOON_U + cu * radius, MOON_V + cv * radius, moon);
        point(u, v, skyColour(u, v));
        if (k > 0)
        {
            const uint32_t inner = centre + 1 + 2 * uint32_t(k);
            sky.triangle(centre, inner - 2, inner);
            sky.quad(inner - 2, inner - 1, inner + 1, inner);
        }
    }

    // Stars, scattered by a fixed sequence over the part of the plane the view shows.
    uint32_t seed = 72;
    const auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    // A star is about two pixels wide at 1024 x 768.
    const float size = 1.0f / 512;
    for (int k = 0; k < 900; ++k)
    {
        const float u = -0.3f + 1.6f * next();
        const float v = -0.2f + 1.2f * next();
        const float brightness = 0.4f + 0.6f * next();
        if (std::hypot(u - MOON_U, v - MOON_V) < radius + rim)
            continue;
        const Ogre::ColourValue star(brightness, brightness, brightness);
        const uint32_t first = point(u, v, star);
        point(u + size, v, star);
        point(u + size, v + size, star);
        point(u, v + size, star);
        sky.quad(first, first + 1, first + 2, first + 3);
    }
    sky.end();
    sky.convertToMesh(name);
}

/// What the object needs and the resources lack; "" when nothing is missing.
std::string missingPart(const CampObject& object)
{
    switch (kindOf(object))
    {
        case Kind::PARTICLES:
            return Ogre::ParticleSystemManager::getSingleton().getTemplate(object.source) == nullptr
                       ? std::string("particle template ") + object.source
                       : "";
        case Kind::PLANE:
            return materialExists(object.material) ? "" : std::string("material ") + object.material;
        case Kind::MESH:
            if (!Ogre::MeshManager::getSingleton().resourceExists(object.source) &&
                !Ogre::ResourceGroupManager::getSingleton().resourceExistsInAnyGroup(object.source))
                return std::string("mesh ") + object.source;
            if (!materialExists(object.material))
                return std::string("material ") + object.material;
            if (!materialExists(object.material1))
                return std::string("material ") + object.material1;
            return "";
    }
    return "";
}

Ogre::MovableObject* createObject(Ogre::SceneManager* manager, const CampObject& object)
{
    switch (kindOf(object))
    {
        case Kind::PARTICLES:
            return manager->createParticleSystem(PARTICLES, object.source);
        case Kind::PLANE:
        {
            const bool sky = std::string(object.source) == SKY;
            if (sky)
                makeSky(object.source, object.material);
            else
                makePlane(object.source, 5.0f);
            Ogre::Entity* entity = manager->createEntity(object.source);
            entity->setMaterialName(object.material);
            if (sky)
                entity->setRenderQueueGroup(Ogre::RENDER_QUEUE_SKIES_EARLY);
            return entity;
        }
        case Kind::MESH:
        {
            Ogre::Entity* entity = manager->createEntity(object.source);
            entity->getSubEntity(0)->setMaterialName(object.material);
            if (object.material1 != nullptr && entity->getNumSubEntities() > 1)
                entity->getSubEntity(1)->setMaterialName(object.material1);
            return entity;
        }
    }
    return nullptr;
}

void addLights(Ogre::SceneManager* manager, Ogre::SceneNode* node)
{
    struct LightRow
    {
        const char* name;
        Ogre::Vector3 position;
        /// Range, constant, linear and quadratic.
        Ogre::Vector4 attenuation;
        bool shadows;
        /// Red, green and blue out of 255.
        Ogre::Vector3 diffuse;
        Ogre::Vector3 specular;
        float power;
    };
    const LightRow lights[] = {
        {"mainMen_MoonLight",
         {0.929331f, 16.9939f, -29.9981f},
         {100, 0.2f, 0.8f, 0},
         true,
         {255, 255, 255},
         {115, 115, 121},
         1},
        {"mainMen_FireLight1",
         {-10.5044f, 0.121838f, -21.5031f},
         {100, 0.5f, 0.02f, 0.008f},
         false,
         {113, 55, 37},
         {104, 45, 15},
         3},
    };
    const auto colour = [](const Ogre::Vector3& rgb)
    { return Ogre::ColourValue(rgb.x / 255, rgb.y / 255, rgb.z / 255); };
    for (const LightRow& row : lights)
    {
        Ogre::Light* light = manager->createLight(row.name);
        light->setType(Ogre::Light::LT_POINT);
        node->createChildSceneNode(row.position)->attachObject(light);
        light->setAttenuation(row.attenuation.x, row.attenuation.y, row.attenuation.z, row.attenuation.w);
        light->setCastShadows(row.shadows);
        light->setDiffuseColour(colour(row.diffuse));
        light->setSpecularColour(colour(row.specular));
        light->setPowerScale(row.power);
    }
}
} // namespace

namespace CampScene
{
std::vector<std::string> build(Ogre::SceneManager* manager, Ogre::SceneNode* node, Ogre::Camera* camera)
{
    Ogre::SceneNode* cameraNode = node->createChildSceneNode(
        Ogre::Vector3(-12.2126f, 0.597f, -14.1f), Ogre::Quaternion(0.986127f, 0.120615f, -0.1132f, 0.0138457f));
    cameraNode->attachObject(camera);
    manager->setAmbientLight(Ogre::ColourValue(0.1f, 0.1f, 0.3f));
    addLights(manager, node);

    std::vector<std::string> missing;
    for (const CampObject& object : OBJECTS)
    {
        std::string part = missingPart(object);
        Ogre::MovableObject* movable = nullptr;
        if (part.empty())
        {
            try
            {
                movable = createObject(manager, object);
            }
            catch (const Ogre::Exception& e)
            {
                part = e.getDescription();
            }
        }
        if (movable == nullptr)
        {
            LOG_WARNING("camp scene without %s: %s missing", object.source, part.c_str());
            missing.push_back(object.source);
            continue;
        }
        Ogre::SceneNode* child = node->createChildSceneNode();
        child->attachObject(movable);
        child->setPosition(object.position);
        child->setScale(object.scale);
        child->setOrientation(object.orientation);
    }
    return missing;
}

void placeCharacter(Ogre::SceneNode* node)
{
    node->setPosition(-9.2790f, -0.0097f, -22.9244f);
    // The game's figures face +z: turned 31 degrees from the camera towards the fire.
    node->setOrientation(Ogre::Quaternion(0.9636f, 0, -0.2672f, 0));
}

size_t getObjectCount()
{
    return sizeof(OBJECTS) / sizeof(OBJECTS[0]);
}
} // namespace CampScene
