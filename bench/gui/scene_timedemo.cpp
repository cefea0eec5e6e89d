// Timedemo at 1024 x 768: 200 goblins and 8 heroes walk to random goals through a region of 96 x 96
// units with 60 trees while the scene follows the first hero, one 20 ms frame per
// iteration. The counters split the frame into game logic (goals and the region's
// update, which moves the creatures), scene update and rendering. Needs a display: xvfb-run -a
// build/bench/gui/scene_timedemo
#include "action.h"
#include "creature.h"
#include "eventsystem.h"
#include "ogrestage.h"
#include "random.h"
#include "region.h"
#include "scene.h"
#include "scenestage.h"
#include "trigger.h"
#include "world.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <OgreRoot.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const short REGION_CELLS = 24;
const float REGION_SIZE = REGION_CELLS * 4.0f;
const float FRAME_MS = 20.0f;

float randomPlace()
{
    return 4 + Random::randomFloat() * (REGION_SIZE - 8);
}

void addAbility(const char* xml)
{
    TiXmlDocument doc;
    doc.Parse(xml);
    Action::loadAbility(doc.RootElement());
}

/// A creature that can walk, at a free place of the region; a player is the World's.
Creature* createWalker(Region* region, const std::string& type, const std::string& subtype)
{
    Creature* walker = type == "PLAYER" ? static_cast<Creature*>(createScenePlayer(subtype))
                                        : static_cast<Creature*>(new SceneCreature(type, subtype));
    walker->setFraction(1);
    BaseAttributes& attr = walker->getBaseAttr();
    attr.m_walkSpeed = 2000;
    attr.m_abilities["noaction"] = CreatureAbility();
    attr.m_abilities["walk"] = CreatureAbility();
    walker->recalcAttributes();
    Vector position(randomPlace(), randomPlace());
    region->getFreePlace(*walker->getShape(), GameObject::LAYER_NORMAL, position);
    region->insertObject(walker, position.m_x, position.m_y);
    return walker;
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_Timedemo(benchmark::State& state)
{
    EventSystem::init();
    Random::srand(26);
    Region* region = createSceneWorld(1, REGION_CELLS);
    addAbility("<Ability type=\"noaction\" time=\"200\"/>");
    addAbility("<Ability type=\"walk\" base_ability=\"walk\" time=\"1\"/>");
    for (int i = 0; i < 60; ++i)
        region->insertObject(createSceneObject("FIXED_OBJECT", "tree", GameObject::STATE_STATIC), randomPlace(),
                             randomPlace(), Random::randomFloat() * 6.28f);
    TestSceneSource source;
    std::vector<Creature*> walkers;
    for (int i = 0; i < 208; ++i)
        walkers.push_back(i < 8 ? createWalker(region, "PLAYER", "hero") : createWalker(region, "MONSTER", "goblin"));
    World::getWorld()->setLocalPlayer(World::getWorld()->getPlayer(walkers.front()->getId()));
    // The game logic of a frame: a walker that arrived gets a new goal, the region
    // moves everyone, and what the frame sent or raised is dropped.
    auto logic = [&]()
    {
        for (Creature* walker : walkers)
        {
            if (walker->getCommand().m_type != "noaction" || walker->getNextCommand().m_type != "noaction")
                continue;
            Command& next = walker->getNextCommand();
            next.m_type = "walk";
            next.m_goalX = randomPlace();
            next.m_goalY = randomPlace();
        }
        region->update(FRAME_MS);
        region->getNetEvents().clear();
        region->getTriggers().clear();
    };

    {
        Scene scene(&source, ogrestage::window());
        Ogre::Root* root = ogrestage::root();
        auto frame = [&](double* times)
        {
            auto t0 = std::chrono::steady_clock::now();
            logic();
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
    Action::clearAbilityData();
    EventSystem::cleanup();
}
BENCHMARK(BM_Timedemo)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The size of the game's default window.
    if (!startSceneStage(VELMORA_BENCH_OUTPUT, 1024, 768))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    stopSceneStage();
    return 0;
}
