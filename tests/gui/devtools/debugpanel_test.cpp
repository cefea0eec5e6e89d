/*
 * Tests the debug panel with the window factory of each tab type swapped for one that makes
 * RecordingTab windows; each of these appends its name to s_updates whenever it is updated. SetUp
 * unregisters the tools' window types, adds the recording factories for every type in
 * DebugPanel::TAB_TYPES, clears s_updates and gives the panel a clock that reads m_now. frame()
 * sets the time and the held keys, then updates the panel, so the tests can trace the update order
 * and the toggle's pacing. A second fixture keeps the real types but points the layouts at an
 * empty folder, to show the tools still build and log.
 */
#include "debugpanel.h"

#include "debugtab.h"
#include "devtoolstest.h"
#include "filebrowser.h"
#include "stubinput.h"

#include <memory>
#include <set>
#include <vector>

using namespace devtoolstest;

namespace
{
// Shared by every RecordingTab; cleared in SetUp so each test sees only its own updates.
std::vector<std::string> s_updates;

/// A tab that records its updates.
class RecordingTab : public CEGUI::Window, public DebugTab
{
public:
    using CEGUI::Window::update;
    RecordingTab(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Window(type, name) {}
    void update(OIS::Keyboard* /*keyboard*/, OIS::Mouse* /*mouse*/) override
    {
        s_updates.push_back(devtools::fromGuiText(getName()));
    }
};

class RecordingTabFactory : public CEGUI::WindowFactory
{
public:
    explicit RecordingTabFactory(const char* type) : CEGUI::WindowFactory(type) {}
    // d_type is the type the factory was made with, so each window carries the tab type it stands
    // for.
    CEGUI::Window* createWindow(const CEGUI::String& name) override { return new RecordingTab(d_type, name); }
    void destroyWindow(CEGUI::Window* window) override { delete window; }
};

/// The panel built of recording tabs, with a clock the test sets.
class DebugPanelTest : public DevToolsTest
{
protected:
    void SetUp() override
    {
        DevToolsTest::SetUp();
        // Clears the real tool types first, so the recording factories can take the same type
        // names.
        devtools::unregisterWindowTypes();
        for (const char* type : DebugPanel::TAB_TYPES)
        {
            m_factories.push_back(std::make_unique<RecordingTabFactory>(type));
            CEGUI::WindowFactoryManager::getSingleton().addFactory(m_factories.back().get());
        }
        s_updates.clear();
        // The lambda reads m_now on each call, so setting m_now moves the panel's clock.
        m_panel.setClock([this] { return m_now; });
    }

    void TearDown() override
    {
        // The base teardown runs while the recording factories are still registered; they are
        // removed only afterwards.
        DevToolsTest::TearDown();
        for (const auto& factory : m_factories)
            CEGUI::WindowFactoryManager::getSingleton().removeFactory(factory.get());
    }

    /// One frame at the time with the keys held.
    void frame(unsigned long now, std::set<OIS::KeyCode> keys)
    {
        m_now = now;
        // The set is replaced whole each frame; any key not listed counts as up.
        m_keyboard.m_down = std::move(keys);
        m_panel.update(&m_keyboard, nullptr);
    }

    static CEGUI::Window* frameWindow() { return widgetregistry::get("DebugPanel"); }

    std::vector<std::unique_ptr<RecordingTabFactory>> m_factories;
    DebugPanel m_panel;
    StubKeyboard m_keyboard;
    unsigned long m_now = 0;
};
} // namespace

TEST_F(DebugPanelTest, UpdatesEveryTabEachFrameInNameOrderShownOrNot)
{
    // Before init the panel has no tabs, so updating it records nothing.
    frame(1000, {});
    EXPECT_TRUE(s_updates.empty());

    m_panel.init(false);
    EXPECT_EQ(DebugPanel::getSingletonPtr(), &m_panel);
    EXPECT_FALSE(frameWindow()->isVisible());
    EXPECT_EQ(text(frameWindow()), "Debug Panel");
    auto* tabs = static_cast<CEGUI::TabControl*>(widgetregistry::get("DebugPanelTabControl"));
    // Five tabs, one per type, in the order of TAB_TYPES.
    ASSERT_EQ(tabs->getTabCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(devtools::fromGuiText(tabs->getTabContentsAtIndex(i)->getName()), DebugPanel::TAB_TYPES[i]);

    frame(1000, {});
    // Each frame updates the tabs in name order, whether or not the panel is shown.
    const std::vector<std::string> order = {"BenchmarkTab", "DebugCamera", "GuiDebugTab", "IconEditorTab",
                                            "LuaScriptTab"};
    EXPECT_EQ(s_updates, order);
    frame(1020, {OIS::KC_LCONTROL, OIS::KC_D});
    EXPECT_TRUE(frameWindow()->isVisible());
    // The chord frame shows the panel and is a second round of five updates, so ten in all.
    EXPECT_EQ(s_updates.size(), 10u);

    // A second tab of a name taken neither replaces the first nor adds a button.
    auto* second = static_cast<RecordingTab*>(
        CEGUI::WindowManager::getSingleton().createWindow(DebugPanel::TAB_TYPES[0], "SecondGuiTab"));
    // The panel keeps the first tab of the name and does not take the second, so the test destroys
    // it itself.
    m_panel.addTab("GuiDebugTab", second);
    EXPECT_EQ(tabs->getTabCount(), 5u);
    EXPECT_TRUE(m_panel.hasTab("GuiDebugTab"));
    EXPECT_FALSE(m_panel.hasTab("SecondGuiTab"));
    CEGUI::WindowManager::getSingleton().destroyWindow(second);
}

TEST_F(DebugPanelTest, LeftCtrlAndDToggleThePanelAtMostEveryHalfSecond)
{
    m_panel.init(false);
    const std::set<OIS::KeyCode> chord = {OIS::KC_LCONTROL, OIS::KC_D};
    // Only left Control with D toggles. Held from 1000, it shows the panel; 1300 and 1500 are at
    // most 500 ms later and change nothing; 1501, 501 ms after, hides it; at 2300, 799 ms after
    // that toggle, it shows again.
    const std::tuple<unsigned long, std::set<OIS::KeyCode>, bool> frames[] = {
        {1000, {OIS::KC_D}, false},
        {1000, {OIS::KC_RCONTROL, OIS::KC_D}, false},
        {1000, {OIS::KC_LCONTROL}, false},
        {1000, chord, true},
        {1300, chord, true},
        {1500, chord, true},
        {1501, chord, false},
        {2200, {}, false},
        {2300, chord, true},
    };
    for (const auto& [now, keys, shown] : frames)
    {
        frame(now, keys);
        EXPECT_EQ(frameWindow()->isVisible(), shown) << now << " with " << keys.size() << " keys";
    }

    // The close button hides the panel; the chord shows it again.
    CEGUI::WindowEventArgs args(frameWindow());
    // The close button hides the panel; 2900 is 600 ms after the last toggle, so the chord may
    // show it again.
    frameWindow()->fireEvent(CEGUI::FrameWindow::EventCloseClicked, args);
    EXPECT_FALSE(frameWindow()->isVisible());
    frame(2900, chord);
    EXPECT_TRUE(frameWindow()->isVisible());
    // A toggle from elsewhere (the benchmark's start) keeps the same pace.
    m_now = 3000;
    m_panel.toggleVisibility();
    EXPECT_TRUE(frameWindow()->isVisible());
    m_now = 3401;
    m_panel.toggleVisibility();
    EXPECT_FALSE(frameWindow()->isVisible());
}

namespace
{
/// The tools' real window types, with the layouts' resource group pointed at an empty folder.
class MissingLayoutsTest : public DevToolsTest
{
protected:
    void SetUp() override
    {
        DevToolsTest::SetUp();
        // The layouts group reads from an empty temporary folder; TearDown points it back at the
        // game's layouts before the base teardown.
        provider()->setResourceGroupDirectory("layouts", m_folder.path());
    }

    void TearDown() override
    {
        provider()->setResourceGroupDirectory("layouts", VELMORA_GUI "/layouts");
        DevToolsTest::TearDown();
    }

    static CEGUI::DefaultResourceProvider* provider()
    {
        return static_cast<CEGUI::DefaultResourceProvider*>(CEGUI::System::getSingleton().getResourceProvider());
    }
};
} // namespace

TEST_F(MissingLayoutsTest, AToolWithoutItsLayoutStaysEmptyAndTheGameGoesOn)
{
    StubKeyboard keyboard;
    StubMouse mouse;
    {
        // The panel, the browser and the log capture end with this block, before the leftover
        // widgets are destroyed below.
        LogCapture log;
        DebugPanel panel;
        panel.init(true);
        // Each of the four layout-based tools still gets its tab, and the log names it as not
        // built.
        for (const char* tab : {"GuiDebugTab", "LuaScriptTab", "IconEditorTab", "BenchmarkTab"})
        {
            EXPECT_TRUE(panel.hasTab(tab)) << tab;
            EXPECT_TRUE(log.contains(std::string(tab) + " not built")) << tab;
        }
        EXPECT_TRUE(panel.hasTab("DebugCamera"));
        // Updating the panel with its empty tools must go through.
        panel.update(&keyboard, &mouse);

        FileBrowser browser;
        // Without its layout the file browser fails to init, stays hidden and logs why.
        EXPECT_FALSE(browser.init(FILE_BROWSER_OPEN, true));
        EXPECT_FALSE(FileBrowser::isShown());
        EXPECT_TRUE(log.contains("FileBrowser::init > no file browser: "));
    }
    // Destroys the widgets left behind and empties CEGUI's dead pool, so the next test starts
    // without them.
    destroyAllWidgets();
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
}
