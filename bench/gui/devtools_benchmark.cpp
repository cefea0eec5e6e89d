// The developer tools' cost per frame: the debug panel's update with every tab while the
// panel is closed (the target: under 0.05 ms per frame), and whole frames with the panel
// closed and with the debug camera shown.
// Needs a display: xvfb-run -a build/bench/gui/devtools_benchmarks
#include "benchmarktab.h"
#include "debugpanel.h"
#include "devtoolwindows.h"
#include "ogrestage.h"
#include "stubinput.h"
#include "widgetregistry.h"

#include <benchmark/benchmark.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <OgreLogManager.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>

#include <cstdio>
#include <string>

namespace
{
DebugPanel* s_panel = nullptr;
StubKeyboard s_keyboard;
StubMouse s_mouse;

/// CEGUI on the stage's window with the game's look and layouts, and the panel built hidden.
void startGui()
{
    auto& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string gui = std::string(VELMORA_SHARE_DIR) + "/resources/gui/";
    for (const char* dir : {"schemes", "imagesets", "fonts", "looknfeel", "layouts"})
        groups.addResourceLocation(gui + dir, "FileSystem", "GUI");
    groups.initialiseResourceGroup("GUI");
    CEGUI::OgreRenderer::bootstrapSystem(*ogrestage::window());
    CEGUI::Scheme::setDefaultResourceGroup("GUI");
    CEGUI::ImageManager::setImagesetDefaultResourceGroup("GUI");
    CEGUI::Font::setDefaultResourceGroup("GUI");
    CEGUI::WidgetLookManager::setDefaultResourceGroup("GUI");
    CEGUI::WindowManager::setDefaultResourceGroup("GUI");
    CEGUI::SchemeManager::getSingleton().createFromFile("TaharezLook.scheme");
    CEGUI::FontManager::getSingleton().createFromFile("DejaVuSans-10.font");
    CEGUI::System::getSingleton().getDefaultGUIContext().setDefaultFont("DejaVuSans-10");
    Ogre::LogManager::getSingleton().createLog(BenchmarkTab::logName(), false, false, true);

    devtools::registerWindowTypes();
    CEGUI::Window* sheet = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GameScreen");
    widgetregistry::add(sheet);
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(sheet);
    s_panel = new DebugPanel();
    s_panel->init(false);
}

void stopGui()
{
    delete s_panel;
    widgetregistry::clear();
    CEGUI::OgreRenderer::destroySystem();
}

void BM_DebugPanelClosed(benchmark::State& state)
{
    for (auto _ : state)
        s_panel->update(&s_keyboard, &s_mouse);
}
BENCHMARK(BM_DebugPanelClosed)->Unit(benchmark::kMicrosecond);

// Whole frames (the tools, then OGRE draws the window), with the panel closed and with it
// shown at the debug camera's picture, a 512 x 512 render of the scene each frame.
void BM_FrameWithPanelClosed(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_panel->update(&s_keyboard, &s_mouse);
        ogrestage::root()->renderOneFrame();
    }
}
BENCHMARK(BM_FrameWithPanelClosed)->Unit(benchmark::kMillisecond);

void BM_FrameWithDebugCameraShown(benchmark::State& state)
{
    s_panel->setClock([] { return 1000000UL; });
    s_panel->toggleVisibility();
    static_cast<CEGUI::TabControl*>(widgetregistry::get("DebugPanelTabControl"))->setSelectedTab("DebugCamera");
    static_cast<CEGUI::TabControl*>(widgetregistry::get("DebugCameraTabTabs"))
        ->setSelectedTab("DebugCameraTab_DebugCamViewTab");
    for (auto _ : state)
    {
        s_panel->update(&s_keyboard, &s_mouse);
        ogrestage::root()->renderOneFrame();
    }
    s_panel->setClock([] { return 2000000UL; });
    s_panel->toggleVisibility();
    s_panel->setClock(nullptr);
}
BENCHMARK(BM_FrameWithDebugCameraShown)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!ogrestage::start(VELMORA_BENCH_OUTPUT))
    {
        std::fprintf(stderr, "cannot start OGRE (is there a display?)\n");
        return 1;
    }
    startGui();
    benchmark::RunSpecifiedBenchmarks();
    stopGui();
    ogrestage::stop();
    return 0;
}
