// Graphic objects of the game's goblin (a skinned figure with a club on its hand bone,
// animations inherited from its parent) made and animated in bulk. Needs a display:
// xvfb-run -a build/bench/gui/graphics_benchmarks
#include "graphicmanager.h"
#include "graphicobject.h"
#include "ogrestage.h"
#include "renderinforegistry.h"

#include <benchmark/benchmark.h>

#include <OgreRoot.h>
#include <OgreSceneNode.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<GraphicObject*> createGoblins(int count)
{
    std::vector<GraphicObject*> goblins;
    for (int i = 0; i < count; ++i)
    {
        GraphicObject* goblin = GraphicManager::createGraphicObject("goblin", "goblin", i + 1);
        // A grid in front of the camera, small enough to stay in view.
        goblin->getTopNode()->setPosition((i % 25 - 12) * 0.12f, 0.0f, -(i / 25) * 0.3f);
        goblin->getTopNode()->setScale(0.3f, 0.3f, 0.3f);
        goblins.push_back(goblin);
    }
    return goblins;
}

void destroy(std::vector<GraphicObject*>& objects)
{
    for (GraphicObject* object : objects)
        GraphicManager::destroyGraphicObject(object);
    objects.clear();
}

// One frame of the scene's work: every object gets its action and fraction, then updates.
void animate(std::vector<GraphicObject*>& goblins, int frame)
{
    for (size_t i = 0; i < goblins.size(); ++i)
    {
        float fraction = static_cast<float>((frame * 16 + i * 37) % 1000) / 1000.0f;
        goblins[i]->updateAction(i % 3 == 0 ? "attack" : "walk", fraction);
        goblins[i]->update(16.0f);
    }
}

void BM_CreateAndDestroyGoblins(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<GraphicObject*> goblins = createGoblins(static_cast<int>(state.range(0)));
        destroy(goblins);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateAndDestroyGoblins)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_UpdateGoblinsPerFrame(benchmark::State& state)
{
    std::vector<GraphicObject*> goblins = createGoblins(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state)
        animate(goblins, frame++);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    destroy(goblins);
}
BENCHMARK(BM_UpdateGoblinsPerFrame)->Arg(500)->Unit(benchmark::kMillisecond);

// The same with OGRE drawing each frame (software GL under Xvfb: skinning and rasterising).
void BM_UpdateAndRenderGoblinsPerFrame(benchmark::State& state)
{
    std::vector<GraphicObject*> goblins = createGoblins(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state)
    {
        animate(goblins, frame++);
        ogrestage::root()->renderOneFrame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    destroy(goblins);
}
BENCHMARK(BM_UpdateAndRenderGoblinsPerFrame)->Arg(500)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!ogrestage::start(VELMORA_BENCH_OUTPUT) ||
        !RenderInfoRegistry::loadRenderInfoData(std::string(VELMORA_SHARE_DIR) + "/data/renderinfo/creatures.xml"))
    {
        std::fprintf(stderr, "cannot start OGRE or load the render infos (is there a display?)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // What the drawn frames showed.
    std::vector<GraphicObject*> goblins = createGoblins(500);
    animate(goblins, 10);
    std::printf("picture: %s\n", ogrestage::screenshot("goblins").c_str());
    destroy(goblins);
    GraphicManager::destroyAllGraphicObjects();
    RenderInfoRegistry::clearRenderInfos();
    ogrestage::stop();
    return 0;
}
