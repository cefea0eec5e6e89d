/*
 * Registers the sample's fixed objects and object groups with the ObjectFactory and fills a
 * RegionData that refers to them by name. registerContent must run before a region is generated
 * from fillData's data, because the data names the groups "camp", "rocks" and "tree". The
 * environments "meadow" and "hills" in fillData are the same names every border template maps to
 * "wall".
 */
#ifndef VELMORA_MAPSAMPLE_H
#define VELMORA_MAPSAMPLE_H

// The sample region that mapgen prints and the generation benchmark builds:
// a named camp, a waypoint, random rocks and trees, two spawn groups and
// wall groups of one rock each.

#include "fixedobject.h"
#include "objectfactory.h"
#include "regiondata.h"

#include <map>
#include <string>

namespace mapsample
{
inline Shape circle(float radius)
{
    Shape shape;
    shape.m_type = Shape::CIRCLE;
    shape.m_radius = radius;
    return shape;
}

inline Shape rect(float ex, float ey)
{
    Shape shape;
    shape.m_type = Shape::RECT;
    shape.m_extent = Vector(ex, ey);
    return shape;
}

inline void registerGroup(const std::string& name, const Shape& shape, const char* subtype,
                          const std::map<std::string, Vector>& locations)
{
    ObjectGroup* group = new ObjectGroup;
    group->m_shape = shape;
    // A null subtype leaves the group with no object, so "waypoint_templ" only contributes its
    // "WaypointLoc" location.
    if (subtype != nullptr)
        group->addObject(GroupObject{subtype, "", Vector(0.0f, 0.0f), 0.0f, 1.0f, false, 0.0f});
    group->m_locations = locations;
    ObjectFactory::registerObjectGroup(name, group);
}

/// The fixed objects and object groups of the sample; undone by ObjectFactory::cleanup.
inline void registerContent()
{
    // Each of the three fixed objects gets the same circle of radius 0.5.
    for (const char* subtype : {"tent", "rock", "tree"})
    {
        FixedObjectData* data = new FixedObjectData;
        data->m_shape = circle(0.5f);
        ObjectFactory::registerFixedObject(subtype, data);
    }
    registerGroup("camp", rect(8.0f, 6.0f), "tent", {{"fire", Vector(3.0f, 0.0f)}});
    registerGroup("waypoint_templ", circle(4.0f), nullptr, {{"WaypointLoc", Vector(0.0f, 0.0f)}});
    registerGroup("rocks", rect(4.0f, 2.0f), "rock", {});
    registerGroup("tree", circle(2.0f), "tree", {});
    registerGroup("wall", circle(4.0f), "rock", {});
    registerGroup("arena", rect(16.0f, 16.0f), "rock",
                  {{"WaypointLoc", Vector(-8.0f, 0.0f)}, {"gate", Vector(0.0f, 14.0f)}});
    // All six border templates map both sample environments to the one-rock "wall" group, so
    // whichever border kind is chosen, it resolves to a single rock.
    for (const char* name : {"$border(side)", "$border(corner)", "$border(twoside)", "$border(twocorner)",
                             "$border(filled)", "$border(single_block)"})
    {
        ObjectGroupTemplate* border = new ObjectGroupTemplate;
        for (const char* environment : {"meadow", "hills"})
            border->addObject(environment, "wall");
        ObjectFactory::registerObjectGroupTemplate(name, border);
    }
}

/// A region of dim x dim cells; random groups and spawn points grow with its size.
inline void fillData(RegionData& data, short dim)
{
    data.m_id = 1;
    data.m_name = "sample";
    data.m_dimx = dim;
    data.m_dimy = dim;
    data.m_areaPercent = 0.4f;
    data.m_complexity = 0.5f;
    data.m_granularity = 16;
    // In mapgen's exit-letter order (w, e, n, s), indices 0 and 3 are west and south.
    data.m_exitDirections[0] = true;
    data.m_exitDirections[3] = true;
    data.m_waypoint = true;
    data.m_environments.push_back(std::make_pair(0.5f, std::string("meadow")));
    data.m_environments.push_back(std::make_pair(1.1f, std::string("hills")));
    data.addNamedObjectGroup("camp", "camp", 0.0f, 0);
    // The counts use integer division: for dim 64, rocks get 64/6 = 10 and trees get 64/2 = 32.
    data.addObjectGroup("rocks", 1, dim / 6, 0.8f, false);
    data.addObjectGroup("tree", 0, dim / 2, 0.9f, true);
    // For dim 64 this gives 6 goblins and 4 wolves; a dim below 16 gives no wolves.
    data.m_spawnGroups.push_back(std::make_pair(std::string("goblins"), dim / 10));
    data.m_spawnGroups.push_back(std::make_pair(std::string("wolves"), dim / 16));
    RegionExit exit;
    exit.m_shape = circle(3.0f);
    exit.m_exitname = "exit_west";
    exit.m_destinationRegion = "town";
    exit.m_destinationLocation = "entry_east";
    data.m_exits.push_back(exit);
}
} // namespace mapsample

#endif
