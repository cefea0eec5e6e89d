#include "action.h"
#include "benchrandom.h"
#include "creature.h"
#include "eventsystem.h"
#include "random.h"
#include "region.h"
#include "trigger.h"
#include "world.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <vector>

namespace
{
constexpr float REGION_SIZE = 256.0f;

void addAbility(const char* xml)
{
    TiXmlDocument doc;
    doc.Parse(xml);
    Action::loadAbility(doc.RootElement());
}

/// A walk goal for a creature at the position: anywhere in the region, or
/// within 12 units (inside the reach of its potential field) when near is set.
Vector walkGoal(const Vector& from, bool near)
{
    if (!near)
        return Vector(8.0f + bench::randomIn(REGION_SIZE - 16), 8.0f + bench::randomIn(REGION_SIZE - 16));
    Vector goal(from.m_x + bench::randomIn(24.0f) - 12.0f, from.m_y + bench::randomIn(24.0f) - 12.0f);
    goal.m_x = std::min(REGION_SIZE - 8, std::max(8.0f, goal.m_x));
    goal.m_y = std::min(REGION_SIZE - 8, std::max(8.0f, goal.m_y));
    return goal;
}

/// One frame of 20 ms of a 64 x 64-cell region (256 x 256 units) with 500 monsters
/// walking to goals among 200 blocking objects; a creature that arrives gets a new goal.
/// The argument 1 keeps the goals near, inside the reach of a field; a far goal is steered to
/// along a field towards a point on the way.
void BM_CreatureWalk(benchmark::State& state)
{
    bool near = state.range(0) != 0;
    EventSystem::init();
    World::createWorld(true, 0, true, 1);
    Region* region = new Region(64, 64, 1, "bench");
    World::getWorld()->insertRegion(1, std::unique_ptr<Region>(region));
    addAbility("<Ability type=\"noaction\" time=\"200\"/>");
    addAbility("<Ability type=\"walk\" base_ability=\"walk\" time=\"1\"/>");
    Random::srand(17);

    for (int i = 0; i < 200; ++i)
    {
        WorldObject* rock = new WorldObject(0);
        rock->setType("FIXED_OBJECT");
        rock->setLayer(GameObject::LAYER_NORMAL);
        rock->getShape()->m_type = Shape::RECT;
        rock->getShape()->m_extent = Vector(0.5f + bench::randomIn(2.0f), 0.5f + bench::randomIn(2.0f));
        region->insertObject(rock, 8.0f + bench::randomIn(REGION_SIZE - 16), 8.0f + bench::randomIn(REGION_SIZE - 16));
    }

    std::vector<Creature*> creatures;
    for (int i = 0; i < 500; ++i)
    {
        Creature* monster = new Creature(0);
        monster->setType("MONSTER");
        monster->setSubtype("walker");
        monster->setLayer(GameObject::LAYER_NORMAL);
        monster->getShape()->m_type = Shape::CIRCLE;
        monster->getShape()->m_radius = 0.5f;
        monster->setFraction(1);
        BaseAttributes& attr = monster->getBaseAttr();
        attr.m_maxHealth = 100;
        attr.m_walkSpeed = 2000;
        attr.m_abilities["noaction"] = CreatureAbility();
        attr.m_abilities["walk"] = CreatureAbility();
        monster->recalcAttributes();
        monster->getDynAttr().m_health = 100;
        Vector position(8.0f + bench::randomIn(REGION_SIZE - 16), 8.0f + bench::randomIn(REGION_SIZE - 16));
        region->getFreePlace(*monster->getShape(), GameObject::LAYER_NORMAL, position);
        region->insertObject(monster, position.m_x, position.m_y);
        creatures.push_back(monster);
    }

    auto giveGoals = [&]()
    {
        for (Creature* creature : creatures)
        {
            if (creature->getCommand().m_type != "noaction" || creature->getNextCommand().m_type != "noaction")
                continue;
            Vector goal = walkGoal(creature->getPosition(), near);
            Command& next = creature->getNextCommand();
            next.m_type = "walk";
            next.m_goalX = goal.m_x;
            next.m_goalY = goal.m_y;
        }
    };
    auto clearFrame = [&]()
    {
        region->getNetEvents().clear();
        region->getTriggers().clear();
    };
    // Every walker has its field once before the measured frames.
    for (int i = 0; i < 60; ++i)
    {
        giveGoals();
        region->update(20.0f);
        clearFrame();
    }

    for (auto _ : state)
    {
        giveGoals();
        region->update(20.0f);
        clearFrame();
    }
    int walking = 0;
    for (Creature* creature : creatures)
        walking += creature->getAction().m_type == "walk" ? 1 : 0;
    state.counters["walking"] = walking;

    World::deleteWorld();
    Action::clearAbilityData();
    EventSystem::cleanup();
}
BENCHMARK(BM_CreatureWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
