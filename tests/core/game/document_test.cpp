/*
 * Tests Document's GUI and game state without a world: the start-screen click, the sheet and
 * change flags a new Document starts with, the save-and-exit sequence stepped through update, the
 * shutdown time limit, the merging of data-reload bits and the checks on savegame file names. Each
 * test builds its own Document with the default constructor.
 */
#include "document.h"

#include <gtest/gtest.h>

TEST(Document, StartScreenClickShowsTheStartMenuOnlyFromNothingOrTheCredits)
{
    // Each case gives the shown windows before the click, the windows expected after it and the
    // change flag it must raise; flags 0 means the click left the GUI untouched.
    struct Case
    {
        int shown;
        int expected;
        int flags;
    };
    const Case cases[] = {
        {0, SHOW_START_MENU, GUI_CHANGE_SHOWN_WINDOWS},
        {SHOW_CREDITS, SHOW_START_MENU, GUI_CHANGE_SHOWN_WINDOWS},
        {SHOW_CHAR_CREATE, SHOW_CHAR_CREATE, 0},
        {SHOW_START_MENU | SHOW_OPTIONS, SHOW_START_MENU | SHOW_OPTIONS, 0},
    };
    for (const Case& c : cases)
    {
        Document document;
        document.getGuiState().shownWindows = c.shown;
        // Cleared so the check sees only flags raised by the click, not the sheet and window flags
        // a new Document starts with.
        document.getGuiState().changeFlags = 0;
        document.onStartScreenClick();
        // Streaming c.shown names the failing case in the output.
        EXPECT_EQ(document.getGuiState().shownWindows, c.expected) << c.shown;
        EXPECT_EQ(document.getGuiState().changeFlags, c.flags) << c.shown;
    }
}

TEST(Document, StartsOnTheStartMenuSheetWithSheetAndWindowsToApply)
{
    Document document;
    EXPECT_EQ(document.getGameState(), GAME_STATE_NONE);
    EXPECT_EQ(document.getGuiState().sheet, GuiState::MAIN_MENU);
    EXPECT_EQ(document.getGuiState().changeFlags, GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS);
    EXPECT_TRUE(document.isSinglePlayer());
    EXPECT_FALSE(document.isServer());
}

TEST(Document, SaveAndExitEndsTheGameThroughTheSavegameStateBackToTheStartMenu)
{
    Document document;
    document.setGameState(GAME_STATE_RUNNING);
    document.getGuiState().sheet = GuiState::GAME_SCREEN;
    document.getGuiState().shownWindows = SHOW_SAVE_EXIT;
    document.onButtonSaveExitConfirm();
    EXPECT_EQ(document.getGameState(), GAME_STATE_SHUTDOWN);
    EXPECT_EQ(document.getGuiState().shownWindows, SHOW_CONTROL_PANEL);

    // Each 10 ms update moves one state on: shutdown, then write savegame, then end, then none.
    document.update(10);
    EXPECT_EQ(document.getGameState(), GAME_STATE_WRITE_SAVEGAME);
    document.update(10);
    EXPECT_EQ(document.getGameState(), GAME_STATE_END);
    // Cleared before the last step so the flags checked come only from returning to the main menu.
    document.getGuiState().changeFlags = 0;
    document.update(10);
    EXPECT_EQ(document.getGameState(), GAME_STATE_NONE);
    EXPECT_EQ(document.getGuiState().sheet, GuiState::MAIN_MENU);
    EXPECT_EQ(document.getGuiState().shownWindows, SHOW_START_MENU);
    EXPECT_EQ(document.getGuiState().changeFlags, GUI_CHANGE_SHEET | GUI_CHANGE_SHOWN_WINDOWS);
}

TEST(Document, AStuckShutdownSkipsTheSavegame)
{
    Document document;
    document.setGameState(GAME_STATE_SHUTDOWN);
    // One update of 401 ms in the shutdown state leads straight to GAME_STATE_END, while the 10 ms
    // step in the previous test went to GAME_STATE_WRITE_SAVEGAME.
    document.update(401);
    EXPECT_EQ(document.getGameState(), GAME_STATE_END);
}

TEST(Document, ReloadRequestsAddUpUntilCleared)
{
    Document document;
    document.requestDataReload(0x20);
    document.requestDataReload(0x4000);
    // Both requests are kept together: 0x20 and 0x4000 give 0x4020.
    EXPECT_EQ(document.getDataReloadRequest(), 0x4020);
    document.clearDataReloadRequest();
    EXPECT_EQ(document.getDataReloadRequest(), 0);
}

TEST(Document, SaveFileNamesStayInsideTheSaveFolder)
{
    Document document;
    document.setSaveFile("./save/default.sav");
    // Only the tail of the path is checked, because the base directory in front of it differs
    // between machines.
    EXPECT_NE(document.getSaveFile().find(".velmora/save/default.sav"), std::string::npos);
    // Parent-directory steps, a folder other than save and an empty name are all refused, and each
    // refusal also clears the valid name set before.
    for (const char* bad : {"../escape.sav", "./save/../x.sav", "a/b.sav", ""})
    {
        document.setSaveFile(bad);
        EXPECT_EQ(document.getSaveFile(), "") << bad;
    }
}
