/*
 * Finds the id of the region's game object under a viewport point. pick runs an OGRE ray query
 * over pickable entities and maps each entity, through its integer user value, to an active object
 * of the region. It scores each hit's distance, with allies counted farther and triangle hits
 * nearer, and keeps the lowest score. hitTriangles gives the exact test against the entity's mesh,
 * read in world space.
 */
#include "objectpicker.h"

#include "fraction.h"
#include "logger.h"
#include "region.h"
#include "scene.h"
#include "world.h"
#include "worldobject.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreMath.h>
#include <OgreMesh.h>
#include <OgreRay.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <memory>

namespace
{
/// An allied creature counts this many times as far away, a triangle hit as near.
const float PREFERENCE = 10.0f;
} // namespace

float ObjectPicker::hitTriangles(const Ogre::Ray& ray, const Ogre::Entity& entity)
{
    const Ogre::Node* node = entity.getParentNode();
    // Without a scene node or a mesh there is no world placement to test, so the negative no-hit
    // value is returned.
    if (node == nullptr || !entity.getMesh())
        return -1.0f;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    Ogre::Vector3* rawVertices = nullptr;
    unsigned long* rawIndices = nullptr;
    // The node's derived position, orientation and scale put the vertices in world space, the
    // space of the camera ray.
    Scene::getMeshInformation(entity.getMesh().get(), vertexCount, rawVertices, indexCount, rawIndices,
                              node->_getDerivedPosition(), node->_getDerivedOrientation(), node->_getDerivedScale());
    // The arrays filled above are owned here and freed with delete[] on every return.
    const std::unique_ptr<Ogre::Vector3[]> vertices(rawVertices);
    const std::unique_ptr<unsigned long[]> indices(rawIndices);

    float nearest = -1.0f;
    // Indices are read three at a time and a trailing incomplete group is ignored: 7 indices give
    // triangles at 0 and 3 only.
    for (size_t i = 0; i + 2 < indexCount; i += 3)
    {
        const unsigned long a = indices[i];
        const unsigned long b = indices[i + 1];
        const unsigned long c = indices[i + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
        {
            LOG_ERROR("Invalid indices: %i %i %i", static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
            continue;
        }
        // Only the positive (front) side counts; hit.second is the distance along the ray.
        const Ogre::RayTestResult hit = Ogre::Math::intersects(ray, vertices[a], vertices[b], vertices[c], true, false);
        if (hit.first && (nearest < 0.0f || hit.second < nearest))
            nearest = hit.second;
    }
    return nearest;
}

int ObjectPicker::pick(Ogre::Camera* camera, const Region& region, const WorldObject& player, float x, float y,
                       int picked)
{
    World* world = World::getWorld();
    if (camera == nullptr || world == nullptr)
        return picked;
    Ogre::SceneManager* manager = camera->getSceneManager();
    const Ogre::Ray ray = camera->getCameraToViewportRay(x, y);
    Ogre::RaySceneQuery* query = nullptr;
    try
    {
        // The all-ones mask is narrowed by setQueryMask below, and sorting by distance with a
        // limit of 0 returns every result.
        query = manager->createRayQuery(ray, 0xFFFFFFFF);
        query->setQueryTypeMask(Ogre::SceneManager::ENTITY_TYPE_MASK);
        query->setSortByDistance(true, 0);
        query->setQueryMask(QUERY_MASK);
        float best = MAX_DISTANCE;
        for (const Ogre::RaySceneQueryResultEntry& result : query->execute())
        {
            Ogre::MovableObject* movable = result.movable;
            if (movable == nullptr || !movable->isVisible())
                continue;
            const int* id = Ogre::any_cast<int>(&movable->getUserObjectBindings().getUserAny());
            if (id == nullptr)
            {
                LOG_WARNING("Object %s has no ID", movable->getName().c_str());
                continue;
            }
            const GameObject* object = region.getGameObject(*id);
            if (object == nullptr || object->getState() != GameObject::STATE_ACTIVE)
                continue;

            float distance = result.distance;
            // Dropped items get the triangle test; dropItem keeps that kind for the miss case
            // below, after exact is recomputed for world objects.
            bool exact = object->getBaseType() == GameObject::DROPITEM;
            const bool dropItem = exact;
            if (object->getBaseType() == GameObject::WORLDOBJECT)
            {
                const auto* worldObject = static_cast<const WorldObject*>(object);
                if ((worldObject->getInteractionFlags() & WorldObject::USABLE) == 0)
                    continue;
                // Allied objects score ten times their distance: without triangle tests, an ally
                // at 5 scores 50, so a hostile at 20 wins.
                if (world->getRelation(player.getFraction(), worldObject->getFraction()) == Fraction::ALLIED)
                    distance *= PREFERENCE;
                exact = (worldObject->getInteractionFlags() & WorldObject::EXACT_PICKING) != 0;
            }
            const auto* entity = dynamic_cast<const Ogre::Entity*>(movable);
            if (exact && entity != nullptr)
            {
                // A triangle hit divides the nearer of the two distances by ten, so a box distance
                // of 30 with a hit at 32 scores 3. On a miss, world objects are dropped and
                // dropped items keep their query score.
                const float hit = hitTriangles(ray, *entity);
                if (hit >= 0.0f)
                    distance = std::min(distance, hit) / PREFERENCE;
                else if (!dropItem)
                    continue;
            }
            // The strict comparison keeps the earlier result on a tie, and a score of MAX_DISTANCE
            // or more never wins.
            if (best > distance)
            {
                best = distance;
                picked = *id;
            }
        }
    }
    catch (const Ogre::Exception& e)
    {
        LOG_ERROR("Error message: %s", e.getFullDescription().c_str());
    }
    // The query is destroyed after the try, so also after an OGRE exception; picked keeps any id
    // chosen before the throw.
    if (query != nullptr)
        manager->destroyQuery(query);
    return picked;
}
