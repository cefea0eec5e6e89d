#include "benchmarktab.h"

#include "debugpanel.h"
#include "devtoolstest.h"
#include "eventsystem.h"
#include "world.h"

#include <OgreLog.h>
#include <OgreLogManager.h>

#include <vector>

using namespace devtoolstest;

namespace
{
const std::string SECTION_LINE = "\n---------------------";

/// Keeps the messages of an OGRE log, and the lines of the game's log, in the order they come.
class Messages : public Ogre::LogListener
{
public:
    Messages() { LogDispatcher::getInstance().addLog("capture", new StreamLog(m_gameLog, LOGLEVEL_ERROR)); }
    ~Messages() override { LogDispatcher::getInstance().addLog("capture", nullptr); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel /*level*/, bool /*maskDebug*/,
                       const Ogre::String& /*logName*/, bool& /*skip*/) override
    {
        takeGameLog();
        m_all.push_back(message);
    }
    /// The messages received, in order; a line of the game's log stands as "game: <line>".
    const std::vector<std::string>& all()
    {
        takeGameLog();
        return m_all;
    }
    /// The index of the first message that is the text, or only begins with it.
    size_t find(const std::string& text, bool whole = true)
    {
        const std::vector<std::string>& messages = all();
        for (size_t i = 0; i < messages.size(); ++i)
            if (whole ? messages[i] == text : messages[i].compare(0, text.size(), text) == 0)
                return i;
        return std::string::npos;
    }

private:
    void takeGameLog()
    {
        std::istringstream lines(m_gameLog.str());
        std::string line;
        while (std::getline(lines, line))
            if (line.find(" > ") != std::string::npos)
                m_all.push_back("game: " + line.substr(line.find(" > ") + 3));
        m_gameLog.str("");
    }

    std::ostringstream m_gameLog;
    std::vector<std::string> m_all;
};
} // namespace

TEST(BenchmarkReport, TheSystemThenTheConfigurationLineByLine)
{
    TempFolder folder;
    ASSERT_TRUE(folder.made());
    writeBytes(folder / "ogre.cfg", "Render System=OpenGL Rendering Subsystem\n[OpenGL Rendering Subsystem]\nFSAA=0\n");
    Ogre::Log log("stub", false, true);
    Messages messages;
    log.addListener(&messages);
    BenchmarkTab::writeSystemReport(log, nullptr, folder / "ogre.cfg");
    const std::vector<std::string>& all = messages.all();
    ASSERT_GE(all.size(), 8u);
    EXPECT_NE(all[0].find("Linux"), std::string::npos) << all[0];
    EXPECT_EQ(all[1], SECTION_LINE);
    const std::vector<std::string> end = {
        SECTION_LINE, "ogre.cfg", "Render System=OpenGL Rendering Subsystem", "[OpenGL Rendering Subsystem]",
        "FSAA=0",     "\n"};
    EXPECT_EQ(std::vector<std::string>(all.end() - 6, all.end()), end);
    // The processor's report lies between the two lines.
    EXPECT_GT(all.size(), 8u);

    // Without the file only its lines are missing.
    log.removeListener(&messages);
    Messages without;
    log.addListener(&without);
    BenchmarkTab::writeSystemReport(log, nullptr, folder / "missing.cfg");
    EXPECT_EQ(std::vector<std::string>(without.all().end() - 2, without.all().end()),
              (std::vector<std::string>{"ogre.cfg", "\n"}));
    log.removeListener(&without);
}

namespace
{
/// The panel with its tabs on the game sheet, the benchmark log, a World with a
/// Lua state whose startBenchmark fails on purpose, so that its run shows in the log.
class BenchmarkTabTest : public DevToolsTest
{
protected:
    void SetUp() override
    {
        DevToolsTest::SetUp();
        m_logs = new Ogre::LogManager();
        m_log = m_logs->createLog(BenchmarkTab::logName(), false, false, true);
        m_log->addListener(&m_messages);
        EventSystem::init();
        World::createWorld(true, 0, true, 1);
        EventSystem::doString("function startBenchmark() error('the benchmark runs') end");
        m_panel = std::make_unique<DebugPanel>();
        m_panel->setClock([] { return 1000UL; });
        m_panel->init(true);
    }

    void TearDown() override
    {
        m_panel.reset();
        DevToolsTest::TearDown();
        World::deleteWorld();
        EventSystem::cleanup();
        m_log->removeListener(&m_messages);
        delete m_logs;
    }

    static std::string results() { return text("BenchmarkTab/ResultsEditbox"); }

    Ogre::LogManager* m_logs = nullptr;
    Ogre::Log* m_log = nullptr;
    Messages m_messages;
    std::unique_ptr<DebugPanel> m_panel;
};
} // namespace

TEST_F(BenchmarkTabTest, StartWritesTheReportRunsTheScriptAndHidesThePanel)
{
    ASSERT_TRUE(m_panel->hasTab("BenchmarkTab"));
    EXPECT_EQ(text("BenchmarkTab"), "Benchmark");
    // Built, the tab writes its line; the results box shows the log line by line.
    EXPECT_EQ(m_messages.find("-------------------------"), 0u);
    EXPECT_EQ(results(), "-------------------------\n");

    click("BenchmarkTab/StartButton");
    const size_t system = m_messages.find("Linux ", false);
    const size_t config = m_messages.find("ogre.cfg");
    const size_t end = m_messages.find("\n");
    ASSERT_NE(system, std::string::npos);
    EXPECT_EQ(m_messages.find(SECTION_LINE), system + 1);
    EXPECT_LT(system, config);
    EXPECT_LT(config, end);
    EXPECT_EQ(m_messages.find("game: lua error", false), end + 1) << ::testing::PrintToString(m_messages.all());
    EXPECT_NE(m_messages.all()[end + 1].find("the benchmark runs"), std::string::npos);
    EXPECT_FALSE(m_panel->isVisible());

    // Whatever the benchmark writes later shows as it comes.
    m_log->logMessage("avarage FPS:     60");
    const std::string shown = results();
    EXPECT_EQ(shown.substr(shown.size() - 21), "\navarage FPS:     60\n");
}
