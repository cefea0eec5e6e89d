#ifndef VELMORA_MAPTESTUTIL_H
#define VELMORA_MAPTESTUTIL_H

// Pieces of the map generation tests: base maps written as text and a
// World with a few object groups registered.

#include "basemap.h"
#include "eventsystem.h"
#include "fixedobject.h"
#include "geometry.h"
#include "objectfactory.h"
#include "regiondata.h"
#include "world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace maptest
{
/// A base map from lines, one per j, as basemap::toText writes them ('.' free, '+' reserved, '#' border, else outside).
inline BaseMap fromText(const std::vector<std::string>& lines)
{
    BaseMap map(lines.empty() ? 0 : static_cast<int>(lines[0].size()), static_cast<int>(lines.size()));
    for (int j = 0; j < map.getYDim(); ++j)
    {
        for (int i = 0; i < map.getXDim() && i < static_cast<int>(lines[j].size()); ++i)
        {
            char c = lines[j][i];
            map(i, j) = c == '.'   ? basemap::FREE
                        : c == '+' ? basemap::RESERVED
                        : c == '#' ? basemap::BORDER
                                   : basemap::OUTSIDE;
        }
    }
    return map;
}

inline Shape circle(float radius)
{
    Shape shape;
    shape.m_type = Shape::CIRCLE;
    shape.m_radius = radius;
    return shape;
}

inline Shape rect(float ex, float ey, float angle = 0.0f)
{
    Shape shape;
    shape.m_type = Shape::RECT;
    shape.m_extent = Vector(ex, ey);
    shape.m_angle = angle;
    return shape;
}

/// A server World with the fixed object "rock" and the object groups "camp"
/// (a 12 x 8 rectangle with a rock and the locations "fire" and
/// "WaypointLoc"), "waypoint_templ" (radius 4, location "WaypointLoc") and
/// "stone" (radius 2, one rock).
class MapFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EventSystem::init();
        World::createWorld(true, 0, true, 1);
        FixedObjectData rock;
        rock.m_layer = GameObject::LAYER_NORMAL;
        rock.m_shape = circle(0.5f);
        ObjectFactory::registerFixedObject("rock", new FixedObjectData(rock));

        ObjectGroup camp;
        camp.m_shape = rect(6.0f, 4.0f);
        camp.addObject(GroupObject{"rock", "", Vector(1.0f, 0.0f), 0.0f, 1.0f, false, 0.0f});
        camp.m_locations["fire"] = Vector(2.0f, 0.0f);
        camp.m_locations["WaypointLoc"] = Vector(-2.0f, 0.0f);
        ObjectFactory::registerObjectGroup("camp", new ObjectGroup(camp));

        ObjectGroup waypoint;
        waypoint.m_shape = circle(4.0f);
        waypoint.m_locations["WaypointLoc"] = Vector(0.0f, 0.0f);
        ObjectFactory::registerObjectGroup("waypoint_templ", new ObjectGroup(waypoint));

        ObjectGroup stone;
        stone.m_shape = circle(2.0f);
        stone.addObject(GroupObject{"rock", "", Vector(0.0f, 0.0f), 0.0f, 1.0f, false, 0.0f});
        ObjectFactory::registerObjectGroup("stone", new ObjectGroup(stone));
    }

    void TearDown() override
    {
        ObjectFactory::reset();
        World::deleteWorld();
        EventSystem::cleanup();
    }

    /// A generated region of dim x dim cells with one environment.
    static std::unique_ptr<RegionData> regionData(short id, short dim)
    {
        std::unique_ptr<RegionData> data(new RegionData);
        data->m_id = id;
        data->m_name = "testregion";
        data->m_dimx = dim;
        data->m_dimy = dim;
        data->m_areaPercent = 0.5f;
        data->m_complexity = 0.5f;
        data->m_granularity = 8;
        data->m_environments.push_back(std::make_pair(2.0f, std::string("meadow")));
        return data;
    }
};
} // namespace maptest

#endif
