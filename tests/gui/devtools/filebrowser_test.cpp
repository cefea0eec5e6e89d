/*
 * Tests the file dialog against a real folder. Each test builds the folder's entries, opens one
 * browser through open(), then drives it by registry name: select() marks a row, doubleClick()
 * opens the selected row, and the "PopDir" button goes up. It then checks what getFolder,
 * getSelectedPath, the row texts and the caption report. The static listFolder and resultPath are
 * also called directly, without a window. TearDown destroys the browser's window before the base
 * tear-down restores the working folder, removes every widget and unregisters the window types.
 */
#include "filebrowser.h"

#include "devtoolstest.h"
#include "listitem.h"

#include <memory>
#include <vector>

using namespace devtoolstest;

namespace
{
/// A folder holding the subfolders beta and Alpha and the files zeta and Gamma.
class FileBrowserTest : public DevToolsTest
{
protected:
    void SetUp() override
    {
        DevToolsTest::SetUp();
        // Mixed case makes byte order visible: capitals have lower byte values, so "Alpha" sorts
        // before "beta" and "Gamma" before "zeta".
        fs::create_directory(m_folder / "beta");
        fs::create_directory(m_folder / "Alpha");
        writeBytes(m_folder / "zeta", "z");
        writeBytes(m_folder / "Gamma", "g");
        // Only Alpha has content, so entering it shows exactly one row.
        writeBytes(m_folder / "Alpha/inner.lua", "i");
    }

    void TearDown() override
    {
        // Tests that never call open() leave m_browser null. The window goes while the tools'
        // window types are still registered, because the base TearDown unregisters them.
        if (m_browser != nullptr)
            m_browser->destroyWindow();
        m_browser.reset();
        DevToolsTest::TearDown();
    }

    FileBrowser& open(int mode)
    {
        // A second call replaces the earlier browser object.
        m_browser = std::make_unique<FileBrowser>();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void, and this one returns a reference.
        EXPECT_TRUE(m_browser->init(mode, true));
        return *m_browser;
    }

    static CEGUI::MultiColumnList* list()
    {
        // Unchecked cast: the browser's list is expected to be registered as "Browser".
        return static_cast<CEGUI::MultiColumnList*>(widgetregistry::get("Browser"));
    }

    /// The rows of the list as "name kind".
    static std::vector<std::string> rows()
    {
        std::vector<std::string> shown;
        // Column 0 holds the name and column 1 the kind, joined by a space, e.g. "Alpha
        // Directory".
        for (unsigned int row = 0; row < list()->getRowCount(); ++row)
            shown.push_back(
                devtools::fromGuiText(list()->getItemAtGridReference(CEGUI::MCLGridRef(row, 0))->getText()) + " " +
                devtools::fromGuiText(list()->getItemAtGridReference(CEGUI::MCLGridRef(row, 1))->getText()));
        return shown;
    }

    static void select(const std::string& name)
    {
        // Clearing first leaves at most the named row selected; a name with no row leaves nothing
        // selected.
        list()->clearAllSelections();
        for (unsigned int row = 0; row < list()->getRowCount(); ++row)
        {
            // Rows are matched on the item's m_data, not on its shown text.
            auto* item = static_cast<StrListItem*>(list()->getItemAtGridReference(CEGUI::MCLGridRef(row, 0)));
            if (item->m_data == name)
                list()->setItemSelectState(CEGUI::MCLGridRef(row, 0), true);
        }
    }

    static void doubleClick()
    {
        // Only the list gets the event, with the left button; which row it acts on comes from the
        // selection that select() made.
        CEGUI::MouseEventArgs args(list());
        args.button = CEGUI::LeftButton;
        list()->fireEvent(CEGUI::Window::EventMouseDoubleClick, args);
    }

    std::unique_ptr<FileBrowser> m_browser;
};
} // namespace

TEST_F(FileBrowserTest, ListsFoldersThenFilesEachInByteOrder)
{
    FileBrowser::Listing listing;
    ASSERT_TRUE(FileBrowser::listFolder(m_folder.path(), listing));
    // Folders and files come back in separate lists, each sorted by byte value.
    EXPECT_EQ(listing.m_folders, (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_EQ(listing.m_files, (std::vector<std::string>{"Gamma", "zeta"}));

    open(FILE_BROWSER_OPEN);
    // In the list, all folders come before all files.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha Directory", "beta Directory", "Gamma File", "zeta File"}));
    // The shown path always ends with a slash.
    EXPECT_EQ(text("CurrentPath"), m_folder.path() + "/");
    EXPECT_EQ(text("FileBrowser"), "Open - Select file");
    EXPECT_EQ(text("Ok"), "Open");
}

TEST_F(FileBrowserTest, AFolderThatCannotBeListedIsLoggedNotPrinted)
{
    LogCapture log;
    testing::internal::CaptureStdout();
    FileBrowser::Listing listing;
    // "gone" was never made, so listing it fails.
    EXPECT_FALSE(FileBrowser::listFolder(m_folder / "gone", listing));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The system's error text follows the path after a colon, and nothing reaches stdout.
    EXPECT_TRUE(logged(log, "[E] can't list " + (m_folder / "gone") + ": No such file or directory")) << log.text();
    EXPECT_TRUE(listing.m_folders.empty() && listing.m_files.empty());
}

TEST_F(FileBrowserTest, OpenModeYieldsTheChosenFileOrNothing)
{
    FileBrowser& browser = open(FILE_BROWSER_OPEN);
    select("Gamma");
    EXPECT_EQ(text("FileName"), "Gamma");
    // The selected path is the current folder joined with the row's name.
    EXPECT_EQ(browser.getSelectedPath(), m_folder / "Gamma");
    // A folder's row empties the name: there is no file to open.
    select("beta");
    EXPECT_EQ(text("FileName"), "");
    EXPECT_EQ(browser.getSelectedPath(), "");
    // A typed name that is no file yields nothing either.
    widgetregistry::get("FileName")->setText("nothing.lua");
    EXPECT_EQ(browser.getSelectedPath(), "");
}

TEST_F(FileBrowserTest, DoubleClicksEnterFoldersOnlyAndUpGoesBack)
{
    FileBrowser& browser = open(FILE_BROWSER_OPEN);
    select("zeta");
    // A double click on a file leaves the folder unchanged.
    doubleClick();
    EXPECT_EQ(browser.getFolder(), m_folder.path() + "/");

    select("Alpha");
    doubleClick();
    // Entering a folder appends its name and a slash to the current folder.
    EXPECT_EQ(browser.getFolder(), m_folder / "Alpha/");
    EXPECT_EQ(text("CurrentPath"), m_folder / "Alpha/");
    EXPECT_EQ(rows(), (std::vector<std::string>{"inner.lua File"}));
    select("inner.lua");
    EXPECT_EQ(browser.getSelectedPath(), m_folder / "Alpha/inner.lua");

    click("PopDir");
    EXPECT_EQ(browser.getFolder(), m_folder.path() + "/");
    // Back in the test folder, all four entries are listed again.
    EXPECT_EQ(rows().size(), 4u);

    // A folder that went away since the listing is not entered; the dialog stays usable.
    select("beta");
    // The folder is removed after it was selected, so the double click finds it gone; the
    // relisting drops it.
    fs::remove(m_folder / "beta");
    doubleClick();
    EXPECT_EQ(browser.getFolder(), m_folder.path() + "/");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha Directory", "Gamma File", "zeta File"}));
}

TEST_F(FileBrowserTest, UpStopsAtTheRoot)
{
    // With the working folder at "/", the browser starts there; the base TearDown restores the
    // saved folder afterwards.
    fs::current_path("/");
    FileBrowser& browser = open(FILE_BROWSER_DIRECTORY);
    EXPECT_EQ(text("FileBrowser"), "Select directory");
    click("PopDir");
    EXPECT_EQ(browser.getFolder(), "/");
    // In directory mode the selected path is the current folder itself.
    EXPECT_EQ(browser.getSelectedPath(), "/");
}

TEST_F(FileBrowserTest, SaveModeJoinsTheFolderAndTheTypedName)
{
    FileBrowser& browser = open(FILE_BROWSER_SAVE);
    EXPECT_EQ(text("FileBrowser"), "Save - Select filename");
    EXPECT_EQ(text("Ok"), "Save");
    widgetregistry::get("FileName")->setText("new.lua");
    // Save mode yields the folder, the typed name and a trailing slash, e.g. folder + "new.lua/";
    // an empty name yields the folder.
    EXPECT_EQ(browser.getSelectedPath(), m_folder / "new.lua/");
    widgetregistry::get("FileName")->setText("");
    EXPECT_EQ(browser.getSelectedPath(), m_folder.path() + "/");

    // Each row gives a mode, a folder of "/f/", a typed name and the expected result. In save mode
    // the name is joined with a trailing slash. Open mode with no name yields "". Directory mode
    // ignores the name. An unknown mode such as 7 yields "".
    const std::tuple<int, std::string, std::string> results[] = {
        {FILE_BROWSER_SAVE, "x.lua", "/f/x.lua/"},
        {FILE_BROWSER_OPEN, "", ""},
        {FILE_BROWSER_DIRECTORY, "ignored", "/f/"},
        {7, "x.lua", ""},
    };
    for (const auto& [mode, name, result] : results)
        EXPECT_EQ(FileBrowser::resultPath(mode, "/f/", name), result) << mode;
}

TEST_F(FileBrowserTest, OnlyOneBrowserShowsAndItsCloseButtonDoesNothing)
{
    open(FILE_BROWSER_OPEN);
    CEGUI::Window* shown = widgetregistry::get("FileBrowser");
    shown->hide();
    FileBrowser second;
    // A second browser is refused while one exists, and the hidden first one is shown again with
    // its Open caption unchanged.
    EXPECT_FALSE(second.init(FILE_BROWSER_SAVE, true));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(text("FileBrowser"), "Open - Select file");

    CEGUI::WindowEventArgs args(shown);
    // The frame's close button leaves the dialog in place; only destroyWindow ends isShown.
    shown->fireEvent(CEGUI::FrameWindow::EventCloseClicked, args);
    EXPECT_TRUE(FileBrowser::isShown());
    m_browser->destroyWindow();
    EXPECT_FALSE(FileBrowser::isShown());
}
