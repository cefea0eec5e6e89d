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
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// Milliseconds of one frame.
const float FRAME = 50.0f;

/// Watches a hero's first fight in the forest: the goblins that show themselves together (within a few
/// steps of each other in one frame) are a pack, and the pack of the first goblin that comes near the
/// hero is the one he meets first. Decided when the pack is dead or the hero is, or when he goes home
/// alive.
class FirstPack
{
public:
    /// One look after a frame of the given milliseconds; true once decided.
    bool look(float ms)
    {
        Player* me = PlayThrough::localPlayer();
        Region* region = me != nullptr ? me->getRegion() : nullptr;
        if (region == nullptr || region->getName() != "forest")
        {
            // Gone home alive after the fight: the goblins left of the pack are out of it.
            m_beaten = m_pack >= 0 && me != nullptr && me->getState() == GameObject::STATE_ACTIVE;
            return m_beaten;
        }
        m_time += ms;
        note(region);
        if (m_pack < 0)
        {
            for (const auto& [id, pack] : m_packOf)
            {
                WorldObject* goblin = region->getObject(id);
                if (goblin != nullptr && goblin->getState() == GameObject::STATE_ACTIVE &&
                    goblin->getPosition().distanceTo(me->getPosition()) < CONTACT)
                {
                    m_pack = pack;
                    m_start = m_time;
                }
            }
            return false;
        }
        if (me->getState() != GameObject::STATE_ACTIVE)
            return true;
        for (const auto& [id, pack] : m_packOf)
        {
            WorldObject* goblin = region->getObject(id);
            if (pack == m_pack && goblin != nullptr && goblin->getState() == GameObject::STATE_ACTIVE)
                return m_time - m_start > LIMIT;
        }
        m_beaten = true;
        return true;
    }

    bool beaten() const { return m_beaten; }
    /// Milliseconds from the first contact to the end of the fight.
    double fightTime() const { return m_time - m_start; }
    int packSize() const
    {
        int size = 0;
        for (const auto& entry : m_packOf)
            size += entry.second == m_pack ? 1 : 0;
        return size;
    }

private:
    /// How near a goblin comes for the fight to have begun, how near the goblins of a pack show themselves,
    /// and how long a fight may last.
    static constexpr float CONTACT = 6.0f;
    static constexpr float PACK = 8.0f;
    static constexpr double LIMIT = 180000.0;

    void note(Region* region)
    {
        std::vector<WorldObject*> fresh;
        for (const auto& entry : region->getObjects())
        {
            WorldObject* object = entry.second;
            if (object->isCreature() && object->getType() == "MONSTER" &&
                object->getSubtype().compare(0, 6, "goblin") == 0 && m_packOf.count(object->getId()) == 0)
                fresh.push_back(object);
        }
        for (size_t i = 0; i < fresh.size(); ++i)
        {
            int pack = m_packs;
            for (size_t j = 0; j < i; ++j)
                if (fresh[j]->getPosition().distanceTo(fresh[i]->getPosition()) < PACK)
                    pack = m_packOf[fresh[j]->getId()];
            if (pack == m_packs)
                ++m_packs;
            m_packOf[fresh[i]->getId()] = pack;
        }
    }

    double m_time = 0;
    double m_start = 0;
    std::map<int, int> m_packOf;
    int m_packs = 0;
    int m_pack = -1;
    bool m_beaten = false;
};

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

// A new hero of either class with the starting kit walks east into the forest and takes on the first goblins
// he meets, clicking at a person's pace and drinking a draught at half health: he beats that pack in most
// forests, the goblins' camp with its chief among them.
TEST_F(PlayThroughTest, ANewHeroOfEitherClassBeatsTheFirstGoblinPackInMostForests)
{
    const int SEEDS = 10;
    for (const char* playerClass : {"warrior", "archer"})
    {
        int beaten = 0;
        double fightTime = 0;
        std::ostringstream runs;
        for (int seed = 1; seed <= SEEDS; ++seed)
        {
            m_document.reset(new Document(clock()));
            ASSERT_TRUE(PlayThrough::createCharacter(*m_document, m_name, playerClass));
            ASSERT_TRUE(startSinglePlayer());
            World::getWorld()->setSeed(seed);
            std::vector<std::string> steps;
            PlayThrough play([&steps](const std::string& line) { steps.push_back(line); });
            play.setPace(700.0f, 0.5f);
            FirstPack fight;
            bool decided = false;
            for (int frames = 0; frames < 12000 && !decided; ++frames)
            {
                frame();
                play.step(FRAME);
                decided = fight.look(FRAME);
            }
            ASSERT_TRUE(decided) << playerClass << " in forest " << seed << ": no fight within ten minutes, "
                                 << ::testing::PrintToString(steps) << "; before:" << runs.str();
            runs << " " << seed << (fight.beaten() ? "+" : "-") << fight.packSize() << "/"
                 << static_cast<int>(fight.fightTime() / 1000.0) << "s";
            if (fight.beaten())
            {
                ++beaten;
                fightTime += fight.fightTime();
            }
            // Every forest from the same start: the quest's count and the scripts' state go with the game.
            m_document.reset();
            PlayThrough::unloadApplicationData();
            std::remove(m_file.c_str());
            ASSERT_TRUE(PlayThrough::loadApplicationData(VELMORA_GAME_DATA));
        }
        std::printf("%s: %d of %d first packs beaten, %.1f s a fight on average; forest+/-pack/time:%s\n", playerClass,
                    beaten, SEEDS, beaten > 0 ? fightTime / beaten / 1000.0 : 0.0, runs.str().c_str());
        EXPECT_GE(beaten, 8) << playerClass << ":" << runs.str();
    }
}
} // namespace
