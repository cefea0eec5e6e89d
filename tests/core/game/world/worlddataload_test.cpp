/*
 * Tests how World loads game data from the test data folder. Each test sets reload bits, calls
 * loadGameData through load, and checks three things: the "Loading ..." lines that were logged,
 * which records were replaced, and which editor components were marked dirty. SetUp installs a
 * folder lister and a recording ClientServices before any World exists. TearDown deletes the
 * World, clears the event system and object factory, then removes both hooks, so no state carries
 * over into the next test.
 */
#include "world.h"

#include "clientservices.h"
#include "dialogue.h"
#include "eventsystem.h"
#include "fixedobject.h"
#include "fraction.h"
#include "logcapture.h"
#include "objectfactory.h"
#include "projectile.h"
#include "quest.h"
#include "region.h"
#include "regiondata.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Root handed to the folder lister; the VELMORA_TEST_DATA prefix is joined with the literal at
// compile time.
const std::string DIR = VELMORA_TEST_DATA "/gamedata";

/// Records which content-editor components were marked.
class EditorServices : public ClientServices
{
public:
    explicit EditorServices(std::vector<std::string>* marks) : m_marks(marks) {}
    // Appends in call order, so tests compare the exact sequence of marks, repeats included.
    void markEditorComponentDirty(const std::string& component) override { m_marks->push_back(component); }

private:
    // Not owned: points at the fixture's m_marks, which lives until TearDown installs nullptr.
    std::vector<std::string>* m_marks;
};

class WorldDataLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::setDataFileLister(World::folderLister(DIR));
        // Installed before createWorld so the marks from a starting World's own first load are
        // recorded too.
        ClientServices::install(new EditorServices(&m_marks));
    }

    void TearDown() override
    {
        World::deleteWorld();
        EventSystem::cleanup();
        ObjectFactory::reset();
        ClientServices::install(nullptr);
        World::setDataFileLister(nullptr);
    }

    /// Loads with the bits; returns the "Loading ..." lines.
    std::vector<std::string> load(int bits)
    {
        World* world = World::getWorld();
        // Bits add to whatever is already pending; the check after loading proves loadGameData
        // cleared every one of them.
        world->addDataReloadBits(bits);
        // Captures only this load; m_lastLog keeps its whole text for the Duplicate and "No data"
        // checks.
        LogCapture log;
        EXPECT_TRUE(world->loadGameData());
        EXPECT_EQ(0, world->getDataReloadBits());
        m_lastLog = log.text();
        std::vector<std::string> loading;
        for (const std::string& line : log.lines())
        {
            // Keeps each matching line without its first four characters, so the result starts at
            // "Loading".
            if (line.find("Loading ") != std::string::npos)
                loading.push_back(line.substr(4));
        }
        return loading;
    }

    static std::string lua(const std::string& expression)
    {
        // Prefixing "return " makes the expression's value the return value, e.g.
        // lua("loaded_lua") gives "1" after one script run.
        EventSystem::doString(("return " + expression).c_str());
        return EventSystem::getReturnValue();
    }

    std::vector<std::string> m_marks;
    /// Everything the last load logged.
    std::string m_lastLog;
};

TEST_F(WorldDataLoadTest, AFullLoadReadsEveryKindInOrder)
{
    // A starting World loads everything once; a full reload reads it all again.
    World::createWorld(true, 0, true, 1);
    EXPECT_EQ(0, World::getWorld()->getDataReloadBits());
    EXPECT_NE(nullptr, World::getWorld()->getRegionData(3));
    // The first load already happened inside createWorld; clearing the marks lets the reload's
    // marks be checked on their own.
    EXPECT_EQ((std::vector<std::string>{"MonsterEditor", "FixedObjectEditor", "FOEditor"}), m_marks);
    m_marks.clear();
    std::vector<std::string> lines = load(DATA_WORLD_FULL_LOAD);
    // The list order is the order in which the kinds are read.
    EXPECT_EQ((std::vector<std::string>{"Loading lua files.", "Loading ability data.", "Loading monster data.",
                                        "Loading missile data.", "Loading fixed object data.", "Loading region data.",
                                        "Loading npc data.", "Loading quest data."}),
              lines);
    EXPECT_EQ((std::vector<std::string>{"MonsterEditor", "FixedObjectEditor", "FOEditor"}), m_marks);
    EXPECT_EQ("1", lua("loaded_lua"));
    EXPECT_NE(nullptr, ObjectFactory::getMonsterData("goblin"));
    EXPECT_NE(nullptr, ObjectFactory::getProjectileData("arrow"));
    EXPECT_EQ("TREASURE", ObjectFactory::getObjectType("chest"));
    World* world = World::getWorld();
    EXPECT_NE(nullptr, world->getRegionData(3));
    EXPECT_NE(nullptr, world->getQuest("rats"));
    EXPECT_EQ("town", world->getStartRegion());
    // Monster names and quest texts are in the game's domain, and nothing is left on the stack.
    EXPECT_EQ("velmora", ObjectFactory::getObjectName("goblin").getDomain());
    EXPECT_EQ("velmora", world->getQuest("rats")->getDomain());
    EXPECT_EQ("velmora-events", EventSystem::getGettextDomain());
}

// Each case marks the loaded records and then reloads with one bit; a record whose mark is gone
// was replaced. For example, DATA_MONSTERS must renew only the goblin's m_race.
TEST_F(WorldDataLoadTest, AReloadReplacesExactlyWhatItsBitsSay)
{
    World::createWorld(true, 0, true, 1);
    World* world = World::getWorld();
    load(DATA_WORLD_FULL_LOAD);
    Region* town = new Region(16, 16, 3, "town");
    Region* lost = new Region(16, 16, 8, "lost");
    world->insertRegion(3, std::unique_ptr<Region>(town));
    world->insertRegion(8, std::unique_ptr<Region>(lost));

    // Marks on the loaded records show which of them a reload replaced.
    auto mark = [world]
    {
        world->getRegionData(3)->m_ground = "marked";
        world->getQuest("rats")->setDomain("marked");
        // The factory hands out const data, so the marker is written through const_cast.
        const_cast<MonsterBasicData*>(ObjectFactory::getMonsterData("goblin"))->m_race = "marked";
        const_cast<FixedObjectData*>(ObjectFactory::getFixedObjectData("tree"))->m_layer = 99;
    };
    struct Case
    {
        int bits;
        std::vector<std::string> lines;
        bool monstersNew, objectsNew, worldNew;
    };
    const Case cases[] = {
        {DATA_LUA, {"Loading lua files."}, false, false, false},
        {DATA_MONSTERS, {"Loading monster data."}, true, false, false},
        {DATA_OBJECTS, {"Loading fixed object data."}, false, true, false},
        {DATA_EVENTS, {"Loading region data.", "Loading npc data.", "Loading quest data."}, false, false, true},
    };
    for (const Case& c : cases)
    {
        mark();
        EXPECT_EQ(c.lines, load(c.bits)) << c.bits;
        // Each kind is released before it is read, so nothing is a duplicate.
        EXPECT_EQ(std::string::npos, m_lastLog.find("Duplicate")) << c.bits;
        EXPECT_EQ(c.monstersNew, ObjectFactory::getMonsterData("goblin")->m_race != "marked") << c.bits;
        EXPECT_EQ(c.objectsNew, ObjectFactory::getFixedObjectData("tree")->m_layer != 99) << c.bits;
        EXPECT_EQ(c.worldNew, world->getRegionData(3)->m_ground != "marked") << c.bits;
        EXPECT_EQ(c.worldNew, world->getQuest("rats")->getDomain() != "marked") << c.bits;
    }
    // The value goes from 1 to 2 because, among the cases, only DATA_LUA ran the scripts again.
    EXPECT_EQ("2", lua("loaded_lua"));
    // Existing regions take their data's events again.
    EXPECT_NE(std::string::npos, m_lastLog.find("No data for region 8"));
    EXPECT_EQ(world->getRegionData(3)->m_events.size(), town->getEvents().size());
    EXPECT_EQ(0u, lost->getEvents().size());
}

TEST_F(WorldDataLoadTest, AClientKeepsWhatItsServerSentAndLoadsNoWorldData)
{
    // false makes this a client World.
    World::createWorld(false, 0, true, 1);
    World* world = World::getWorld();
    load(DATA_WORLD_FULL_LOAD);
    EventSystem::doString("server_quest = {}; quests.server_quest = server_quest");
    world->createFraction("sent_by_server");
    world->addQuest("server_quest", new Quest(TranslatableString("Sent", ""), "server_quest"));
    RegionData* data = new RegionData;
    data->m_name = "town";
    world->registerRegionData(data, 3);

    std::vector<std::string> lines = load(DATA_EVENTS);
    // On a client, DATA_EVENTS reads nothing and drops the registered region data, yet keeps the
    // fraction and quest that came from outside.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(nullptr, world->getRegionData(3));
    EXPECT_NE(Fraction::NOFRACTION, world->getFractionId("sent_by_server"));
    EXPECT_NE(nullptr, world->getQuest("server_quest"));
}

TEST_F(WorldDataLoadTest, ANewLuaStateRunsTheScriptsAgain)
{
    World::createWorld(true, 0, true, 1);
    load(DATA_WORLD_FULL_LOAD);
    EventSystem::doString("loaded_lua = 10");
    // DATA_SCRIPT_ENGINE together with DATA_LUA gives a fresh Lua state in which the scripts run
    // again, so loaded_lua is back to 1 rather than 10.
    load(DATA_SCRIPT_ENGINE | DATA_LUA);
    EXPECT_EQ("1", lua("loaded_lua"));
    // The projectile effect compiled in the old state is not run in the new one.
    EXPECT_NE(nullptr, ObjectFactory::getProjectileData("arrow"));
    LogCapture log;
    // The arrow's effect reference was compiled in the old state, so executing it fails and
    // arrow_hits is never set.
    EXPECT_FALSE(EventSystem::executeCodeReference(ObjectFactory::getProjectileData("arrow")->m_effectCode));
    EXPECT_EQ("nil", lua("tostring(arrow_hits)"));
}

TEST_F(WorldDataLoadTest, TheApplicationsPartReleasesBeforeItReads)
{
    // The second round would log duplicates or "already exists" if the first round's records were
    // not released before reading.
    for (int round = 0; round < 2; ++round)
    {
        LogCapture log;
        World::loadApplicationData(DATA_PLAYERCLASSES | DATA_OBJECTS);
        EXPECT_FALSE(log.contains("Duplicate")) << log.text();
        EXPECT_FALSE(log.contains("already exists")) << log.text();
    }
    EXPECT_NE(nullptr, ObjectFactory::getPlayerBasicData("warrior"));
    EXPECT_NE(nullptr, ObjectFactory::getObjectGroup("camp1"));
    // "$tree" in "meadow" resolves through the loaded template data to "oak".
    EXPECT_EQ("oak", ObjectFactory::resolveObjectTemplate("meadow", "$tree"));
    std::list<PlayerLook> looks;
    ObjectFactory::getPlayerLooks("warrior", looks);
    EXPECT_EQ(3u, looks.size());
}
} // namespace
