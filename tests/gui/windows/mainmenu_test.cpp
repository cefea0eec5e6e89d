/*
 * Tests the start menu on the StartScreenTest fixture. Each test gets a MainMenu and a warning
 * dialog under the fixture's sheet, both hidden at first, so a test can trigger the menu's on-show
 * behaviour by making it visible. The tests check the version text against the repository's
 * current revision, and that each button changes the document's shown windows or game state. They
 * also check that the savegame list and the buttons needing a character show and hide together,
 * that only the first showing picks the default savegame, and that the delete question is
 * translated with the menu.
 */
#include "dialogwindows.h"
#include "mainmenu.h"
#include "savegamelist.h"

#include "startscreentestutil.h"

#include <cstdio>
#include <memory>
#include <string>

using startscreentest::StartScreenTest;

namespace
{
/// The start menu without OGRE, hidden on its sheet as the view builds it, with the warning.
class MainMenuTest : public StartScreenTest
{
protected:
    void SetUp() override
    {
        StartScreenTest::SetUp();
        menu = std::make_unique<MainMenu>(&m_document);
        m_sheet->addChild(menu->getCEGUIWindow());
        menu->getCEGUIWindow()->setVisible(false);
        warning = std::make_unique<WarningDialogWindow>(&m_document);
        m_sheet->addChild(warning->getCEGUIWindow());
        warning->getCEGUIWindow()->setVisible(false);
    }

    void TearDown() override
    {
        // Destroyed in reverse order of creation, before the base fixture's TearDown.
        warning.reset();
        menu.reset();
        StartScreenTest::TearDown();
    }

    static bool visible(const char* widget) { return widgetregistry::get(widget)->isVisible(); }

    std::unique_ptr<MainMenu> menu;
    std::unique_ptr<WarningDialogWindow> warning;
};
} // namespace

TEST_F(MainMenuTest, TheVersionNamesTheRevisionOfTheSourcesAsTheyStandNow)
{
    // A build after a new commit shows that commit, though the build folder was set up before it.
    std::string revision;
    // Asks git for the short hash of HEAD. Without git, or outside a repository, there is no
    // output, and the expected suffix becomes "unknown".
    if (FILE* git = popen("git -C '" VELMORA_SOURCE_DIR "' rev-parse --short HEAD 2>/dev/null", "r"))
    {
        // fgets reads at most 63 characters plus the terminator.
        char line[64] = {};
        if (std::fgets(line, sizeof(line), git) != nullptr)
            revision = line;
        pclose(git);
    }
    // The trailing newline or carriage return is cut, so only the hash is compared.
    while (!revision.empty() && (revision.back() == '\n' || revision.back() == '\r'))
        revision.pop_back();
    EXPECT_EQ(MainMenu::getVersionText(), "0.1.0-" + (revision.empty() ? std::string("unknown") : revision));
}

TEST_F(MainMenuTest, EachButtonCallsItsDocumentOperation)
{
    EXPECT_EQ(text("VelmoraVersionLabel"), "Version: " + MainMenu::getVersionText());
    EXPECT_NE(MainMenu::getVersionText().find('.'), std::string::npos);
    struct Case
    {
        const char* button;
        const char* label;
        int shown;      // shownWindows afterwards, from the start menu alone
        bool character; // a character is selected
    };
    const Case cases[] = {
        {"ServerJoinButton", "Join game", SHOW_JOIN_GAME, true},
        {"ServerHostButton", "Host game", SHOW_HOST_GAME, true},
        {"ServerJoinButton", "Join game", SHOW_START_MENU, false},
        {"CreditsButton", "Credits", SHOW_CREDITS, false},
        {"MainOptionsButton", "Options", SHOW_START_MENU | SHOW_OPTIONS, false},
        // Without any savegame, "Single player" begins with the character creation.
        {"SinglePlayerButton", "Single player", SHOW_CHAR_CREATE, false},
    };
    writeSavegame("Anna.sav", "Anna");
    for (const Case& c : cases)
    {
        // Cases with a character select Anna.sav, and the others clear the selection.
        m_document.setSaveFile(c.character ? "Anna.sav" : "");
        // Removing the file before the Single player click leaves no savegame at all, which sends
        // the click to character creation.
        if (std::string(c.button) == "SinglePlayerButton")
            std::filesystem::remove(saveFolder() + "Anna.sav");
        // Reset before each click, so the expected value is what one button does from the start
        // menu alone. For Options, the options window is added to the menu rather than replacing
        // it.
        gui().shownWindows = SHOW_START_MENU;
        EXPECT_EQ(text(std::string(c.button) + "Label"), c.label);
        click(c.button);
        EXPECT_EQ(gui().shownWindows, c.shown) << c.button;
    }
    // Left by the Join case without a character, and still there after the later cases.
    EXPECT_EQ(gui().warning, "Please select a character first!");

    // With the savegame written again and selected, Single player starts the game instead.
    writeSavegame("Anna.sav", "Anna");
    m_document.setSaveFile("Anna.sav");
    click("SinglePlayerButton");
    EXPECT_EQ(m_document.getGameState(), GAME_STATE_START);
}

TEST_F(MainMenuTest, TheSavegameListShowsWithTheButtonsThatNeedACharacter)
{
    menu->getCEGUIWindow()->setVisible(true);
    writeSavegame("Anna.sav", "Anna");
    // Already shown: no refresh.
    menu->setSavegameListVisible(true);
    EXPECT_EQ(menu->getSavegameList()->getRowCount(), 0);

    // Hiding the list also hides the three buttons that need a character, while Credits, Options
    // and End stay.
    menu->setSavegameListVisible(false);
    for (const char* widget : {"SaveGameSelectionFrame", "SinglePlayerButton", "ServerJoinButton", "ServerHostButton"})
        EXPECT_FALSE(visible(widget)) << widget;
    for (const char* widget : {"CreditsButton", "MainOptionsButton", "EndGameButton"})
        EXPECT_TRUE(visible(widget)) << widget;
    // Showing the list again refreshes it, so the new savegame appears.
    menu->setSavegameListVisible(true);
    EXPECT_TRUE(visible("SinglePlayerButton"));
    EXPECT_EQ(menu->getSavegameList()->getRowCount(), 1);
}

TEST_F(MainMenuTest, OnlyTheFirstShowingSelectsTheDefaultSavegameAndTheSheetIsClearWhileShown)
{
    writeSavegame("Anna.sav", "Anna");
    writeSavegame("Bert.sav", "Bert");
    Options::getInstance().setDefaultSavegame("Bert.sav");
    CEGUI::Window* root = menu->getCEGUIWindow();
    // The first showing selects Bert, the default from Options, fills the list with both files,
    // makes the sheet fully transparent and builds the scene.
    root->setVisible(true);
    EXPECT_EQ(m_document.getSaveFile(), saveFolder() + "Bert.sav");
    EXPECT_EQ(menu->getSavegameList()->getRowCount(), 2);
    EXPECT_EQ(m_sheet->getAlpha(), 0);
    EXPECT_TRUE(menu->isSceneBuilt());

    root->setVisible(false);
    // Hiding the menu makes the sheet opaque again.
    EXPECT_EQ(m_sheet->getAlpha(), 1);
    m_document.setSaveFile("Anna.sav");
    std::filesystem::remove(saveFolder() + "Bert.sav");
    // A later showing keeps the document's choice of Anna instead of the default, and the list is
    // refreshed to the single file left.
    root->setVisible(true);
    EXPECT_EQ(m_document.getSaveFile(), saveFolder() + "Anna.sav");
    EXPECT_EQ(menu->getSavegameList()->getRowCount(), 1);
}

TEST_F(MainMenuTest, TheDeleteQuestionIsPartOfTheMenuAndFollowsTheLanguage)
{
    EXPECT_EQ(widgetregistry::get("DeleteChar")->getParent(), menu->getCEGUIWindow());
    EXPECT_EQ(text("DeleteCharLabel"), "Really delete savegame?");
    // The labels are spoiled first so the test sees updateTranslation rewrite them, including the
    // delete question's button.
    widgetregistry::get("SinglePlayerButtonLabel")->setText("stale");
    widgetregistry::get("DeleteCharButton1")->setText("stale");
    menu->updateTranslation();
    EXPECT_EQ(text("SinglePlayerButtonLabel"), "Single player");
    EXPECT_EQ(text("DeleteCharButton1"), "Yes");
}
