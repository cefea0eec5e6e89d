// Timedemo: 200 goblins and 8 heroes walk through a region of 96 x 96 units with 60
// trees while the scene follows the first hero, one 20 ms frame per iteration. The
// counters split the frame into game logic (the region's update), scene update and
// rendering. Needs a display: xvfb-run -a build/bench/gui/scene_timedemo
#include "eventsystem.h"
#include "graphicmanager.h"
#include "ogrestage.h"
#include "random.h"
#include "region.h"
#include "scene.h"
#include "scenestage.h"
#include "world.h"

#include <benchmark/benchmark.h>

#include <OgreRoot.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
const short REGION_CELLS = 24;
const float REGION_SIZE = REGION_CELLS * 4.0f;
const float FRAME_MS = 20.0f;

/// Walks from goal to goal at 3 units per second, picking each goal at random.
class Walker : public SceneCreature
{
public:
    using SceneCreature::SceneCreature;

    bool update(float time) override
    {
        Vector position = getPosition();
        Vector way(m_goal.m_x - position.m_x, m_goal.m_y - position.m_y);
        const float length = std::sqrt(way.m_x * way.m_x + way.m_y * way.m_y);
        const float step = 3.0f * time / 1000.0f;
        if (length <= step)
        {
            m_goal =
                Vector(2 + Random::randomFloat() * (REGION_SIZE - 4), 2 + Random::randomFloat() * (REGION_SIZE - 4));
            return true;
        }
        setAngle(std::atan2(way.m_y, way.m_x));
        getRegion()->moveObject(this, position.m_x + way.m_x / length * step, position.m_y + way.m_y / length * step);
        Action& action = getAction();
        action.m_type = "walk";
        action.m_time = 1000.0f;
        action.m_elapsedTime = std::fmod(action.m_elapsedTime + time, action.m_time);
        return true;
    }

private:
    Vector m_goal;
};

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_Timedemo(benchmark::State& state)
{
    EventSystem::init();
    Random::srand(26);
    Region* region = createSceneWorld(1, REGION_CELLS);
    auto randomPlace = [] { return 2 + Random::randomFloat() * (REGION_SIZE - 4); };
    for (int i = 0; i < 60; ++i)
        region->insertObject(createSceneObject("FIXED_OBJECT", "tree", GameObject::STATE_STATIC), randomPlace(),
                             randomPlace(), Random::randomFloat() * 6.28f);
    TestSceneSource source;
    for (int i = 0; i < 208; ++i)
    {
        Walker* walker = i < 8 ? new Walker("PLAYER", "hero") : new Walker("MONSTER", "goblin");
        region->insertObject(walker, randomPlace(), randomPlace());
        if (i == 0)
            World::getWorld()->setLocalPlayer(walker);
    }

    {
        Scene scene(&source, ogrestage::window());
        Ogre::Root* root = ogrestage::root();
        auto frame = [&](double* times)
        {
            auto t0 = std::chrono::steady_clock::now();
            region->update(FRAME_MS);
            region->getNetEvents().clear();
            auto t1 = std::chrono::steady_clock::now();
            scene.update(FRAME_MS);
            auto t2 = std::chrono::steady_clock::now();
            root->renderOneFrame();
            auto t3 = std::chrono::steady_clock::now();
            if (times != nullptr)
            {
                times[0] += seconds(t1 - t0);
                times[1] += seconds(t2 - t1);
                times[2] += seconds(t3 - t2);
            }
        };
        // The first frame builds the region scene.
        for (int i = 0; i < 10; ++i)
            frame(nullptr);

        double times[3] = {0, 0, 0};
        for (auto _ : state)
            frame(times);
        const double frames = double(state.iterations());
        const double total = times[0] + times[1] + times[2];
        state.counters["logic_ms"] = times[0] * 1000 / frames;
        state.counters["scene_ms"] = times[1] * 1000 / frames;
        state.counters["render_ms"] = times[2] * 1000 / frames;
        state.counters["ms_per_frame"] = total * 1000 / frames;
        state.counters["fps"] = frames / total;
        std::printf("timedemo: %.1f fps, %.2f ms per frame (logic %.2f, scene %.2f, rendering %.2f); the game caps at "
                    "50 fps\n",
                    frames / total, total * 1000 / frames, times[0] * 1000 / frames, times[1] * 1000 / frames,
                    times[2] * 1000 / frames);
        ogrestage::screenshot("timedemo");
    }
    World::deleteWorld();
    EventSystem::cleanup();
}
BENCHMARK(BM_Timedemo)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!startSceneStage(VELMORA_BENCH_OUTPUT))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    stopSceneStage();
    return 0;
}
