/*
 * Builds a rendered test stage and the game objects a scene draws on it. startSceneStage starts
 * the ogrestage window and removes all its viewports. It then loads three render info files from
 * the shared data folder and registers the stage's graphic mappings. stopSceneStage clears the
 * render infos and mappings before stopping ogrestage. The helpers create a World with one lit
 * grass region, players handed to that World, and creatures and world objects with circle shapes.
 */
#include "scenestage.h"

#include "eventsystem.h"
#include "graphicmanager.h"
#include "ogrestage.h"
#include "renderinforegistry.h"
#include "world.h"

#include <OgreRenderWindow.h>

bool startSceneStage(const std::string& outputDir, unsigned int width, unsigned int height)
{
    if (!ogrestage::start(outputDir, width, height))
        return false;
    // Leaves the window with no viewport, so a scene adds the only one it renders through.
    ogrestage::window()->removeAllViewports();
    const std::string dir = std::string(VELMORA_SHARE_DIR) + "/data/renderinfo/";
    for (const char* file : {"creatures.xml", "objects.xml", "items.xml"})
    {
        // The first file that fails to load returns false at once; ogrestage stays started.
        if (!RenderInfoRegistry::loadRenderInfoData(dir + file))
            return false;
    }
    registerStageMappings();
    return true;
}

void registerStageMappings()
{
    // Clearing first means repeated calls leave exactly these six mappings, with none kept from
    // earlier registrations.
    RenderInfoRegistry::clearGraphicMappings();
    // Each of these types maps to a graphic of the same name; only gold maps to a different name,
    // its mesh file.
    for (const char* type : {"tree", "chest", "hero", "goblin", "arrow"})
        RenderInfoRegistry::registerGraphicMapping(type, type);
    RenderInfoRegistry::registerGraphicMapping("gold", "gold.mesh");
}

void stopSceneStage()
{
    RenderInfoRegistry::clearRenderInfos();
    RenderInfoRegistry::clearGraphicMappings();
    ogrestage::stop();
}

SceneCreature::SceneCreature(const std::string& type, const std::string& subtype) : Creature(0)
{
    m_type = type;
    m_subtype = subtype;
    m_layer = LAYER_NORMAL;
    m_shape.m_type = Shape::CIRCLE;
    m_shape.m_radius = 0.5f;
    // Max health goes on the base attributes and is recalculated before the dynamic health is
    // filled to the same 100.
    getBaseAttr().m_maxHealth = 100.0f;
    recalcAttributes();
    getDynAttr().m_health = 100.0f;
    clearNetEventMask();
}

void lightRegion(Region* region)
{
    // Each row is an RGB triple, used in order for the ambient, hero and directional lights.
    const float light[3][3] = {{0.4f, 0.4f, 0.4f}, {1.0f, 0.9f, 0.7f}, {0.8f, 0.8f, 0.8f}};
    region->setLight("ambient", light[0], 0.0f);
    region->setLight("hero", light[1], 0.0f);
    region->setLight("directional", light[2], 0.0f);
}

Player* createScenePlayer(const std::string& renderInfo, int slot)
{
    Player* player = new Player(0, "");
    PlayerLook look;
    look.m_renderInfo = renderInfo;
    player->setLook(look);
    player->getBaseAttr().m_maxHealth = 100.0f;
    player->recalcAttributes();
    player->getDynAttr().m_health = 100.0f;
    player->setState(GameObject::STATE_ACTIVE);
    player->clearNetEventMask();
    // The World takes ownership through the unique_ptr; the returned pointer is only borrowed from
    // it.
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), slot);
    return player;
}

Region* createSceneWorld(short id, short size)
{
    World::createWorld(true, 0, true, 1);
    Region* region = new Region(size, size, id, "meadow");
    region->setGround("grass");
    lightRegion(region);
    // The World owns the region from here on; the returned pointer is borrowed.
    World::getWorld()->insertRegion(id, std::unique_ptr<Region>(region));
    return region;
}

WorldObject* createSceneObject(const std::string& type, const std::string& subtype, int state, short layer)
{
    // The object is not inserted into any region, so the caller owns it.
    auto* object = new WorldObject(0);
    object->setType(type);
    object->setSubtype(subtype);
    object->setState(state);
    object->setLayer(layer);
    object->getShape()->m_type = Shape::CIRCLE;
    object->getShape()->m_radius = 0.8f;
    return object;
}
