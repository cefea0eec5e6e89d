#ifndef VELMORA_BENCHMARKTAB_H
#define VELMORA_BENCHMARKTAB_H

#include "debugtab.h"

#include <CEGUI/Window.h>
#include <OgrePrerequisites.h>

#include <memory>
#include <string>

/// The debug panel's tab for performance measurements: it shows every message of
/// the benchmark log, and its start button writes a report on the machine and the
/// graphics configuration into that log, starts the game's benchmark script
/// (the Lua function startBenchmark) and hides the panel.
class BenchmarkTab : public CEGUI::Window, public DebugTab
{
public:
    using CEGUI::Window::update;
    static const CEGUI::String WidgetTypeName;

    BenchmarkTab(const CEGUI::String& type, const CEGUI::String& name);
    ~BenchmarkTab() override;

    /// The start button: the report, then startBenchmark(), then the panel hides.
    virtual bool startBenchmark(const CEGUI::EventArgs& args);
    /// A message of the benchmark log, shown as one line of the results box.
    void messageLogged(const std::string& message);
    void update(OIS::Keyboard* /*keyboard*/, OIS::Mouse* /*mouse*/) override {}

    /// The name of the benchmark log that start-up creates: this copy's of the program
    /// ("BenchLog-2.log" for the second copy in one user folder).
    static std::string logName();
    /// The render-system configuration that OGRE uses.
    static std::string configFile();
    /// The operating system, the processor, the render system's capabilities (when
    /// given) and the lines of the configuration file, one message each.
    static void writeSystemReport(Ogre::Log& log, const Ogre::RenderSystemCapabilities* capabilities,
                                  const std::string& configFile);

private:
    class Listener;

    /// Null when the tab could not be built.
    CEGUI::Window* m_results = nullptr;
    Ogre::Log* m_log = nullptr;
    std::unique_ptr<Listener> m_listener;
    std::string m_text;
};

#endif
