/*
 * Tests for how a Document writes, reads and guards savegames, run through DocumentFixture in a
 * save folder that belongs to this process. Each test writes or breaks files on disk, drives the
 * Document through its buttons, setSaveFile, writeSavegame or update, and then compares the raw
 * file text with what recordOf and savegameFile build. The tests cover the layout of key bindings,
 * the naming rules for new characters and the single-player start flow. They also cover round
 * trips, broken files and non-regular files, lock files shared by two Documents, and write
 * failures, including a process killed in the middle of a write.
 */
#include "documenttestutil.h"
#include "gamedata.h"
#include "logcapture.h"
#include "random.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using documenttest::DocumentFixture;
using documenttest::recordOf;
using documenttest::savegameFile;

TEST_F(DocumentFixture, SavegameLayoutHoldsOnlyTheAbilityKeysInKeyOrder)
{
    std::string path = saveFile("layout.sav");
    writeFile(path, savegameFile("old", {"r", "l"}));
    m_document->setSaveFile("layout.sav");
    startGame();
    m_player->setRevivePosition(RegionLocation{"town", "gate"});
    // Key 45 bound to 1000 never appears in the expected text below, so only some of the installed
    // bindings reach the file.
    m_document->installShortkey(44, 320);
    m_document->installShortkey(30, 105);
    m_document->installShortkey(45, 1000);
    // The character's record, then the key bindings.
    const std::string record = "0" + recordOf(*m_player) + "\n";

    ASSERT_TRUE(m_document->writeSavegame(true));
    // The count comes first, then one "key value" line per binding in ascending key order, so 30
    // is written before 44 even though 44 was installed first.
    EXPECT_EQ(readFile(path), record + "2 \n30 105 \n44 320 \n");
    ASSERT_TRUE(m_document->writeSavegame(false));
    // With false, the expected text has a count of 0 and no trailing newline, even though bindings
    // are installed.
    EXPECT_EQ(readFile(path), record + "0 ");

    // Binding a key to 0 removes it, so the next write with true gives a count of 0 followed by a
    // newline.
    m_document->installShortkey(44, 0);
    m_document->installShortkey(30, 0);
    ASSERT_TRUE(m_document->writeSavegame(true));
    EXPECT_EQ(readFile(path), record + "0 \n");
}

TEST_F(DocumentFixture, ANewCharacterIsWrittenOnlyUnderAFreeSafeName)
{
    m_document->createNewPlayer(worldtest::TEST_PLAYER_CLASS, PlayerLook());
    ASSERT_NE(m_document->getPlayer(), nullptr);
    std::string path = saveFile("Anna Lee.sav");
    ASSERT_TRUE(m_document->createNewCharacter("Anna Lee"));
    EXPECT_EQ(m_document->getPlayer()->getOwnName().getRawText(), "Anna Lee");
    // A freshly created character has no bindings, so the file ends with "0 " and no newline.
    EXPECT_EQ(readFile(path), "0" + recordOf(*m_document->getPlayer()) + "\n0 ");
    EXPECT_EQ(m_document->getSaveFile(), path);
    EXPECT_EQ(Options::getInstance().getDefaultSavegame(), "Anna Lee.sav");
    EXPECT_EQ(gui().shownWindows, SHOW_START_MENU);

    // A taken name changes nothing, not even the selected file.
    writeFile(saveFile("Taken.sav"), savegameFile("someone else"));
    m_document->createNewPlayer(worldtest::TEST_PLAYER_CLASS, PlayerLook());
    // The file Taken.sav already exists, so the call fails and leaves that file exactly as it was.
    EXPECT_FALSE(m_document->createNewCharacter("Taken"));
    EXPECT_EQ(readFile(Document::getSavePath("Taken.sav")), savegameFile("someone else"));
    EXPECT_EQ(m_document->getSaveFile(), path);
    EXPECT_EQ(Options::getInstance().getDefaultSavegame(), "Anna Lee.sav");

    // Each name is refused: path separators, a leading dot, the empty name, a control character,
    // 32 bytes of 'a', and a semicolon.
    const std::string unsafe[] = {
        "../x", "a/b", "a\\b", ".hidden", "", "tab\tname", std::string(32, 'a'), "semi;colon",
    };
    for (const std::string& name : unsafe)
    {
        EXPECT_FALSE(m_document->createNewCharacter(name)) << name;
        EXPECT_EQ(m_document->getSaveFile(), path) << name;
    }
    // This shows that "../x" did not escape the save folder into the user folder.
    EXPECT_FALSE(std::ifstream(PlatformHelper::getBaseDirectory() + PlatformHelper::getUserDirectoryName() + "/x.sav")
                     .is_open());
    // A name of 31 letters, one of them beyond ASCII, is the longest.
    const std::string longest = std::string(30, 'a') + "\xc3\xa9";
    // These are 32 bytes but only 31 characters, and they are accepted while 32 'a' is refused, so
    // the limit counts characters rather than bytes.
    std::string longestPath = saveFile(longest + ".sav");
    EXPECT_TRUE(m_document->createNewCharacter(longest));
    EXPECT_TRUE(std::ifstream(longestPath).is_open());
}

TEST_F(DocumentFixture, SinglePlayerWithoutSavegamesCreatesTheCharacterFirstAndThenStarts)
{
    // The user folder is created fresh in SetUp, so it starts with no savegames.
    ASSERT_FALSE(Document::hasSavegames());
    m_document->onButtonStartSinglePlayer();
    EXPECT_EQ(gui().shownWindows, SHOW_CHAR_CREATE);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE);
    EXPECT_TRUE(gui().warning.empty());

    // The creation's first look makes the character; its name writes the file and the game starts.
    m_document->createNewPlayer("warrior", PlayerLook());
    std::string path = saveFile("First.sav");
    // A refused name leaves the game unstarted; only a name that succeeds starts it.
    EXPECT_FALSE(m_document->createNewCharacter("../First"));
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE);
    ASSERT_TRUE(m_document->createNewCharacter("First"));
    EXPECT_EQ(m_document->getSaveFile(), path);
    // Creating a character from the single-player button starts a single-player game with this
    // Document as its server.
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_START);
    EXPECT_TRUE(m_document->isSinglePlayer());
    EXPECT_TRUE(m_document->isServer());

    // With a savegame there, the button asks for a selection; the list's own button only creates.
    m_document->setGameState(GAME_STATE_NONE);
    // With no character selected and First.sav on disk, the button warns instead of opening
    // character creation.
    m_document->setSaveFile("");
    m_document->onButtonStartSinglePlayer();
    EXPECT_EQ(gui().warning, "Please select a character first!");
    m_document->onButtonCreateNewChar();
    m_document->createNewPlayer("warrior", PlayerLook());
    saveFile("Second.sav");
    // After onButtonCreateNewChar, the new character is only written, and the start menu comes
    // back.
    ASSERT_TRUE(m_document->createNewCharacter("Second"));
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_NONE);
    EXPECT_EQ(gui().shownWindows, SHOW_START_MENU);
}

TEST_F(DocumentFixture, AWrittenCharacterReadsBackTheSame)
{
    std::string path = saveFile("round.sav");
    writeFile(path, savegameFile("x", {"y", "z"}));
    m_document->setSaveFile("round.sav");
    startGame();
    m_player->setName(TranslatableString("Mira the Bold", ""));
    m_player->setRevivePosition(RegionLocation{"harbour", "pier 3"});
    ASSERT_TRUE(m_document->writeSavegame(true));
    // Deleting the world drops the player, so the getPlayer check below must come from reading the
    // file.
    World::deleteWorld();

    m_document->setSaveFile("round.sav");
    ASSERT_NE(m_document->getPlayer(), nullptr);
    Player* player = m_document->getPlayer();
    EXPECT_EQ(player->getOwnName().getRawText(), "Mira the Bold");
    EXPECT_EQ(player->getRevivePosition().m_region, "harbour");
    EXPECT_EQ(player->getRevivePosition().m_location, "pier 3");
    // Selecting a savegame that loads also makes it the default.
    EXPECT_EQ(Options::getInstance().getDefaultSavegame(), "round.sav");
}

TEST_F(DocumentFixture, BrokenSavegamesAreRefusedWithoutACrash)
{
    struct Case
    {
        std::string content;
        bool selected; // setSaveFile reads a character
        int state;     // after the load attempt
        std::map<int, int> keys;
    };
    // A whole character record; the key bindings that follow it are broken in many ways.
    const std::string hero = savegameFile("hero", {"r", "l"}, "");
    // Cases in order: an empty file, a first character other than "0", a bare "0", and half a
    // record. Then whole records with no bindings, an impossible count, a negative count, a count
    // of 3 with only one complete pair, and a bad key after the first pair. Each bad count drops
    // every binding; a broken pair keeps the pairs read before it.
    const Case cases[] = {
        // Not a text savegame: the character selected before stays.
        {"", true, GAME_STATE_END, {}},
        {"1" + hero.substr(1) + "0 ", true, GAME_STATE_END, {}},
        {"0", false, GAME_STATE_END, {}},
        {hero.substr(0, hero.size() / 2), false, GAME_STATE_END, {}},
        {hero, true, GAME_STATE_RUNNING, {}},
        {hero + "99999 \n30 105 \n", true, GAME_STATE_RUNNING, {}},
        {hero + "-5 \n30 105 \n", true, GAME_STATE_RUNNING, {}},
        {hero + "3 \n30 105 \n44", true, GAME_STATE_RUNNING, {{30, 105}}},
        {hero + "2 \n30 105 \nxx 320 \n", true, GAME_STATE_RUNNING, {{30, 105}}},
    };
    std::string path = saveFile("broken.sav");
    for (const Case& c : cases)
    {
        // A good file is selected first, so a character is loaded, and then the broken content
        // replaces it and is selected again; this shows whether the earlier character stays.
        writeFile(path, savegameFile("hero", {"r", "l"}));
        m_document->setSaveFile("broken.sav");
        writeFile(path, c.content);
        m_document->setSaveFile("broken.sav");
        EXPECT_EQ(m_document->getPlayer() != nullptr, c.selected) << c.content;

        // A server world in the connect state loads the selected savegame on update; a file that
        // cannot be loaded ends the game.
        World::createWorld(true, 0, true, 1);
        m_document->setServer(true);
        m_document->setGameState(GAME_STATE_CONNECT);
        m_document->update(10);
        EXPECT_EQ(m_document->getGameState(), c.state) << c.content;
        EXPECT_EQ(m_document->getShortkeys(), c.keys) << c.content;
        World::deleteWorld();
    }
}

TEST_F(DocumentFixture, ASavegameOrOptionsFileThatIsNoRegularFileIsSkippedWithoutWaiting)
{
    // Nothing ever writes into the FIFOs: opening one to read must not wait for a writer.
    const std::string fifo = saveFile("fifo.sav");
    // Nothing ever writes into this FIFO, so a blocking open for reading would hang the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string folder = saveFile("folder.sav");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string good = saveFile("good.sav");
    // Each round first selects good.sav, so the null player checked afterwards comes from the
    // failed selection.
    for (const char* name : {"fifo.sav", "folder.sav"})
    {
        LogCapture log;
        writeFile(good, savegameFile("good"));
        m_document->setSaveFile("good.sav");
        ASSERT_NE(m_document->getPlayer(), nullptr);
        m_document->setSaveFile(name);
        EXPECT_EQ(m_document->getPlayer(), nullptr) << name;
        EXPECT_EQ(m_document->getSaveFile(), "") << name;
        // Each round has its own LogCapture, so the count checks that exactly one message is
        // logged per failure.
        EXPECT_EQ(log.count(std::string("Could not load file ") + name + ": not a regular file"), 1u) << name;
    }

    // The chosen savegame replaced by a FIFO before the game loads it: the game ends.
    m_document->setSaveFile("good.sav");
    // The selection is made while good.sav is still a regular file, and only then is it swapped
    // for a FIFO, so the failure happens at load time.
    std::remove(good.c_str());
    ASSERT_EQ(0, mkfifo(good.c_str(), 0600));
    World::createWorld(true, 0, true, 1);
    m_document->setServer(true);
    m_document->setGameState(GAME_STATE_CONNECT);
    m_document->update(10);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_END);

    const std::string options = Document::getOptionsPath();
    // The options path is registered here so that TearDown removes the FIFO.
    m_files.push_back(options);
    ASSERT_EQ(0, mkfifo(options.c_str(), 0600));
    LogCapture log;
    EXPECT_FALSE(m_document->loadSettings());
    EXPECT_EQ(log.count("not a regular file"), 1u);
}

TEST_F(DocumentFixture, AHeroInPlayInAnotherCopyCannotBeOpenedASecondTimeButOtherHeroesCan)
{
    writeFile(saveFile("Anna.sav"), savegameFile("Anna"));
    writeFile(saveFile("Bert.sav"), savegameFile("Bert"));
    // Lock files are named ".<savegame>.lock" in the save folder and are registered here for
    // cleanup.
    m_files.push_back(Document::getSavePath(".Anna.sav.lock"));
    m_files.push_back(Document::getSavePath(".Bert.sav.lock"));
    m_document->setSaveFile("Anna.sav");
    m_document->onButtonStartSinglePlayer();
    ASSERT_EQ(m_document->getGameState(), GAME_STATE_START);
    // The copy holding the lock does not count its own hero as in play elsewhere.
    EXPECT_FALSE(m_document->isHeroInPlayElsewhere(m_document->getSaveFile()));

    // Another copy on the same user folder: every way into a game with Anna is refused.
    Document other;
    other.setSaveFile("Anna.sav");
    EXPECT_TRUE(other.isHeroInPlayElsewhere(other.getSaveFile()));
    struct Way
    {
        const char* name;
        void (Document::*button)();
    };
    const Way ways[] = {
        {"single player", &Document::onButtonStartSinglePlayer},
        {"host", &Document::onButtonHostGame},
        {"join", &Document::onButtonJoinGame},
        {"start hosting", &Document::onButtonStartHostGame},
        {"start joining", &Document::onButtonStartJoinGame},
    };
    for (const Way& way : ways)
    {
        LogCapture log;
        // The GUI is reset before each button, so the checks show that the button changed nothing
        // but the warning.
        other.getGuiState().shownWindows = SHOW_START_MENU;
        other.getGuiState().warning.clear();
        (other.*way.button)();
        EXPECT_EQ(other.getGameState(), GAME_STATE_NONE) << way.name;
        EXPECT_EQ(other.getGuiState().shownWindows, SHOW_START_MENU) << way.name;
        EXPECT_EQ(other.getGuiState().warning, Document::HERO_IN_PLAY_WARNING) << way.name;
        EXPECT_EQ(log.count("Anna.sav is in play in another copy of the program"), 1u) << way.name;
    }

    // It plays another hero.
    other.setSaveFile("Bert.sav");
    other.onButtonStartSinglePlayer();
    EXPECT_EQ(other.getGameState(), GAME_STATE_START);

    // The end of the first copy's game frees Anna.
    m_document->setGameState(GAME_STATE_END);
    // The update in the END state releases Anna's lock.
    m_document->update(10);
    Document third;
    third.setSaveFile("Anna.sav");
    third.onButtonStartSinglePlayer();
    EXPECT_EQ(third.getGameState(), GAME_STATE_START);
    // Now the third copy holds Anna, so the first copy sees her as in play elsewhere.
    EXPECT_TRUE(m_document->isHeroInPlayElsewhere(m_document->getSaveFile()));
}

TEST_F(DocumentFixture, AFailedWriteKeepsTheOldFile)
{
    std::string path = saveFile("keep.sav");
    const std::string old = savegameFile("old", {"r", "l"});
    writeFile(path, old);
    m_document->setSaveFile("keep.sav");
    startGame();
    // A folder where the temporary file should go makes the write fail.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    LogCapture log;
    EXPECT_FALSE(m_document->writeSavegame(true));
    // Removing the folder lets the later write succeed.
    rmdir((path + ".tmp").c_str());
    EXPECT_TRUE(log.contains("cannot open save file: " + path));
    // The failure happens on the temporary path, so the target file keeps its old text.
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(m_document->getSaveFile(), path);
    EXPECT_TRUE(m_document->writeSavegame(true));
    EXPECT_EQ(readFile(path), "0" + recordOf(*m_player) + "\n0 \n");
}

TEST_F(DocumentFixture, ASavegameThatCannotBeWrittenKeepsThePlayerInTheGame)
{
    std::string path = saveFile("stay.sav");
    const std::string old = savegameFile("old", {"r", "l"});
    writeFile(path, old);
    m_document->setSaveFile("stay.sav");
    startGame();
    const std::string written = "0" + recordOf(*m_player) + "\n0 \n";
    // A folder where the temporary file should go makes every write fail, as a read-only folder does.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    // This is the save-and-exit confirmation window the button belongs to.
    gui().shownWindows = SHOW_SAVE_EXIT;
    m_document->onButtonSaveExitConfirm();
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_RUNNING);
    // No command was sent, so the player did not leave the game.
    EXPECT_TRUE(commands().empty()) << "the player did not leave";
    EXPECT_EQ(gui().warning, Document::SAVE_FAILED_WARNING);
    // The confirmation window is replaced by the control panel, so the player keeps playing.
    EXPECT_EQ(gui().shownWindows, SHOW_CONTROL_PANEL);
    EXPECT_EQ(readFile(path), old);
    EXPECT_NE(World::getWorld(), nullptr);

    // The autosave fails as well; the player was told already.
    gui().warning.clear();
    EXPECT_FALSE(m_document->writeSavegame(true));
    // writeSavegame returns false without setting the warning again.
    EXPECT_TRUE(gui().warning.empty());
    // A second try to leave says it again.
    m_document->onButtonSaveExitConfirm();
    EXPECT_EQ(gui().warning, Document::SAVE_FAILED_WARNING);
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_RUNNING);

    // Once the file can be written, the game is saved and left.
    rmdir((path + ".tmp").c_str());
    gui().warning.clear();
    m_document->onButtonSaveExitConfirm();
    // A successful save sends exactly one COMMAND_SAVE_EXIT and moves the game to SHUTDOWN.
    EXPECT_EQ(m_document->getGameState(), GAME_STATE_SHUTDOWN);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].m_code, COMMAND_SAVE_EXIT);
    EXPECT_EQ(readFile(path), written);
    EXPECT_TRUE(gui().warning.empty());
}

TEST_F(DocumentFixture, AKillDuringAnAutosaveNeverLosesTheCharacter)
{
    std::string path = saveFile("kill.sav");
    const std::string first = savegameFile("first", {"r", "l"});
    writeFile(path, first);
    m_document->setSaveFile("kill.sav");
    startGame();
    // A large record makes each write take long enough to be cut in the middle.
    m_player->setRevivePosition(RegionLocation{"r", std::string(400000, 'x')});
    // A fixed seed makes the kill delays the same on every run.
    Random::srand(23);
    for (int round = 0; round < 30; ++round)
    {
        // The child rewrites the savegame forever with alternating names, never returning, until
        // the parent kills it. The parent's player keeps its own name, since the child changes
        // only its copy.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (int i = 0;; ++i)
            {
                m_player->setName(TranslatableString(i % 2 == 0 ? "even" : "odd", ""));
                m_document->writeSavegame(true);
            }
        }
        // The child is given 1000 microseconds plus a random extra from Random::randi(20000)
        // before SIGKILL.
        usleep(static_cast<useconds_t>(1000 + Random::randi(20000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        // The parent reloads whatever is on disk after the kill.
        m_document->setSaveFile("kill.sav");
        ASSERT_NE(m_document->getPlayer(), nullptr) << round;
        std::string name = m_document->getPlayer()->getOwnName().getRawText();
        EXPECT_TRUE(name == "first" || name == "even" || name == "odd") << name;
        std::string content = readFile(path);
        // The file is either the untouched original or a full record larger than the 400000-byte
        // location, never a cut-off one.
        EXPECT_TRUE(content == first || content.size() > 400000) << round;
    }
}
