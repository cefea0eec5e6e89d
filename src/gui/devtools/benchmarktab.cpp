/*
 * Builds the benchmark tab from its layout, finds this copy's benchmark log through OGRE's log
 * manager and listens to it, so every message logged there is appended to a text that the results
 * box shows. The start button writes a system report into that log, runs the game's
 * startBenchmark() script and toggles the debug panel. The listener is added only when the log is
 * found, and the destructor removes it under the same condition. A layout that fails leaves the
 * tab without a results box, but the listener still gathers the text.
 */
#include "benchmarktab.h"

#include "debugpanel.h"
#include "devtoolwindows.h"
#include "gamescript.h"
#include "instancelock.h"
#include "logger.h"
#include "platformhelper.h"
#include "widgetregistry.h"

#include <CEGUI/CEGUI.h>
#include <OgreException.h>
#include <OgreLog.h>
#include <OgreLogManager.h>
#include <OgrePlatformInformation.h>
#include <OgreRenderSystem.h>
#include <OgreRenderSystemCapabilities.h>
#include <OgreRoot.h>
#include <Poco/Environment.h>

#include <fstream>

namespace
{
// The leading newline puts an empty line before the dashes inside the same message.
const char* const SECTION_LINE = "\n---------------------";

// getLog raises OGRE's exception for an unknown name; it becomes null here so the constructor can
// report the missing log and go on without a listener.
Ogre::Log* findLog(const std::string& name)
{
    Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr();
    if (logs == nullptr)
        return nullptr;
    try
    {
        return logs->getLog(name);
    }
    catch (const Ogre::Exception&)
    {
        return nullptr;
    }
}
} // namespace

/// Passes the benchmark log's messages to the tab.
class BenchmarkTab::Listener : public Ogre::LogListener
{
public:
    explicit Listener(BenchmarkTab& tab) : m_tab(tab) {}
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel /*level*/, bool /*maskDebug*/,
                       const Ogre::String& /*logName*/, bool& /*skip*/) override
    {
        m_tab.messageLogged(message);
    }

private:
    BenchmarkTab& m_tab;
};

const CEGUI::String BenchmarkTab::WidgetTypeName = devtools::DebugWindowTypeName::BENCHMARK_TAB;

BenchmarkTab::BenchmarkTab(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name)
{
    setText("Benchmark");
    try
    {
        devtools::loadLayoutInto(this, "BenchmarkTab.layout");
        m_results = widgetregistry::get("BenchmarkTab/ResultsEditbox");
        widgetregistry::get("BenchmarkTab/StartButton")
            ->subscribeEvent(CEGUI::PushButton::EventClicked,
                             CEGUI::Event::Subscriber(&BenchmarkTab::startBenchmark, this));
    }
    catch (const CEGUI::Exception& e)
    {
        // Any step of the layout that fails leaves m_results null, so messageLogged only gathers
        // text.
        devtools::dropBrokenContents(this, e);
        m_results = nullptr;
    }
    m_log = findLog(logName());
    if (m_log == nullptr)
    {
        LOG_ERROR("no benchmark log %s", logName().c_str());
        return;
    }
    // The listener exists only when m_log is set, so the destructor's null check on m_log covers
    // the listener too.
    m_listener = std::make_unique<Listener>(*this);
    m_log->addListener(m_listener.get());
    // The listener is already attached, so these dashes also arrive in messageLogged and start the
    // shown text.
    m_log->logMessage("-------------------------");
}

BenchmarkTab::~BenchmarkTab()
{
    if (m_log != nullptr)
        m_log->removeListener(m_listener.get());
}

std::string BenchmarkTab::logName()
{
    // The user folder's name and this copy's file name, joined by "/"; unlike configFile, no base
    // directory is put in front.
    return PlatformHelper::getUserDirectoryName() + "/" + InstanceLock::ownFileName("BenchLog.log");
}

std::string BenchmarkTab::configFile()
{
    // The base directory is put directly before the user folder's name, with no separator added
    // here.
    return PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName() + "/ogre.cfg";
}

void BenchmarkTab::writeSystemReport(Ogre::Log& log, const Ogre::RenderSystemCapabilities* capabilities,
                                     const std::string& configFile)
{
    log.logMessage(Poco::Environment::osName() + " " + Poco::Environment::osVersion() + " " +
                   Poco::Environment::osArchitecture());
    log.logMessage(SECTION_LINE);
    Ogre::PlatformInformation::log(&log);
    if (capabilities != nullptr)
        capabilities->log(&log);
    log.logMessage(SECTION_LINE);
    log.logMessage("ogre.cfg");
    // A missing or unreadable file yields no lines; the "ogre.cfg" heading and the closing message
    // are written anyway.
    std::ifstream config(configFile);
    std::string line;
    while (std::getline(config, line))
        log.logMessage(line);
    log.logMessage("\n");
}

bool BenchmarkTab::startBenchmark(const CEGUI::EventArgs& /*args*/)
{
    // Without the log the report is skipped, but the script still starts and the panel still
    // toggles.
    if (m_log != nullptr)
    {
        Ogre::Root* root = Ogre::Root::getSingletonPtr();
        // Null when there is no root or render system yet; writeSystemReport then leaves the
        // capabilities out.
        Ogre::RenderSystem* system = root != nullptr ? root->getRenderSystem() : nullptr;
        writeSystemReport(*m_log, system != nullptr ? system->getCapabilities() : nullptr, configFile());
    }
    devtools::runInGame("startBenchmark()");
    if (DebugPanel* panel = DebugPanel::getSingletonPtr())
        panel->toggleVisibility();
    return true;
}

void BenchmarkTab::messageLogged(const std::string& message)
{
    // One message is one line, as in the log file.
    m_text += message;
    m_text += '\n';
    // The text keeps growing even without a results box, so a later box could be given the whole
    // log.
    if (m_results == nullptr)
        return;
    // The whole text is set again for each message, so the cost grows with the length of the log.
    m_results->setText(devtools::toGuiText(m_text));
    // Moving the caret past the last character scrolls a multi-line box to the newest line; other
    // window types only get the text.
    if (auto* box = dynamic_cast<CEGUI::MultiLineEditbox*>(m_results))
        box->setCaretIndex(box->getText().length());
}
