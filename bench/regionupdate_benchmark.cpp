/*
 * Builds a World with one region of monsters, flying projectiles and gold on the ground, then
 * times one region->update(20.0f) per iteration. The net events each frame produces are cleared so
 * they do not pile up across iterations. ObjectFactory::reset at the end removes the projectile
 * type registered here.
 */
#include "benchrandom.h"
#include "dropitem.h"
#include "eventsystem.h"
#include "itemfactory.h"
#include "objectfactory.h"
#include "projectile.h"
#include "random.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
/// One frame of 20 ms of a 256 x 256 region with 500 idle monsters, 200
/// arrows in flight among them (all of one side, so none hits) and 100 items
/// on the ground.
void BM_RegionUpdate(benchmark::State& state)
{
    EventSystem::init();
    World::createWorld(true, 0, true, 1);
    Region* region = new Region(64, 64, 1, "bench");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(region));
    Random::srand(31);

    for (int i = 0; i < 500; ++i)
    {
        WorldObject* monster = new WorldObject(0);
        monster->setType("MONSTER");
        monster->setLayer(GameObject::LAYER_NORMAL);
        monster->getShape()->m_type = Shape::CIRCLE;
        monster->getShape()->m_radius = 0.5f;
        // Fraction 0 matches the damage's attacker fraction below, so the arrows count as the
        // monsters' own side.
        monster->setFraction(0);
        region->insertObject(monster, 8.0f + bench::randomIn(240.0f), 8.0f + bench::randomIn(240.0f));
    }

    ProjectileData arrow;
    arrow.m_subtype = "bench_arrow";
    arrow.m_implementation = "fly";
    // A lifetime of 1e9 keeps the arrows alive for the whole run.
    arrow.m_lifetime = 1.0e9f;
    arrow.m_radius = 0.1f;
    arrow.m_effects = {"dmg_at_target"};
    // The factory gets its own copy; arrow itself stays a local.
    ObjectFactory::registerProjectile(arrow.m_subtype, new ProjectileData(arrow));
    Damage damage;
    damage.m_attackerFraction = 0;
    std::vector<Projectile*> arrows;
    std::vector<Vector> starts;
    for (int i = 0; i < 200; ++i)
    {
        Projectile* projectile = ObjectFactory::createProjectile("bench_arrow");
        projectile->setDamage(&damage);
        // Components up to 0.01 per millisecond move an arrow at most 200 units per axis in 1000
        // frames of 20 ms.
        Vector speed(bench::randomIn(0.02f) - 0.01f, bench::randomIn(0.02f) - 0.01f);
        projectile->setSpeed(speed);
        Vector start(28.0f + bench::randomIn(200.0f), 28.0f + bench::randomIn(200.0f));
        region->insertProjectile(projectile, start.m_x, start.m_y);
        arrows.push_back(projectile);
        starts.push_back(start);
    }

    for (int i = 0; i < 100; ++i)
        region->dropItem(ItemFactory::createGold(10), 8.0f + bench::randomIn(240.0f), 8.0f + bench::randomIn(240.0f));

    int frame = 0;
    for (auto _ : state)
    {
        region->update(20.0f);
        region->getNetEvents().clear();
        // Every 1000 frames (20 s of flight) the arrows start again where they began.
        if (++frame % 1000 == 0)
        {
            for (size_t i = 0; i < arrows.size(); ++i)
                arrows[i]->setPosition(starts[i].m_x, starts[i].m_y);
        }
    }
    // Read after the loop: how many projectiles and drops are still in the region.
    state.counters["projectiles"] = static_cast<double>(region->getProjectiles().size());
    state.counters["dropitems"] = static_cast<double>(region->getDropItems().size());

    // Teardown mirrors setup: the World with its region, then the factory's registrations, then
    // the event system.
    World::deleteWorld();
    ObjectFactory::reset();
    EventSystem::cleanup();
}
BENCHMARK(BM_RegionUpdate)->Unit(benchmark::kMicrosecond);
} // namespace
