#ifndef VELMORA_MAPTESTUTIL_H
#define VELMORA_MAPTESTUTIL_H

// The map generation tests' World with a few object groups registered.

#include "basemaptestutil.h"
#include "eventsystem.h"
#include "fixedobject.h"
#include "objectfactory.h"
#include "regiondata.h"
#include "world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace maptest
{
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
