#include "fixedobject.h"
#include "mapgenerator.h"
#include "objectfactory.h"
#include "region.h"
#include "regiondata.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
Shape circle(float radius)
{
    Shape shape;
    shape.m_type = Shape::CIRCLE;
    shape.m_radius = radius;
    return shape;
}

/// Object groups of one rock each: a named camp, the waypoint group, rocks and trees; walls of one rock.
void registerContent()
{
    FixedObjectData rock;
    rock.m_shape = circle(0.5f);
    ObjectFactory::registerFixedObject("rock", rock);
    ObjectGroupTemplate group;
    group.m_objects.push_back(ObjectGroupTemplate::Entry{"rock", "", Vector(0.0f, 0.0f), 0.0f, 1.0f, false, 0.0f});
    group.m_shape = circle(6.0f);
    ObjectFactory::registerObjectGroup("camp", group);
    group.m_shape = circle(2.0f);
    ObjectFactory::registerObjectGroup("stone", group);
    ObjectFactory::registerObjectGroup("wall", group);
    group.m_locations["WaypointLoc"] = Vector(0.0f, 0.0f);
    group.m_shape = circle(4.0f);
    ObjectFactory::registerObjectGroup("waypoint_templ", group);
    for (const char* name : {"$border(side)", "$border(corner)", "$border(twoside)", "$border(twocorner)",
                             "$border(filled)", "$border(single_block)"})
        ObjectFactory::registerGroupTemplate(name, "meadow", "wall");
}

void fillData(RegionData& data, short dim)
{
    data.m_id = 3;
    data.m_name = "bench";
    data.m_dimx = dim;
    data.m_dimy = dim;
    data.m_areaPercent = 0.4f;
    data.m_complexity = 0.5f;
    data.m_granularity = 16;
    data.m_exitDirections[0] = true;
    data.m_exitDirections[1] = true;
    data.m_waypoint = true;
    data.m_environments.push_back(std::make_pair(2.0f, std::string("meadow")));
    data.addNamedObjectGroup("camp", "camp", 0.0f, 0);
    data.addObjectGroup("stone", 0, dim / 2, 0.8f, false);
    data.m_spawnGroups.push_back(std::make_pair(std::string("goblins"), dim / 8));
}

/// One region of dim x dim cells per iteration, with walls, groups and spawn points.
void BM_GenerateRegion(benchmark::State& state)
{
    World::createWorld(true, 0, true, 1);
    registerContent();
    RegionData data;
    fillData(data, static_cast<short>(state.range(0)));
    int seed = 0;
    size_t objects = 0;
    for (auto _ : state)
    {
        std::unique_ptr<Region> region(MapGenerator::createRegionFromSeed(data, ++seed));
        objects += region->getStaticObjects().size() + region->getObjects().size();
    }
    state.counters["objects"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kAvgIterations);
    ObjectFactory::cleanup();
    World::deleteWorld();
}
BENCHMARK(BM_GenerateRegion)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
} // namespace
