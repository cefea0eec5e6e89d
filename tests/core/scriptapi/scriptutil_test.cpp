/*
 * Checks the remaining utility script functions: the current region's name, item deletion,
 * clearing a creature's scripted commands, the music list, renderer statistics read through
 * installed client services, and re-registration in a fresh Lua state. Each test calls the
 * function with and without a region, or with and without client services, and checks the state
 * left behind.
 */
#include "clientservices.h"
#include "item.h"
#include "scriptapitestutil.h"

#include "creaturetestutil.h"

using namespace scriptapitest;

namespace
{
/// Renderer statistics of a client, and how often they were reset.
class StatisticsServices : public ClientServices
{
public:
    // Counts clears through a pointer owned by the caller and returns fixed statistics. The
    // counter must outlive the installed services.
    void clearRenderStatistics() override { ++*m_clears; }
    RenderStatistics getRenderStatistics() override
    {
        RenderStatistics statistics;
        statistics.m_averageFps = 59.5f;
        statistics.m_worstFps = 30.0f;
        statistics.m_worstFrameTime = 33.0f;
        statistics.m_triangleCount = 12000;
        statistics.m_batchCount = 80;
        return statistics;
    }

    explicit StatisticsServices(int* clears) : m_clears(clears) {}

private:
    int* m_clears;
};

// Joins the five statistic fields with commas, so a single string compares them all.
const char* const STATISTICS = "(function() local s = getOgreStatistics() return s.avgFPS .. ',' .. s.worstFPS .. "
                               "',' .. s.worstFrameTime .. ',' .. s.triangleCount .. ',' .. s.batchCount end)()";
} // namespace

TEST_F(ScriptApiTest, GetRegionNamesTheCurrentRegion)
{
    EXPECT_EQ(value("getRegion()"), "testregion");
    EXPECT_EQ(value("getRegion()", nullptr), "nil");
}

TEST_F(ScriptApiTest, DeleteItemForgetsAPlacedItemAndDeletesAnUnplacedOne)
{
    // The placed item belongs to someone else: it must outlive the script.
    Item* placed = new Item();
    placed->m_subtype = "sword";
    {
        EventSystem::ScriptRun scriptRun;
        EventSystem::setItem(placed);
        EventSystem::setItemPlaced(true);
        // A placed item is only dropped from the script: the current item and the placed flag are
        // cleared, and the object stays alive for the test to delete.
        run("deleteItem() probe()");
    }
    EXPECT_EQ(probe().item, nullptr);
    EXPECT_FALSE(probe().itemPlaced);
    EXPECT_EQ(placed->m_subtype, "sword");
    delete placed;

    // An unplaced one is the engine's and goes (a leak or a double delete shows under the sanitizers).
    {
        EventSystem::ScriptRun scriptRun;
        EventSystem::setItem(new Item());
        // The second deleteItem finds no current item and must do nothing.
        run("deleteItem() probe() deleteItem()");
    }
    EXPECT_EQ(probe().item, nullptr);
}

TEST_F(ScriptApiTest, ClearUnitCommandsEmptiesACreaturesScriptedCommands)
{
    auto* creature = new creaturetest::TestCreature(5, "MONSTER");
    ASSERT_TRUE(m_region->insertObject(creature, 10, 10));
    add(new worldtest::TestObject(6, "FIXED_OBJECT"), 20, 20);
    // A monster by type that is no Creature.
    add(new worldtest::TestObject(7, "MONSTER"), 30, 30);
    Command walk;
    walk.m_type = "walk";
    creature->addCommand(walk, 1000);
    ASSERT_TRUE(creature->hasScriptedCommand());

    LogCapture log;
    // Only a Creature loses its commands. A non-creature, an unknown id or bad arguments change
    // nothing and log nothing.
    run("clearUnitCommands(5, 'x') clearUnitCommands(6) clearUnitCommands(7) clearUnitCommands(99) "
        "clearUnitCommands('x')"
        "clearUnitCommands()");
    EXPECT_FALSE(creature->hasScriptedCommand());
    creature->addCommand(walk, 1000);
    // Without a region the creature is not found, so its command stays.
    run("clearUnitCommands(5)", nullptr);
    EXPECT_TRUE(creature->hasScriptedCommand());
    EXPECT_EQ(log.text(), "");
}

TEST_F(ScriptApiTest, ClearMusicListEmptiesTheRegionsList)
{
    m_region->addMusic("calm.ogg");
    run("clearMusicList()", nullptr);
    EXPECT_EQ(m_region->getMusicList().size(), 1u);
    run("clearMusicList()");
    EXPECT_TRUE(m_region->getMusicList().empty());
}

TEST_F(ScriptApiTest, RendererStatisticsComeFromTheClientAndAreZeroHeadless)
{
    // Without client services every statistic reads 0 and clearing is harmless.
    EXPECT_EQ(value(STATISTICS), "0,0,0,0,0");
    run("clearOgreStatistics()");

    int clears = 0;
    ClientServices::install(new StatisticsServices(&clears));
    EXPECT_EQ(value(STATISTICS), "59.5,30,33,12000,80");
    run("clearOgreStatistics() clearOgreStatistics()", nullptr);
    // Uninstalling before the check leaves no services behind for later tests; the counter still
    // holds the two clears.
    ClientServices::install(nullptr);
    EXPECT_EQ(clears, 2);
}

TEST_F(ScriptApiTest, ANewLuaStateHasTheFunctionsAgain)
{
    // Registering again and re-initialising gives a new Lua state, which must expose the functions
    // once more.
    ScriptApi::registerAll();
    EventSystem::init();
    EXPECT_EQ(value("type(getRegion) .. type(moveObject) .. type(setLight) .. type(objectIsInArea)"),
              "functionfunctionfunctionfunction");
    EXPECT_EQ(value("getRegion()"), "testregion");
}
