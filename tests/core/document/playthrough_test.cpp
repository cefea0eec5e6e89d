// A whole game on the game's own data without a display: a new character made
// through the Document, the trader's quest taken and finished, the goblins killed,
// a sale and a purchase, the savegame written on leaving and loaded into a new game.

#include "document.h"
#include "logcapture.h"
#include "options.h"
#include "playthrough.h"
#include "world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
/// Milliseconds of one frame.
const float FRAME = 50.0f;

class PlayThroughTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedOptions = Options::getInstance();
        PlayThrough::makeSaveFolder();
        m_file = Document::getSavePath(m_name + ".sav");
        std::remove(m_file.c_str());
        ASSERT_TRUE(PlayThrough::loadApplicationData(VELMORA_GAME_DATA));
    }

    void TearDown() override
    {
        m_document.reset();
        PlayThrough::unloadApplicationData();
        std::remove(m_file.c_str());
        std::remove((m_file + ".tmp").c_str());
        Options::getInstance() = m_savedOptions;
    }

    DocumentClock clock()
    {
        DocumentClock c;
        c.now = [this] { return m_now; };
        c.wait = [](float) {};
        return c;
    }

    /// One frame of the Document (and so of the World).
    void frame()
    {
        m_now += FRAME;
        m_document->update(FRAME);
    }

    /// Frames until the Document's game runs with the hero in a region; false after a minute of game time.
    bool startSinglePlayer()
    {
        m_document->onButtonStartSinglePlayer();
        auto placed = []
        {
            Player* hero = PlayThrough::localPlayer();
            return hero != nullptr && hero->getRegion() != nullptr && hero->getState() == GameObject::STATE_ACTIVE;
        };
        for (int i = 0; i < 1200 && !(m_document->getGameState() == GAME_STATE_RUNNING && placed()); ++i)
            frame();
        return m_document->getGameState() == GAME_STATE_RUNNING && placed();
    }

    /// Frames with the play's looks until it is done, half an hour of game time at most (the hunt may cost
    /// a death or two); a failure says where it stood and what it did.
    ::testing::AssertionResult playToEnd(PlayThrough& play, const std::vector<std::string>& steps)
    {
        int frames = 0;
        for (; frames < 36000 && play.getPhase() != PlayThrough::DONE; ++frames)
        {
            frame();
            play.step(FRAME);
            if (m_document->getGameState() != GAME_STATE_RUNNING)
                return ::testing::AssertionFailure() << "the game stopped after " << frames << " frames";
        }
        if (play.getPhase() == PlayThrough::DONE)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << PlayThrough::phaseName(play.getPhase()) << " after " << frames
                                             << " frames; steps: " << ::testing::PrintToString(steps);
    }

    /// A name of this process only: the tests may run side by side in one folder.
    const std::string m_name = "Playthrough Hero " + std::to_string(getpid());
    static constexpr int SEED = 20;
    Options m_savedOptions;
    double m_now = 0;
    std::unique_ptr<Document> m_document;
    std::string m_file;
};

TEST_F(PlayThroughTest, NewCharacterFinishesTheGoblinQuestTradesAndKeepsItAll)
{
    LogCapture errors(LOGLEVEL_ERROR | LOGLEVEL_WARNING);
    // The start menu: a new warrior, named, its file written.
    m_document.reset(new Document(clock()));
    ASSERT_TRUE(PlayThrough::createCharacter(*m_document, m_name));
    ASSERT_EQ(m_file, m_document->getSaveFile());

    ASSERT_TRUE(startSinglePlayer()) << errors.text();
    Player* hero = PlayThrough::localPlayer();
    EXPECT_EQ(World::getWorld()->getStartRegion(), hero->getRegion()->getName());
    EXPECT_EQ(0, PlayThrough::questState());

    // One forest and one fight every run: the world seed of the time of day would make a new one each time.
    World::getWorld()->setSeed(SEED);

    std::vector<std::string> steps;
    PlayThrough play([&steps](const std::string& line) { steps.push_back(line); });
    ASSERT_TRUE(playToEnd(play, steps));
    hero = PlayThrough::localPlayer();
    EXPECT_EQ(2, PlayThrough::questState());
    EXPECT_LE(PlayThrough::KILLS_NEEDED, PlayThrough::questKills());
    // The sale paid, the purchase cost, and the draught is in the bag.
    EXPECT_FALSE(play.getSoldItem().empty());
    EXPECT_EQ(0, PlayThrough::countItems(hero, play.getSoldItem()));
    EXPECT_GT(play.getGoldAfterSale(), play.getGoldBeforeTrade());
    EXPECT_LT(hero->getEquipement()->getGold(), play.getGoldAfterSale());
    EXPECT_EQ(play.getDraughtsBeforePurchase() + 1, PlayThrough::countItems(hero, PlayThrough::BOUGHT));
    const std::string carried = PlayThrough::inventory(hero);

    // Save and exit, as the menu does: the savegame is written on the way out.
    m_document->onButtonSaveExitClicked();
    m_document->onButtonSaveExitConfirm();
    for (int i = 0; i < 100 && World::getWorld() != nullptr; ++i)
        frame();
    ASSERT_EQ(nullptr, World::getWorld());
    std::ifstream file(m_file);
    std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The quest's line in the script section (blanks are written as "#~#").
    EXPECT_NE(std::string::npos, saved.find("goblins#~#=#~#{")) << saved;
    EXPECT_NE(std::string::npos, saved.find("finished#~#=#~#true")) << saved;

    // A new game from the file.
    m_document.reset(new Document(clock()));
    m_document->setSaveFile(m_name + ".sav");
    ASSERT_NE(nullptr, m_document->getPlayer());
    ASSERT_TRUE(startSinglePlayer());
    hero = PlayThrough::localPlayer();
    EXPECT_EQ(2, PlayThrough::questState());
    EXPECT_LE(PlayThrough::KILLS_NEEDED, PlayThrough::questKills());
    EXPECT_EQ(carried, PlayThrough::inventory(hero));
    EXPECT_EQ("", errors.text());
}

// In this forest the goblins' camp holds four goblins, and the packs show themselves only to someone who
// comes near them, far off the way from the entry to the camp: the hunter looks for them round the forest.
TEST_F(PlayThroughTest, HunterLooksRoundTheForestForGoblinsNotYetShown)
{
    m_document.reset(new Document(clock()));
    ASSERT_TRUE(PlayThrough::createCharacter(*m_document, m_name));
    ASSERT_TRUE(startSinglePlayer());
    World::getWorld()->setSeed(26);

    std::vector<std::string> steps;
    PlayThrough play([&steps](const std::string& line) { steps.push_back(line); });
    ASSERT_TRUE(playToEnd(play, steps));
    EXPECT_LE(PlayThrough::KILLS_NEEDED, PlayThrough::questKills());
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "search")) << ::testing::PrintToString(steps);
}
} // namespace
