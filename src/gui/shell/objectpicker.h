#ifndef VELMORA_OBJECTPICKER_H
#define VELMORA_OBJECTPICKER_H

#include <OgrePrerequisites.h>

class Region;
class WorldObject;

/// Finds the object of the region under a point of the view: a ray query over the
/// entities of active world objects and dropped items (query flags 1 and 2, the object
/// id as each entity's user value), then, for objects that ask for it and for dropped
/// items, a test against the mesh's triangles. Allied creatures count ten times as far
/// away, so that a hostile one beside them wins; a triangle hit counts ten times as near.
class ObjectPicker
{
public:
    /// Query mask of the entities that can be picked.
    static constexpr unsigned int QUERY_MASK = 3;
    /// Results farther than this are never picked.
    static constexpr float MAX_DISTANCE = 100000.0f;

    /// The id of the object the camera's ray through the viewport point (fractions 0..1)
    /// picks for the player; picked when nothing is found (0 for none, or the object
    /// held as click target).
    static int pick(Ogre::Camera* camera, const Region& region, const WorldObject& player, float x, float y,
                    int picked);

    /// The nearest front-side hit of the ray with the entity's triangles, or a negative
    /// distance when none is hit.
    static float hitTriangles(const Ogre::Ray& ray, const Ogre::Entity& entity);
};

#endif
