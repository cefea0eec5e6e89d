/*
 * Tests the Lua script tab through its File menu items and the file browser they open. Each test
 * puts a tab on the game sheet, with two scripts in the working folder. It then opens, edits,
 * saves, closes or runs pages and checks the page count, the captions, where a trailing " *" marks
 * unsaved changes, the path box and the bytes on disk. The run test swaps in a sandbox clock that
 * advances on every read and builds a world. Each case then shows how a script that ends, loops
 * forever, raises an error, or finds no game is reported in the status line and the log.
 */
#include "luascripttab.h"

#include "devtoolstest.h"
#include "eventsystem.h"
#include "filebrowser.h"
#include "luasandbox.h"
#include "textfileeditwindow.h"
#include "world.h"

#include <chrono>
#include <utility>

using namespace devtoolstest;

namespace
{
// Registry names of the File menu items, passed to choose().
const char* const NEW = "luaScriptTab/MenuBar/FileItemNew";
const char* const OPEN = "luaScriptTab/MenuBar/FileItemOpen";
const char* const SAVE = "luaScriptTab/MenuBar/FileItemSave";
const char* const CLOSE = "luaScriptTab/MenuBar/FileItemClose";
const char* const RUN = "luaScriptTab/MenuBar/FileItemRun";

/// The Lua tab on the game sheet, with two scripts in the working folder.
class LuaScriptTabTest : public DevToolsTest
{
protected:
    void SetUp() override
    {
        DevToolsTest::SetUp();
        writeBytes(m_folder / "spawn.lua", "createObject(\"goblin\", {1, 2})\n");
        writeBytes(m_folder / "other.lua", "-- other\n");
        // Made through its registered type name, then added to the sheet so that its child widgets
        // can be found by name.
        m_tab = static_cast<LuaScriptTab*>(CEGUI::WindowManager::getSingleton().createWindow(
            devtools::DebugWindowTypeName::LUA_SCRIPT_TAB, "LuaScriptTab"));
        m_sheet->addChild(m_tab);
    }

    /// File > Open, the file's row chosen, OK.
    void open(const std::string& name)
    {
        // Open lists the working folder, so the rows carry bare names such as "spawn.lua". If no
        // row matches, OK is clicked with nothing selected.
        choose(OPEN);
        auto* list = static_cast<CEGUI::MultiColumnList*>(widgetregistry::get("Browser"));
        for (unsigned int row = 0; row < list->getRowCount(); ++row)
            if (devtools::fromGuiText(list->getItemAtGridReference(CEGUI::MCLGridRef(row, 0))->getText()) == name)
                list->setItemSelectState(CEGUI::MCLGridRef(row, 0), true);
        click("Ok");
    }

    /// A change typed at the start of the selected page.
    void change()
    {
        // Inserting at index 0 marks the page as changed; the "--" prefix later shows up in the
        // written bytes.
        CEGUI::MultiLineEditbox* box = m_tab->getSelectedPage()->getEditBox();
        box->insertText("--", 0);
    }

    std::string pathBox() const { return text("luaScriptTab/fileDirectoryEditBox"); }

    LuaScriptTab* m_tab = nullptr;
};
} // namespace

TEST_F(LuaScriptTabTest, SaveAndCloseWithoutAPageDoNothing)
{
    // Before any page exists, the path box shows the tab's default script path, and Save and Close
    // have no page to act on.
    EXPECT_EQ(text(m_tab), "Lua");
    EXPECT_EQ(pathBox(), "./data/lua/debug.lua");
    choose(SAVE);
    choose(CLOSE);
    EXPECT_EQ(m_tab->getPageCount(), 0u);
    EXPECT_FALSE(FileBrowser::isShown());

    choose(NEW);
    ASSERT_EQ(m_tab->getPageCount(), 1u);
    // A new page has no file name, so its caption is only the change mark.
    EXPECT_EQ(text(m_tab->getSelectedPage()), " *");
    EXPECT_EQ(pathBox(), "");
    // A new page counts as changed and has no file: Save asks for a name at once.
    choose(SAVE);
    EXPECT_TRUE(m_tab->getSelectedPage()->hasSaveDialog());
    EXPECT_EQ(text("FileBrowser"), "Save - Select filename");
}

TEST_F(LuaScriptTabTest, AnOpenedFileShowsItsNameAsCaptionAndItsPathWhenSelected)
{
    open("spawn.lua");
    ASSERT_EQ(m_tab->getPageCount(), 1u);
    TextFileEditWindow* page = m_tab->getSelectedPage();
    EXPECT_EQ(text(page), "spawn.lua");
    EXPECT_EQ(devtools::fromGuiText(page->getEditBox()->getText()), "createObject(\"goblin\", {1, 2})\n");
    // The path box shows the full path of the selected page's file.
    EXPECT_EQ(pathBox(), m_folder / "spawn.lua");
    EXPECT_FALSE(FileBrowser::isShown());

    choose(NEW);
    EXPECT_EQ(pathBox(), "");
    auto* tabs = static_cast<CEGUI::TabControl*>(widgetregistry::get("luaScriptTab/FileTabControl"));
    // Selecting the first tab again puts its path back into the path box.
    tabs->setSelectedTabAtIndex(0);
    EXPECT_EQ(pathBox(), m_folder / "spawn.lua");

    // Cancel leaves the pages as they were; a second Open brings the shown dialog forward.
    choose(OPEN);
    CEGUI::Window* dialog = widgetregistry::get("FileBrowser");
    dialog->hide();
    choose(OPEN);
    // The same dialog window is used again and made visible.
    EXPECT_EQ(widgetregistry::get("FileBrowser"), dialog);
    EXPECT_TRUE(dialog->isVisible());
    click("Cancel");
    EXPECT_FALSE(FileBrowser::isShown());
    EXPECT_EQ(m_tab->getPageCount(), 2u);
    // OK without a chosen file opens nothing.
    choose(OPEN);
    // OK with no row selected closes nothing and adds no page.
    click("Ok");
    EXPECT_EQ(m_tab->getPageCount(), 2u);
}

TEST_F(LuaScriptTabTest, CloseWritesAChangedPageBeforeItGoes)
{
    open("spawn.lua");
    open("other.lua");
    // The file is rewritten behind the open page: if Close wrote the unchanged page, these bytes
    // would be lost.
    writeBytes(m_folder / "other.lua", "-- written elsewhere\n");
    // An unchanged page goes without writing.
    choose(CLOSE);
    EXPECT_EQ(readBytes(m_folder / "other.lua"), "-- written elsewhere\n");
    ASSERT_EQ(m_tab->getPageCount(), 1u);

    change();
    choose(CLOSE);
    EXPECT_EQ(m_tab->getPageCount(), 0u);
    // The changed page is written on Close, so the file now starts with the inserted "--".
    EXPECT_EQ(readBytes(m_folder / "spawn.lua"), "--createObject(\"goblin\", {1, 2})\n");
}

TEST_F(LuaScriptTabTest, APageWhoseTextCannotBeWrittenStays)
{
    open("spawn.lua");
    change();
    // A folder now stands where the file was, so the write fails; the page stays and keeps its
    // change mark.
    fs::remove(m_folder / "spawn.lua");
    fs::create_directory(m_folder / "spawn.lua");
    choose(CLOSE);
    ASSERT_EQ(m_tab->getPageCount(), 1u);
    EXPECT_EQ(text(m_tab->getSelectedPage()), "spawn.lua *");
}

TEST_F(LuaScriptTabTest, ANewPageClosedGoesOnlyWhenItsSaveQuestionEnds)
{
    // The page is closed on either answer; only Ok writes new.lua. The name is typed before the
    // button is clicked, so Cancel also has a name it could have used.
    const std::pair<const char*, bool> answers[] = {{"Cancel", false}, {"Ok", true}};
    for (const auto& [button, written] : answers)
    {
        choose(NEW);
        choose(CLOSE);
        ASSERT_EQ(m_tab->getPageCount(), 1u) << button;
        TextFileEditWindow* page = m_tab->getSelectedPage();
        EXPECT_TRUE(page->hasSaveDialog()) << button;
        widgetregistry::get("FileName")->setText("new.lua");
        click(button);
        EXPECT_EQ(m_tab->getPageCount(), 0u) << button;
        EXPECT_FALSE(FileBrowser::isShown()) << button;
        EXPECT_EQ(fs::exists(m_folder / "new.lua"), written) << button;
    }
}

TEST_F(LuaScriptTabTest, RunTellsHowTheScriptEndedAndStopsOneThatWouldNeverEnd)
{
    // The sandbox's clock moves a millisecond each time it is read: the deadline of a tool run
    // comes after a fixed number of looks at it, however fast or loaded the machine.
    auto time = std::chrono::steady_clock::time_point();
    // setClock returns the clock in use, which is restored at the end so later tests get the real
    // time.
    LuaSandbox::Clock steady = LuaSandbox::setClock(
        [&time]
        {
            time += std::chrono::milliseconds(1);
            return time;
        });
    EventSystem::init();
    World::createWorld(true, 0, true, 1);
    // Each case holds a script, the expected status text, the log levels to capture, and a part of
    // the log expected from the run; an empty part means the run logs nothing.
    const struct
    {
        const char* lua;
        const char* status;
        int level;
        const char* logged;
    } cases[] = {
        {"ran = 1", "Ran new script", LOGLEVEL_ERROR | LOGLEVEL_WARNING, ""},
        {"while true do end", "Error: time limit reached", LOGLEVEL_ERROR, "lua error time limit reached"},
        {"error('broken')", "Error: new script:1: broken", LOGLEVEL_ERROR, "lua error new script:1: broken"},
        {"ran = 3", "Not run: no game to run the script in", LOGLEVEL_WARNING, "no game to run the script in"},
    };
    for (const auto& c : cases)
    {
        // Only the last case deletes the world, so the earlier cases all run with a game.
        if (std::string(c.status).compare(0, 8, "Not run:") == 0)
            World::deleteWorld();
        choose(NEW);
        m_tab->getSelectedPage()->getEditBox()->setText(c.lua);
        // Captures only messages at the case's levels.
        LogCapture log(c.level);
        // The run's standard output is captured and thrown away.
        testing::internal::CaptureStdout();
        choose(RUN);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(text("luaScriptTab/RunStatus"), c.status) << c.lua;
        // The log is empty exactly when the case expects nothing logged.
        EXPECT_EQ(*c.logged == '\0', log.text().empty()) << c.lua << ": " << log.text();
        EXPECT_TRUE(log.contains(c.logged)) << c.lua << ": " << log.text();
        // An error shows in red.
        const bool red = text("luaScriptTab/RunStatus").compare(0, 6, "Error:") == 0;
        // Status texts starting with "Error:" must carry the red colour value in TextColours, and
        // other texts must not.
        EXPECT_EQ(red, widgetregistry::get("luaScriptTab/RunStatus")->getProperty("TextColours").find("FFFF5050") !=
                           CEGUI::String::npos)
            << c.lua;
    }
    // The game's script state goes on after the stop, with what the runs before it did.
    EventSystem::doString("return ran + 1");
    EXPECT_EQ(EventSystem::getReturnValue(), "2");
    // The sandbox clock is restored after the event system's cleanup.
    EventSystem::cleanup();
    LuaSandbox::setClock(std::move(steady));
}
