/*
 * Tests one text file editor window on the game sheet, with a test font as default and its edit
 * box focused. Characters are injected through CEGUI's GUI context, as keyboard input would be.
 * Each test loads or names a file, types at chosen caret positions, saves, and checks the shown
 * text, the title, where " *" marks changes, and the bytes on disk. It also covers how a missing
 * file name sends the save through the file browser.
 */
#include "textfileeditwindow.h"

#include "devtoolstest.h"
#include "filebrowser.h"
#include "textfile.h"

#include "../windows/guienvironment.h"

using namespace devtoolstest;

namespace
{
const std::string MARKER = textfile::TAB_MARKER;

/// One editor window on the game sheet, its edit box focused for typing.
class TextFileEditWindowTest : public DevToolsTest
{
protected:
    void SetUp() override
    {
        DevToolsTest::SetUp();
        CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
        // The previous default font is kept so that TearDown can restore it for later tests.
        m_font = context.getDefaultFont();
        context.setDefaultFont(TEST_FONT);
        m_window = static_cast<TextFileEditWindow*>(CEGUI::WindowManager::getSingleton().createWindow(
            devtools::DebugWindowTypeName::TEXT_FILE_EDIT_WINDOW, "TestPage"));
        m_sheet->addChild(m_window);
        // Activating the edit box makes it the target of injected characters.
        m_window->getEditBox()->activate();
    }

    void TearDown() override
    {
        CEGUI::System::getSingleton().getDefaultGUIContext().setDefaultFont(m_font);
        DevToolsTest::TearDown();
    }

    std::string shown() const { return devtools::fromGuiText(m_window->getEditBox()->getText()); }
    std::string title() const { return text(m_window); }
    void typeAt(size_t caret, CEGUI::utf32 character)
    {
        // The box is activated again before each character, so the character always reaches this
        // box.
        m_window->getEditBox()->activate();
        m_window->getEditBox()->setCaretIndex(caret);
        type(character);
    }

    TextFileEditWindow* m_window = nullptr;
    CEGUI::Font* m_font = nullptr;
};
} // namespace

TEST_F(TextFileEditWindowTest, ShowsTabsAsDotsAndWritesOnlyAChangedText)
{
    const std::string path = m_folder / "quest.lua";
    writeBytes(path, "a\tb\nlast");
    ASSERT_TRUE(m_window->load(path));
    // The tab shows as the marker, and a final line break is added for display.
    EXPECT_EQ(shown(), "a" + MARKER + "b\nlast\n");
    EXPECT_EQ(title(), "quest.lua");
    EXPECT_FALSE(m_window->isModified());

    // A text that was never changed is not written.
    writeBytes(path, "changed outside");
    // The text is unchanged, so nothing is written over the outside change.
    m_window->save();
    EXPECT_EQ(readBytes(path), "changed outside");

    typeAt(0, 'x');
    // 'x' at 0, then 'y' at 1, gives "xya..." on disk.
    typeAt(1, 'y');
    EXPECT_EQ(title(), "quest.lua *");
    ASSERT_TRUE(m_window->save());
    // The tab goes back, the missing final line break stays missing.
    EXPECT_EQ(readBytes(path), "xya\tb\nlast");
    // A successful save removes the change mark, and the next edit brings it back.
    EXPECT_EQ(title(), "quest.lua");
    typeAt(0, 'z');
    EXPECT_EQ(title(), "quest.lua *");
}

TEST_F(TextFileEditWindowTest, TabTypesTheMarkerAndOpeningBracketsGetTheirPair)
{
    ASSERT_TRUE(m_window->load(m_folder / "new.lua"));
    CEGUI::MultiLineEditbox* box = m_window->getEditBox();
    box->setText("ab\n");
    box->setSelection(1, 2);
    // The marker goes in at the selection's start and the selected "b" stays. The caret ends after
    // the three marker characters, at 1 + 3 = 4.
    type('\t');
    EXPECT_EQ(shown(), "a" + MARKER + "b\n");
    EXPECT_EQ(box->getCaretIndex(), 4u);

    const std::pair<CEGUI::utf32, std::string> pairs[] = {{'(', "()"}, {'[', "[]"}, {'{', "{}"}};
    for (const auto& [open, pair] : pairs)
    {
        box->setText("f\n");
        typeAt(1, open);
        EXPECT_EQ(shown(), "f" + pair + "\n") << pair;
        // The caret ends between the pair, at index 2.
        EXPECT_EQ(box->getCaretIndex(), 2u) << pair;
    }
    box->setText("\n");
    typeAt(0, '\t');
    // The tab typed at 0 became the three-character marker, so index 3 is just after it, and
    // saving turns the marker back into "\t".
    typeAt(3, 'x');
    ASSERT_TRUE(m_window->save());
    EXPECT_EQ(readBytes(m_folder / "new.lua"), "\tx\n");
}

TEST_F(TextFileEditWindowTest, AFailedSaveKeepsTheMarkAndIsLogged)
{
    const std::string path = m_folder / "gone.lua";
    writeBytes(path, "x\n");
    ASSERT_TRUE(m_window->load(path));
    typeAt(0, 'y');
    // The file's place is taken by a folder: the text cannot be written there.
    fs::remove(path);
    fs::create_directory(path);
    LogCapture log;
    EXPECT_FALSE(m_window->save());
    EXPECT_EQ(title(), "gone.lua *");
    EXPECT_TRUE(log.contains("[E] ")) << log.text();
    // The save dialog's OK does the same when it cannot write.
    m_window->setFile(path);
    EXPECT_FALSE(m_window->save());
    EXPECT_EQ(title(), "gone.lua *");
}

TEST_F(TextFileEditWindowTest, AFileThatIsNoUtf8TextStaysUntouched)
{
    const std::string path = m_folder / "latin1.txt";
    writeBytes(path, "caf\xE9\n");
    LogCapture log;
    EXPECT_FALSE(m_window->load(path));
    // The log line ends with a space, then "is no UTF-8 text".
    EXPECT_TRUE(logged(log, "[E] " + path + " is no UTF-8 text")) << log.text();
    EXPECT_EQ(title(), "latin1.txt");
    // Typing into the rejected file does not count as a change, and saving writes nothing.
    typeAt(0, 'x');
    EXPECT_FALSE(m_window->isModified());
    m_window->save();
    EXPECT_EQ(readBytes(path), "caf\xE9\n");
}

TEST_F(TextFileEditWindowTest, WithoutAFileSavingAsksForANameFirst)
{
    // Raising the edit event by hand marks the window changed without any text.
    m_window->onTextEdited(CEGUI::EventArgs());
    EXPECT_EQ(title(), " *");
    // Without a file, save opens the dialog and returns true.
    ASSERT_TRUE(m_window->save());
    ASSERT_TRUE(m_window->hasSaveDialog());
    EXPECT_EQ(text("FileBrowser"), "Save - Select filename");

    click("Cancel");
    EXPECT_FALSE(FileBrowser::isShown());
    EXPECT_EQ(m_window->getFile(), "");
    EXPECT_EQ(title(), " *");

    m_window->save();
    widgetregistry::get("FileName")->setText("spawn.lua");
    // Text typed while the dialog is open is still saved, with the final line break a new file
    // gets: "p\n".
    typeAt(0, 'p');
    click("Ok");
    EXPECT_FALSE(FileBrowser::isShown());
    EXPECT_EQ(m_window->getFile(), m_folder / "spawn.lua");
    EXPECT_EQ(title(), "spawn.lua");
    EXPECT_EQ(readBytes(m_folder / "spawn.lua"), "p\n");
}
