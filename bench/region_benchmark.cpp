/*
 * Times three Region operations on a region of 64 x 64 cells: a search in a circle, finding a free
 * place in a crowd, and moving 500 objects one step. makeObject builds bare circular WorldObjects
 * on the normal layer, and fillRegion scatters them with a fixed seed so every run sees the same
 * layout.
 */
#include "benchrandom.h"
#include "random.h"
#include "region.h"
#include "worldobject.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
WorldObject* makeObject(int id, const char* type, float radius)
{
    WorldObject* object = new WorldObject(id);
    object->setType(type);
    object->setLayer(GameObject::LAYER_NORMAL);
    object->getShape()->m_type = Shape::CIRCLE;
    object->getShape()->m_radius = radius;
    return object;
}

/// 256 x 256 units with 2000 objects: three monsters for every fixed object.
void fillRegion(Region& region, int count)
{
    Random::srand(17);
    for (int id = 1; id <= count; ++id)
    {
        // Every fourth id is fixed: for 2000 objects, ids 4, 8, ..., 2000 make 500 fixed objects
        // and 1500 monsters.
        bool fixed = id % 4 == 0;
        WorldObject* object = makeObject(id, fixed ? "FIXED_OBJECT" : "MONSTER", fixed ? 1.0f : 0.5f);
        region.insertObject(object, bench::randomIn(256.0f), bench::randomIn(256.0f));
    }
}

void BM_SearchCircleRadius8(benchmark::State& state)
{
    Region region(64, 64, 1, "bench");
    fillRegion(region, 2000);
    Shape circle;
    circle.m_type = Shape::CIRCLE;
    circle.m_radius = 8.0f;
    WorldObjectList found;
    size_t total = 0;
    int i = 0;
    for (auto _ : state)
    {
        // Strides of 37 and 91 modulo 224 keep each centre between 16 and 239, so the radius-8
        // circle stays inside the 256 units; i = 3 gives (127, 65).
        circle.m_center = Vector(16.0f + (i * 37) % 224, 16.0f + (i * 91) % 224);
        ++i;
        // Cleared first so found.size() counts only this search.
        found.clear();
        region.getObjectsInShape(&circle, &found, GameObject::LAYER_NORMAL, WorldObject::GROUP_ALL);
        total += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    // The average number found per search; i ends equal to the number of iterations.
    state.counters["found"] = benchmark::Counter(static_cast<double>(total) / i);
}
BENCHMARK(BM_SearchCircleRadius8);

void BM_FreePlaceInACrowd(benchmark::State& state)
{
    Region region(64, 64, 1, "bench");
    // 200 monsters packed within a radius of 6 around (128, 128), a fixed wall beside them.
    Random::srand(23);
    int id = 1;
    for (; id <= 200; ++id)
    {
        // Shifting by -6 centres the 12-unit spread on (128, 128).
        Vector offset(bench::randomIn(12.0f) - 6.0f, bench::randomIn(12.0f) - 6.0f);
        region.insertObject(makeObject(id, "MONSTER", 0.5f), 128.0f + offset.m_x, 128.0f + offset.m_y);
    }
    for (int k = 0; k < 10; ++k, ++id)
        region.insertObject(makeObject(id, "FIXED_OBJECT", 1.0f), 120.0f + 2.0f * k, 121.0f);
    Shape probe;
    probe.m_type = Shape::CIRCLE;
    probe.m_radius = 0.5f;
    for (auto _ : state)
    {
        // Reset each iteration, since getFreePlace receives it and may change it, so every search
        // starts at the crowd's centre.
        Vector position(128.0f, 128.0f);
        benchmark::DoNotOptimize(region.getFreePlace(probe, GameObject::LAYER_NORMAL, position));
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_FreePlaceInACrowd);

void BM_Move500ObjectsOneStep(benchmark::State& state)
{
    Region region(64, 64, 1, "bench");
    fillRegion(region, 2000);
    std::vector<WorldObject*> movers;
    for (const auto& entry : region.getObjects())
    {
        // The first 500 monsters in the order of the region's object map.
        if (entry.second->getType() == "MONSTER" && movers.size() < 500)
            movers.push_back(entry.second);
    }
    // Walking in a square of 40 steps of 0.2 units per side: every object crosses cells.
    int step = 0;
    for (auto _ : state)
    {
        Vector delta;
        // step / 40 mod 4 picks the side: steps 0 to 39 go +x, 40 to 79 +y, 80 to 119 -x, 120 to
        // 159 -y, 8 units each, so after 160 steps every mover is back near its start.
        switch ((step / 40) % 4)
        {
            case 0:
                delta = Vector(0.2f, 0.0f);
                break;
            case 1:
                delta = Vector(0.0f, 0.2f);
                break;
            case 2:
                delta = Vector(-0.2f, 0.0f);
                break;
            default:
                delta = Vector(0.0f, -0.2f);
                break;
        }
        ++step;
        for (WorldObject* object : movers)
        {
            Vector p = object->getPosition() + delta;
            region.moveObject(object, p.m_x, p.m_y);
        }
    }
}
BENCHMARK(BM_Move500ObjectsOneStep);
} // namespace
