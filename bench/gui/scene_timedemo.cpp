// Timedemo at 1024 x 768: 200 goblins and 8 heroes walk to random goals through a region of 96 x 96
// units with 60 trees while the scene follows the first hero, one 20 ms frame per
// iteration. The counters split the frame into game logic (goals and the region's
// update, which moves the creatures), scene update and rendering. Beside it the start menu's
// frame: the night camp with a hero by the fire, drawn as the menu draws it. Both filter textures
// as the game does. Needs a display: xvfb-run -a build/bench/gui/scene_timedemo
#include "action.h"
#include "campscene.h"
#include "creature.h"
#include "eventsystem.h"
#include "graphicmanager.h"
#include "graphicobject.h"
#include "ogrestage.h"
#include "random.h"
#include "region.h"
#include "scene.h"
#include "scenestage.h"
#include "trigger.h"
#include "world.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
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

/// The game view's frames per second, once the timedemo ran.
double s_gameViewFps = 0.0;

/// One measured frame's rendering, advancing the scene's particles and animations by the time
/// given (the time taken when negative); a function of its own, so that a profiler can count
/// just these (valgrind --toggle-collect='*renderMeasuredFrame*').
__attribute__((noinline)) void renderMeasuredFrame(Ogre::Root* root, float seconds = -1.0f)
{
    if (seconds < 0.0f)
        root->renderOneFrame();
    else
        root->renderOneFrame(seconds);
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

/// The processor time of all the process's threads, the renderer's included.
double processSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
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
            if (times != nullptr)
                renderMeasuredFrame(root);
            else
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
        s_gameViewFps = frames / total;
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

/// The start menu's frame without its windows: the camp scene in a scene manager of its own, the
/// hero standing by the fire in its idle pose, the fire's particles moving. over_game_view is its
/// frames per second over the timedemo's (the game view's), which runs first.
void BM_MenuFrame(benchmark::State& state)
{
    Ogre::Root* root = ogrestage::root();
    Ogre::SceneManager* manager = root->createSceneManager("DefaultSceneManager", "menu");
    Ogre::Camera* camera = manager->createCamera("menu camera");
    camera->setNearClipDistance(0.1f);
    camera->setFarClipDistance(10000);
    camera->setNearClipDistance(0.1f);
    camera->setFarClipDistance(10000);
    Ogre::Viewport* viewport = ogrestage::window()->addViewport(camera);
    viewport->setBackgroundColour(Ogre::ColourValue::Black);
    camera->setAspectRatio(float(viewport->getActualWidth()) / float(viewport->getActualHeight()));
    const std::vector<std::string> missing =
        CampScene::build(manager, manager->getRootSceneNode()->createChildSceneNode(), camera);
    GraphicManager::setSceneManager(manager);
    GraphicObject* hero = GraphicManager::createGraphicObject("hero", "hero", 1);
    if (hero != nullptr)
    {
        CampScene::placeCharacter(hero->getTopNode());
        hero->updateAction("noaction", 0.0f);
        hero->update(0.0f);
    }
    // The particles move by a frame of the game each time, whatever the time taken.
    for (int i = 0; i < 10; ++i)
        root->renderOneFrame(FRAME_MS / 1000.0f);
    const auto start = std::chrono::steady_clock::now();
    const double processStart = processSeconds();
    for (auto _ : state)
        renderMeasuredFrame(root, FRAME_MS / 1000.0f);
    const double total = seconds(std::chrono::steady_clock::now() - start);
    const double frames = double(state.iterations());
    const double processMs = (processSeconds() - processStart) * 1000 / frames;
    state.counters["fps"] = frames / total;
    state.counters["processor_ms_per_frame"] = processMs;
    state.counters["missing"] = double(missing.size());
    if (s_gameViewFps > 0.0)
        state.counters["over_game_view"] = frames / total / s_gameViewFps;
    std::printf("menu frame: %.1f fps, %.2f ms per frame, %.2f ms of the processors; the game view %.1f fps\n",
                frames / total, total * 1000 / frames, processMs, s_gameViewFps);
    ogrestage::screenshot("menu");
    GraphicManager::destroyGraphicObject(hero);
    ogrestage::window()->removeAllViewports();
    root->destroySceneManager(manager);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The size of the game's default window.
    if (!startSceneStage(VELMORA_BENCH_OUTPUT, 1024, 768))
        return 1;
    // As the game filters its textures.
    Ogre::MaterialManager::getSingleton().setDefaultTextureFiltering(Ogre::TFO_ANISOTROPIC);
    benchmark::RunSpecifiedBenchmarks();
    stopSceneStage();
    return 0;
}
