/*
 * Drives Document through its game states: from GAME_STATE_NONE on the start menu through START,
 * CONNECT and RUNNING, and out by SHUTDOWN, WRITE_SAVEGAME and END, or to QUIT when the window
 * closes. Button handlers such as onButtonSaveExitConfirm and onWindowClose set the state and each
 * update(ms) moves it on, while the tests check GuiState's sheet, windows and change flags,
 * whether the World exists, and the save file's bytes. DocumentFixture gives m_document, m_player,
 * m_network, the fake clock m_clock and the save-file helpers; StatusNetwork is a client network
 * whose status the test sets.
 */
#include "document.h"
#include "documenttestutil.h"
#include "fakeclientnetwork.h"
#include "network.h"
#include "protocolversion.h"
#include "zephnetworkpacket.h"

#include <gtest/gtest.h>

using documenttest::DocumentFixture;
using documenttest::savegameFile;

TEST(Document, StartScreenClickShowsTheStartMenuOnlyFromNothingOrTheCredits)
{
    struct Case
    {
        int shown;
        int expected;
        int flags;
    };
    // Only an empty window set or the credits turn into the start menu with
    // GUI_CHANGE_SHOWN_WINDOWS; with the character creation or the start menu and options shown,
    // the click changes nothing and sets no flag.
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
        // Flags are cleared first so the check sees only what onStartScreenClick sets.
        document.getGuiState().changeFlags = 0;
        document.onStartScreenClick();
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
    // The confirm moves to SHUTDOWN at once and leaves only the control panel shown; each
    // update(10) after it goes one state on: WRITE_SAVEGAME, END, then NONE on the start menu.
    document.onButtonSaveExitConfirm();
    EXPECT_EQ(document.getGameState(), GAME_STATE_SHUTDOWN);
    EXPECT_EQ(document.getGuiState().shownWindows, SHOW_CONTROL_PANEL);

    document.update(10);
    EXPECT_EQ(document.getGameState(), GAME_STATE_WRITE_SAVEGAME);
    document.update(10);
    EXPECT_EQ(document.getGameState(), GAME_STATE_END);
    // Flags are cleared before the last frame, so the sheet and window flags checked come from the
    // return to the start menu.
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
    // 401 ms spent in SHUTDOWN is past the limit, so the state goes to END without WRITE_SAVEGAME;
    // the shutdown test below shows that 400 ms still leads to WRITE_SAVEGAME.
    document.update(401);
    EXPECT_EQ(document.getGameState(), GAME_STATE_END);
}

TEST(Document, ReloadRequestsAddUpUntilCleared)
{
    Document document;
    // Requests are ORed: 0x20 and 0x4000 give 0x4020, and clearing resets them to 0.
    document.requestDataReload(0x20);
    document.requestDataReload(0x4000);
    EXPECT_EQ(document.getDataReloadRequest(), 0x4020);
    document.clearDataReloadRequest();
    EXPECT_EQ(document.getDataReloadRequest(), 0);
}

TEST_F(DocumentFixture, SaveFileNamesStayInsideTheSaveFolder)
{
    writeFile(saveFile("default.sav"), savegameFile("hero", {"r", "l"}));
    // A name under "./save/" is accepted, turned into a path in the user's ".velmora/save" folder,
    // and its savegame's player is loaded.
    m_document->setSaveFile("./save/default.sav");
    EXPECT_NE(m_document->getSaveFile().find(".velmora/save/default.sav"), std::string::npos);
    // Each refused name empties the save file and drops the player that the accepted name loaded.
    for (const char* bad : {"../escape.sav", "./save/../x.sav", "a/b.sav", "", ".hidden.sav", "x.txt"})
    {
        m_document->setSaveFile(bad);
        EXPECT_EQ(m_document->getSaveFile(), "") << bad;
        EXPECT_EQ(m_document->getPlayer(), nullptr) << bad;
    }
}

namespace
{
/// A client's network whose connection status the test sets; it sends nothing anywhere.
class StatusNetwork : public Network
{
public:
    void kill() override {}
    void update() override {}
    int numberSlotMessages(int) override { return 0; }
    // No message is ever handed out: the count is 0 and a pop gives nullptr.
    void popSlotMessage(NetworkPacket*& data, int) override { data = nullptr; }
    void pushSlotMessage(NetworkPacket*, int, int) override {}
    // Packets are made and released through ZEPHNetworkPacket with this network's version.
    NetworkPacket* createPacket() override { return ZEPHNetworkPacket::create(getVersion()); }
    void deallocatePacket(NetworkPacket* packet) override { ZEPHNetworkPacket::release(packet); }
    int getSlotStatus(int) override { return m_status; }
    void setSlotStatus(int status, int) override { m_status = status; }
    // The status every slot reports; the tests below use 0 to keep a client in CONNECT, 1 to let
    // it run, and -1 to -4 to end the connection with an error dialog.
    int m_status = 0;
};
} // namespace

TEST_F(DocumentFixture, OptionsAndAutosaveWaitStrictlyLongerThanAMinute)
{
    // The options file is removed so its appearance shows the timed save of options; the savegame
    // is removed after the start so only the autosave can bring it back.
    std::string options = Document::getOptionsPath();
    m_files.push_back(options);
    std::remove(options.c_str());
    std::string save = saveFile("auto.sav");
    writeFile(save, savegameFile("hero", {"r", "l"}));
    m_document->setSaveFile("auto.sav");
    startGame();
    std::remove(save.c_str());

    // At exactly 60000 ms neither timer fires: the wait must be longer than a minute.
    m_clock.now = 60000;
    m_document->update(1);
    EXPECT_FALSE(std::ifstream(options).is_open());
    EXPECT_FALSE(std::ifstream(save).is_open());
    // Half a millisecond more is enough: both files are written, the savegame as "0", the player's
    // record and "\n0 \n".
    m_clock.now = 60000.5;
    m_document->update(1);
    EXPECT_TRUE(std::ifstream(options).is_open());
    EXPECT_EQ(readFile(save), "0" + documenttest::recordOf(*m_player) + "\n0 \n");
    // Both timers restarted.
    std::remove(options.c_str());
    // 120000 ms is only 59999.5 ms after the last writes, so nothing is written again.
    m_clock.now = 120000;
    m_document->update(1);
    EXPECT_FALSE(std::ifstream(options).is_open());
}

TEST_F(DocumentFixture, TheSaveExitQuestionPausesOnlyASinglePlayerGame)
{
    startGame();
    World* world = World::getWorld();
    // The same running game is checked as single player and then as multiplayer.
    for (bool single : {true, false})
    {
        m_document->setSinglePlayer(single);
        gui().shownWindows = SHOW_SAVE_EXIT;
        // With the save-and-exit question shown, update(50) leaves the World's 10 s timer where it
        // was in single player and adds the 50 ms in multiplayer.
        float before = world->getTimerValue(World::TIMER_10000MS);
        m_document->update(50);
        EXPECT_EQ(world->getTimerValue(World::TIMER_10000MS), single ? before : before + 50) << single;
    }
}

TEST_F(DocumentFixture, ShutdownWritesTheSavegameThenDestroysTheWorld)
{
    std::string save = saveFile("bye.sav");
    writeFile(save, savegameFile("hero", {"r", "l"}));
    m_document->setSaveFile("bye.sav");
    startGame();
    // The name is changed after the start so the written file differs from the one that was
    // loaded.
    m_player->setName(TranslatableString("leaving", ""));
    const std::string written = "0" + documenttest::recordOf(*m_player) + "\n0 \n";
    m_document->onButtonSaveExitConfirm();
    // Confirming sends exactly one command, COMMAND_SAVE_EXIT.
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].m_code, COMMAND_SAVE_EXIT);

    // 400 ms in SHUTDOWN is not yet overdue, so the normal path through WRITE_SAVEGAME is taken
    // and the file is written on the way to END.
    m_document->update(400);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_WRITE_SAVEGAME);
    m_document->update(10);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_END);
    EXPECT_EQ(readFile(save), written);
    m_document->update(10);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE);
    EXPECT_EQ(World::getWorld(), nullptr);
    // The start menu shows the character as it was saved.
    ASSERT_NE(m_document->getPlayer(), nullptr);
    EXPECT_EQ(m_document->getPlayer()->getOwnName().getRawText(), "leaving");
    EXPECT_EQ(m_document->getSaveFile(), save);
    EXPECT_TRUE(gui().changeFlags & GUI_CHANGE_CHARACTER_PREVIEW);

    // A second shutdown after 400 ms summed goes to the end without a savegame.
    writeFile(save, "0kept   \n0 \n");
    startGame();
    // SHUTDOWN set by hand with 401 ms skips WRITE_SAVEGAME, so the marker content "0kept   \n0
    // \n" must stay untouched.
    m_document->setGameState(GAME_STATE_SHUTDOWN);
    m_document->update(401);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_END);
    m_document->update(10);
    EXPECT_EQ(readFile(save), "0kept   \n0 \n");
}

TEST_F(DocumentFixture, AWindowCloseEndsTheGameAsSaveAndExitDoesThenQuits)
{
    // How the game stands at the close: the savegame is written at the close itself when the hero
    // plays, never before he is in the game.
    enum Setup
    {
        PLAYING,
        ASKED_TO_SAVE_AND_EXIT,
        PLAYING_UNWRITABLE,
        CONNECTING,
        CONNECTION_LOST,
        LEAVING,
        START_MENU,
    };
    struct Case
    {
        Setup setup;
        bool written;
        bool leaveCommand;
    };
    // written: after the close the file holds the changed game; leaveCommand: the close sends
    // COMMAND_SAVE_EXIT. A connection being made and the start menu save nothing, an unwritable
    // file still sends the command, and a lost connection or a leave already under way is saved
    // without a new command.
    const Case cases[] = {
        {PLAYING, true, true},      {ASKED_TO_SAVE_AND_EXIT, true, true}, {PLAYING_UNWRITABLE, false, true},
        {CONNECTING, false, false}, {CONNECTION_LOST, true, false},       {LEAVING, true, false},
        {START_MENU, false, false},
    };
    const std::string path = saveFile("closed.sav");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setup);
        const std::string old = savegameFile("old", {"r", "l"});
        writeFile(path, old);
        m_document->setSaveFile("closed.sav");
        // startChangedGame starts a game from the old savegame and yields the content a save of
        // the changed game writes; the start-menu case starts no game.
        const std::string changed = c.setup != START_MENU ? startChangedGame() : std::string();
        if (c.setup == ASKED_TO_SAVE_AND_EXIT)
            gui().shownWindows = SHOW_SAVE_EXIT;
        if (c.setup == PLAYING_UNWRITABLE)
        {
            // A folder at the temporary name makes SafeFile::write fail, as the SafeFile tests
            // show.
            ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
        }
        if (c.setup == CONNECTING)
        {
            // A connecting game has no local player yet, so the World's one is removed.
            World::getWorld()->setLocalPlayer(nullptr);
            m_document->setGameState(GAME_STATE_CONNECT);
        }
        if (c.setup == CONNECTION_LOST)
        {
            m_document->setGameState(GAME_STATE_NONE);
            gui().shownWindows = SHOW_ERROR_DIALOG;
        }
        if (c.setup == LEAVING)
        {
            m_document->onButtonSaveExitConfirm();
            // The file is set back to the old savegame just before the close, so a changed file
            // afterwards can only come from the close or the frames after it.
            writeFile(path, old);
        }
        // A game being left already sends no second leave command.
        const size_t commandsBefore = m_network != nullptr ? commands().size() : 0;

        LogCapture log;
        m_document->onWindowClose();
        if (c.written)
        {
            EXPECT_EQ(readFile(path), changed) << "written at the close, before any frame";
        }
        // The World owns the connection and goes with it.
        if (m_network != nullptr)
        {
            // A leave command shows as growth of the command list since before the close.
            const bool left = commands().size() > commandsBefore;
            EXPECT_EQ(left, c.leaveCommand);
            if (left)
            {
                EXPECT_EQ(commands().back().m_code, COMMAND_SAVE_EXIT);
            }
        }
        // The pointer would dangle once the frames below destroy the World.
        m_network = nullptr;
        // At most five frames of 10 ms are allowed to reach GAME_STATE_QUIT.
        for (int frame = 0; frame < 5 && m_document->getGameState() != GAME_STATE_QUIT; ++frame)
            m_document->update(10);
        EXPECT_EQ(m_document->getGameState(), GAME_STATE_QUIT);
        EXPECT_EQ(World::getWorld(), nullptr);
        EXPECT_EQ(readFile(path), c.written ? changed : old);
        // savedSinceEndRequest must tell whether the close led to a written savegame.
        EXPECT_EQ(m_document->savedSinceEndRequest(), c.written);
        if (c.setup == PLAYING_UNWRITABLE)
        {
            rmdir((path + ".tmp").c_str());
            // The failed write is reported in the log.
            EXPECT_TRUE(log.contains("the game could not be saved"));
        }
        // The next case starts anew.
        m_document = std::make_unique<Document>(m_clock.clock());
        m_player = nullptr;
    }
}

TEST_F(DocumentFixture, AnEndThatQuitsAtOnceKeepsTheLastChange)
{
    // Where the game stands when the first request to end comes.
    enum Setup
    {
        PLAYING,
        CONNECTION_LOST,
        LEAVING,
        WRITING,
    };
    // How the program quits without the rest of the game's end: a second request in the frame of the
    // close or in the next one, or a close that is overdue after a frame too slow for the end.
    enum End
    {
        TWO_IN_ONE_FRAME,
        SECOND_NEXT_FRAME,
        OVERDUE,
    };
    const std::string path = saveFile("quit.sav");
    // Every setup is combined with every way to end, twelve runs, each on a fresh Document.
    for (Setup setup : {PLAYING, CONNECTION_LOST, LEAVING, WRITING})
    {
        for (End end : {TWO_IN_ONE_FRAME, SECOND_NEXT_FRAME, OVERDUE})
        {
            SCOPED_TRACE(testing::Message() << "setup " << setup << ", end " << end);
            writeFile(path, savegameFile("old", {"r", "l"}));
            m_document->setSaveFile("quit.sav");
            startChangedGame();
            if (setup == CONNECTION_LOST)
            {
                m_document->setGameState(GAME_STATE_NONE);
                gui().shownWindows = SHOW_ERROR_DIALOG;
            }
            if (setup == LEAVING || setup == WRITING)
                m_document->onButtonSaveExitConfirm();
            if (setup == WRITING)
                m_document->update(10);
            // Before the close each setup is in its expected state: LEAVING in SHUTDOWN, WRITING
            // in WRITE_SAVEGAME after one frame, PLAYING in RUNNING and the lost connection in
            // NONE.
            ASSERT_EQ(m_document->getGameState(), setup == LEAVING   ? GAME_STATE_SHUTDOWN
                                                  : setup == WRITING ? GAME_STATE_WRITE_SAVEGAME
                                                  : setup == PLAYING ? GAME_STATE_RUNNING
                                                                     : GAME_STATE_NONE);
            // The last change: a name that no savegame written before the request holds.
            m_player->setName(TranslatableString("last", ""));
            const std::string last = "0" + documenttest::recordOf(*m_player) + "\n0 \n";

            m_document->onWindowClose();
            if (end == SECOND_NEXT_FRAME)
                m_document->update(10);
            if (end == OVERDUE)
                m_document->update(1300);
            // quitNow ends at once; whatever the state, the file must then hold the name set after
            // the request, and savedSinceEndRequest is true.
            m_document->quitNow();
            EXPECT_EQ(m_document->getGameState(), GAME_STATE_QUIT);
            EXPECT_EQ(readFile(path), last);
            EXPECT_TRUE(m_document->savedSinceEndRequest());

            // The World is deleted and the network pointer dropped by hand, so the next run starts
            // without them.
            World::deleteWorld();
            m_network = nullptr;
            m_document = std::make_unique<Document>(m_clock.clock());
            m_player = nullptr;
        }
    }
}

TEST_F(DocumentFixture, AStartInTheFrameOfTheWindowsCloseStartsNothing)
{
    struct Case
    {
        void (Document::*start)();
        const char* logged;
    };
    // Each start button is pressed right after onWindowClose in the same frame: the state stays
    // QUIT, the next frame leaves no World, and the log names the start that was refused.
    const Case cases[] = {
        {&Document::onButtonStartSinglePlayer, "the game does not start"},
        {&Document::onButtonStartHostGame, "the game does not host"},
        {&Document::onButtonStartJoinGame, "the game does not join"},
    };
    writeFile(saveFile("hero.sav"), savegameFile("hero", {"town", "gate"}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logged);
        m_document->setSaveFile("hero.sav");
        LogCapture log;
        m_document->onWindowClose();
        (m_document.get()->*c.start)();
        EXPECT_EQ(m_document->getGameState(), GAME_STATE_QUIT);
        m_document->update(10);
        EXPECT_EQ(World::getWorld(), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
        m_document = std::make_unique<Document>(m_clock.clock());
    }
}

TEST_F(DocumentFixture, ALostDisplaySavesTheGameInPlayOnly)
{
    enum Setup
    {
        PLAYING,
        CONNECTING,
        CONNECTION_LOST,
        JOIN_FAILED,
        START_MENU,
    };
    struct Case
    {
        Setup setup;
        bool written;
    };
    // Only a game in play is saved: a running one, and one whose connection was lost while its
    // World still holds the hero; connecting, a failed join without a hero and the start menu
    // write nothing.
    const Case cases[] = {
        {PLAYING, true}, {CONNECTING, false}, {CONNECTION_LOST, true}, {JOIN_FAILED, false}, {START_MENU, false},
    };
    const std::string path = saveFile("lost.sav");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setup);
        const std::string old = savegameFile("old", {"r", "l"});
        writeFile(path, old);
        m_document->setSaveFile("lost.sav");
        const std::string changed = c.setup != START_MENU ? startChangedGame() : std::string();
        if (c.setup == CONNECTING)
        {
            World::getWorld()->setLocalPlayer(nullptr);
            m_document->setGameState(GAME_STATE_CONNECT);
        }
        if (c.setup == CONNECTION_LOST || c.setup == JOIN_FAILED)
            m_document->setGameState(GAME_STATE_NONE);
        // The connection failed before the host sent the hero: his World has none.
        if (c.setup == JOIN_FAILED)
            World::getWorld()->setLocalPlayer(nullptr);

        EXPECT_EQ(m_document->hasGameInPlay(), c.written);
        // saveGameInPlay reports success in every case, also where there is nothing to save.
        EXPECT_TRUE(m_document->saveGameInPlay());
        EXPECT_EQ(readFile(path), c.written ? changed : old);
        World::deleteWorld();
        m_network = nullptr;
        m_document = std::make_unique<Document>(m_clock.clock());
        m_player = nullptr;
    }
}

TEST_F(DocumentFixture, AServerLoadsTheSavegameAndStartsRunning)
{
    // Key 2 is reserved by the options and target 600 is no ability key: both are dropped.
    writeFile(saveFile("hero.sav"), savegameFile("hero", {"town", "gate"}, "4 \n2 106 \n30 105 \n44 320 \n45 600 \n"));
    m_document->setSaveFile("hero.sav");
    ASSERT_NE(m_document->getPlayer(), nullptr);
    // Starting goes to START, then to CONNECT once the first update has made the World, then to
    // RUNNING once the second has loaded the hero.
    m_document->onButtonStartSinglePlayer();
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_START);
    m_document->update(10);
    ASSERT_NE(World::getWorld(), nullptr);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_CONNECT);
    m_document->update(10);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_RUNNING);
    ASSERT_NE(World::getWorld()->getLocalPlayer(), nullptr);
    EXPECT_EQ(World::getWorld()->getLocalPlayer()->getOwnName().getRawText(), "hero");
    // The start waited on the clock once, for 200 ms.
    EXPECT_EQ(m_clock.waits, std::vector<float>{200});
    EXPECT_EQ(gui().shownWindows, SHOW_CONTROL_PANEL);
    EXPECT_EQ(gui().sheet, GuiState::GAME_SCREEN);
    EXPECT_EQ(m_document->getShortkeys(), (std::map<int, int>{{30, 105}, {44, 320}}));
}

TEST_F(DocumentFixture, ALoadThatCannotStartEndsTheGameOnce)
{
    struct Case
    {
        const char* content; // null: no file
        int state;
        int shown;
    };
    // A missing file, "1binary" and a bare "0" all fail to load the hero: the state goes to END in
    // the same frame, the control panel stays, and the next frame removes the World.
    const Case cases[] = {
        {nullptr, GAME_STATE_END, SHOW_CONTROL_PANEL},
        {"1binary", GAME_STATE_END, SHOW_CONTROL_PANEL},
        {"0", GAME_STATE_END, SHOW_CONTROL_PANEL},
    };
    for (const Case& c : cases)
    {
        std::string save = saveFile("broken.sav");
        // A valid savegame is written first so setSaveFile takes the name; the file is broken only
        // afterwards.
        writeFile(save, savegameFile("hero", {"r", "l"}));
        m_document->setSaveFile("broken.sav");
        if (c.content == nullptr)
            std::remove(save.c_str());
        else
            writeFile(save, c.content);
        // The World is made by hand as a server's and the state set to CONNECT, where the savegame
        // gets loaded.
        World::createWorld(true, 0, true, 1);
        m_document->setServer(true);
        m_document->setGameState(GAME_STATE_CONNECT);
        gui().shownWindows = SHOW_CONTROL_PANEL;
        LogCapture log;
        m_document->update(10);
        EXPECT_EQ(m_document->getGameState(), c.state) << c.content;
        EXPECT_EQ(gui().shownWindows, c.shown) << c.content;
        EXPECT_EQ(World::getWorld()->getLocalPlayer(), nullptr);
        m_document->update(10);
        EXPECT_EQ(World::getWorld(), nullptr);
        EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE);
    }
}

TEST_F(DocumentFixture, WithoutASavegameTheCharacterCreationShowsAndTheWorldIsGone)
{
    // No save file is set, so the server's start makes a World with no hero, and the next frame
    // removes it and opens the character creation on the main menu.
    m_document->setServer(true);
    m_document->setGameState(GAME_STATE_START);
    m_document->update(10);
    ASSERT_NE(World::getWorld(), nullptr);
    m_document->update(10);
    EXPECT_EQ(World::getWorld(), nullptr);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE);
    EXPECT_EQ(gui().shownWindows, SHOW_CHAR_CREATE);
    EXPECT_EQ(gui().sheet, GuiState::MAIN_MENU);
}

TEST_F(DocumentFixture, AClientLoadsWhenConnectedAndLeavesOnEveryConnectionFailure)
{
    std::string save = saveFile("client.sav");
    writeFile(save, savegameFile("hero", {"r", "l"}));
    m_document->setSaveFile("client.sav");
    // Each failing status, -1 to -4, is tried while connecting and while running; each ends in an
    // error dialog but keeps the World until the dialog is confirmed.
    for (int status : {-1, -2, -3, -4})
    {
        for (int state : {GAME_STATE_CONNECT, GAME_STATE_RUNNING})
        {
            World::createWorld(false, 0, true, 2);
            // The World takes the network; the test keeps the raw pointer only to set its status.
            StatusNetwork* network = new StatusNetwork;
            World::getWorld()->setNetwork(network);
            m_document->setServer(false);
            m_document->setSinglePlayer(false);
            m_document->setGameState(state);
            gui().shownWindows = SHOW_CONTROL_PANEL;
            network->m_status = status;
            m_document->update(10);
            EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE) << status << " " << state;
            EXPECT_EQ(gui().shownWindows, SHOW_ERROR_DIALOG) << status;
            EXPECT_NE(World::getWorld(), nullptr);
            // Confirming the dialog leaves through shutdown, savegame and end.
            m_document->onButtonErrorDialogConfirm();
            // One frame for each step of the leave; after the third the World is gone.
            m_document->update(10);
            m_document->update(10);
            m_document->update(10);
            EXPECT_EQ(World::getWorld(), nullptr);
            EXPECT_EQ(gui().shownWindows, SHOW_START_MENU);
        }
    }

    World::createWorld(false, 0, true, 2);
    StatusNetwork* network = new StatusNetwork;
    World::getWorld()->setNetwork(network);
    m_document->setGameState(GAME_STATE_CONNECT);
    // Status 0 keeps the client waiting in CONNECT; status 1 lets it load the hero and run.
    m_document->update(10);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_CONNECT);
    network->m_status = 1;
    m_document->update(10);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_RUNNING);
    EXPECT_NE(World::getWorld()->getLocalPlayer(), nullptr);
}

TEST_F(DocumentFixture, AHostOfAnotherVersionEndsTheJoinAndTheJoinWindowNamesBothVersions)
{
    const std::string save = saveFile("client.sav");
    const std::string record = savegameFile("hero", {"r", "l"});
    writeFile(save, record);
    m_document->setSaveFile("client.sav");
    for (int state : {GAME_STATE_CONNECT, GAME_STATE_RUNNING})
    {
        World::createWorld(false, 0, true, 2);
        FakeClientNetwork* network = new FakeClientNetwork;
        World::getWorld()->setNetwork(network);
        // The fake host refuses the join with a version the Document reports as "9".
        network->refuseAs(protocolversion::fromWord(9u << 16));
        m_document->setServer(false);
        m_document->setSinglePlayer(false);
        m_document->setGameState(state);
        gui().sheet = GuiState::GAME_SCREEN;
        gui().shownWindows = SHOW_CONTROL_PANEL;
        // Two frames bring the client back to the main menu with the join window and no World,
        // whether the refusal comes while connecting or while running.
        m_document->update(10);
        m_document->update(10);
        EXPECT_EQ(World::getWorld(), nullptr) << state;
        EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE) << state;
        EXPECT_EQ(gui().sheet, GuiState::MAIN_MENU) << state;
        EXPECT_EQ(gui().shownWindows, SHOW_JOIN_GAME) << state;
        EXPECT_EQ(m_document->getJoinRefusal().hostVersion, "9") << state;
        // The refusal names both the host's version and this build's protocolversion::CURRENT for
        // the join window.
        EXPECT_EQ(m_document->getJoinRefusal().ownVersion, std::to_string(protocolversion::CURRENT)) << state;
        EXPECT_EQ(readFile(save), record) << "nothing was played, so nothing is saved";
    }
    // Opening the join window again forgets it; so does the start of any game.
    m_document->onButtonJoinGame();
    EXPECT_TRUE(m_document->getJoinRefusal().hostVersion.empty());
}

TEST_F(DocumentFixture, StartButtonsNeedACharacter)
{
    struct Case
    {
        void (Document::*button)();
        const char* attempt;
        int shown; // with a character
        int state; // with a character
    };
    // Without a character each button refuses, warns and logs; with one, single player goes to
    // GAME_STATE_START and leaves the windows as they were, while host and join open their own
    // window beside the options.
    const Case cases[] = {
        {&Document::onButtonStartSinglePlayer, "start", SHOW_START_MENU, GAME_STATE_START},
        {&Document::onButtonHostGame, "host", SHOW_HOST_GAME | SHOW_OPTIONS, GAME_STATE_NONE},
        {&Document::onButtonJoinGame, "join", SHOW_JOIN_GAME | SHOW_OPTIONS, GAME_STATE_NONE},
    };
    writeFile(saveFile("start.sav"), savegameFile("hero", {"r", "l"}));
    for (const Case& c : cases)
    {
        // An empty name clears the selected character.
        m_document->setSaveFile("");
        m_document->setGameState(GAME_STATE_NONE);
        gui().shownWindows = SHOW_START_MENU | SHOW_OPTIONS;
        gui().changeFlags = 0;
        LogCapture log;
        (m_document.get()->*c.button)();
        EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE);
        EXPECT_EQ(gui().shownWindows, SHOW_START_MENU | SHOW_OPTIONS);
        EXPECT_EQ(gui().warning, "Please select a character first!");
        EXPECT_TRUE(log.contains(std::string("Tried to ") + c.attempt + " a game without a selected char!"));

        // The warning is cleared by hand so the check below shows the second press sets none.
        gui().warning.clear();
        m_document->setSaveFile("start.sav");
        gui().shownWindows = SHOW_START_MENU | SHOW_OPTIONS;
        (m_document.get()->*c.button)();
        EXPECT_EQ(m_document->getGameState(), c.state) << c.attempt;
        EXPECT_EQ(gui().shownWindows, c.shown == SHOW_START_MENU ? SHOW_START_MENU | SHOW_OPTIONS : c.shown);
        EXPECT_TRUE(gui().warning.empty());
    }
}
