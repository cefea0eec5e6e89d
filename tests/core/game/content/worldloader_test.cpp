/*
 * Tests WorldLoader reading region, NPC and quest files into the World, the Dialogue registry and
 * Lua quest tables, checking both the stored values and the exact warning and error lines. Each
 * test gets a new World with its own Lua state and a pushed gettext domain, undone in reverse
 * order in TearDown. loadLines runs a reader on a data file while capturing warnings and errors,
 * and lua evaluates an expression in the event system and returns its value as text. TempWorldFile
 * writes generated XML into its own folder so the limit and nesting tests can feed files of chosen
 * sizes and depths. The quest test first loads the world and NPC files, because quest data adds
 * topics to an existing NPC's list and events to an existing region.
 */
#include "worldloader.h"

#include "dialogue.h"
#include "event.h"
#include "eventsystem.h"
#include "fraction.h"
#include "logcapture.h"
#include "npcdata.h"
#include "quest.h"
#include "regiondata.h"
#include "tempfolder.h"
#include "testdata.h"
#include "world.h"
#include "xmlutil.h"

#include <gtest/gtest.h>

#include <vector>

#include <lua.hpp>
#include <tinyxml.h>

namespace
{
class WorldLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A starting World opens a fresh Lua state.
        World::createWorld(true, 0, true, 1);
        // The quest test checks that this domain is current again after loading quests, so loaders
        // must pop whatever domains they push.
        EventSystem::pushGettextDomain("velmora");
    }

    // Undoes SetUp in reverse order: the world goes first, then the pushed domain, then the event
    // system.
    void TearDown() override
    {
        World::deleteWorld();
        EventSystem::popGettextDomain();
        EventSystem::cleanup();
    }

    static World* world() { return World::getWorld(); }

    // reader is any loader taking a path. The capture records only warnings and errors, the load
    // must report success, and the lines come back for exact comparison.
    static std::vector<std::string> loadLines(bool (*reader)(const std::string&), const std::string& file)
    {
        LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
        EXPECT_TRUE(reader(GAMEDATA_DIR + file));
        return log.lines();
    }

    // Prefixing "return" lets a bare expression run as a chunk, and the value comes back as a
    // string, so numbers compare as text such as "5" and booleans go through tostring.
    static std::string lua(const std::string& expression)
    {
        EventSystem::doString(("return " + expression).c_str());
        return EventSystem::getReturnValue();
    }
};

TEST_F(WorldLoaderTest, WorldFiles)
{
    const std::string file = GAMEDATA_DIR + "world/world.xml";
    // The full path is built here only to form expected lines, since loadLines adds GAMEDATA_DIR
    // itself.
    std::vector<std::string> log = loadLines(WorldLoader::loadRegionData, "world/world.xml");
    // The fraction error carries no file path, unlike every warning line.
    EXPECT_EQ((std::vector<std::string>{
                  "[E] Fraction giants does not exist",
                  "[W] " + file + " : unexpected element of <Music>: Song",
                  "[W] " + file + " : unexpected element of <Exit>: Other",
                  "[W] " + file + " : unexpected element of <Exits>: stray text",
                  "[W] " + file + " : Detected <Event> Tag without trigger",
                  "[W] " + file + " : <NamedObjectGroup> tag without name found (type is hut)",
                  "[W] " + file + " : unexpected element of <SpawnGroup>: Wolf",
                  "[W] " + file + " : unexpected element of <Region>: Lighthouse",
                  "[W] " + file + " : unexpected element of <Region>: Region",
              }),
              log);

    // A missing attribute keeps the start position's earlier value.
    EXPECT_EQ("town", world()->getStartRegion());
    EXPECT_EQ("square", world()->getStartLocation());

    // getFractionId returns NOFRACTION for an unknown name, and the ASSERTs stop the test before
    // these ids are used otherwise.
    short orcs = world()->getFractionId("orcs");
    short elves = world()->getFractionId("elves");
    ASSERT_NE(Fraction::NOFRACTION, orcs);
    ASSERT_NE(Fraction::NOFRACTION, elves);
    EXPECT_NE(Fraction::NOFRACTION, world()->getFractionId("trolls"));
    EXPECT_EQ(2, world()->getRelation(elves, orcs));
    EXPECT_EQ(0, world()->getFraction(elves)->getRelation(elves)); // "Allied" is neutral
    // The fraction without a type made nothing.
    EXPECT_NE(nullptr, world()->getFraction(Fraction::FIRST_FRACTION + 2));
    EXPECT_EQ(nullptr, world()->getFraction(Fraction::FIRST_FRACTION + 3));

    // Regions are stored under the id given in the file, here 3.
    RegionData* town = world()->getRegionData(3);
    ASSERT_NE(nullptr, town);
    EXPECT_EQ(3, world()->getRegionId("town"));
    EXPECT_EQ("town", town->m_name);
    EXPECT_EQ(70, town->m_dimx);
    EXPECT_EQ(16, town->m_dimy);
    EXPECT_EQ(0.5f, town->m_areaPercent);
    EXPECT_EQ(0.5f, town->m_complexity);
    EXPECT_EQ(8, town->m_granularity);
    EXPECT_EQ("grass", town->m_ground);
    EXPECT_EQ("village", town->m_regionTemplate);
    EXPECT_EQ(std::list<std::string>{"a.ogg"}, town->m_music);
    // West, east, north, south; "TRUE" is not "true".
    EXPECT_EQ((std::vector<bool>{true, false, false, true}),
              std::vector<bool>(town->m_exitDirections, town->m_exitDirections + 4));
    ASSERT_EQ(2u, town->m_exits.size());
    const RegionExit& e1 = town->m_exits.front();
    EXPECT_EQ("e1", e1.m_exitname);
    EXPECT_EQ("forest", e1.m_destinationRegion);
    EXPECT_EQ("entry", e1.m_destinationLocation);
    EXPECT_EQ(Shape::RECT, e1.m_shape.m_type);
    EXPECT_EQ(Vector(2.0f, 3.0f), e1.m_shape.m_extent);
    EXPECT_EQ(Shape::CIRCLE, town->m_exits.back().m_shape.m_type);
    EXPECT_EQ(0.0f, town->m_exits.back().m_shape.m_radius);
    // Environments are kept as (float, name) pairs in file order.
    EXPECT_EQ((std::list<std::pair<float, std::string>>{{0.3f, "meadow"}, {1.0f, "hills"}}), town->m_environments);
    EXPECT_EQ("temple", town->m_reviveLocation);
    EXPECT_FALSE(town->m_waypoint); // the last "WorldPosition" decides
    // Waypoint infos are keyed by region id, and at() throws if region 3 has none, failing the
    // test.
    const WaypointInfo& waypoint = world()->getWaypointInfos().at(3);
    EXPECT_EQ(10.0f, waypoint.m_worldX); // the first entry stays
    EXPECT_EQ("town", waypoint.m_name);

    std::vector<std::string> events;
    // Each event is rendered as its trigger, "!" when it runs only once, then its domain. The
    // first trigger is empty, so it shows as just "velmora-events".
    for (const auto& entry : town->m_events)
        events.push_back(entry.first + (entry.second->getOnce() ? "!" : "") + entry.second->getGettextDomain());
    EXPECT_EQ((std::vector<std::string>{"velmora-events", "enter_region!velmora-events"}), events);

    std::vector<std::string> named;
    // The map is keyed by priority, so iteration is ascending: the unnamed "hut" at 0, then
    // "$well" at 2.
    for (const auto& entry : town->m_namedObjectGroups)
        named.push_back(std::to_string(entry.first) + " " + entry.second.m_groupName + " " + entry.second.m_name);
    // By priority; the entry without a name is stored all the same.
    EXPECT_EQ((std::vector<std::string>{"0 hut ", "2 $well well"}), named);
    // find(2) is the "$well" entry.
    EXPECT_FLOAT_EQ(1.570795f, town->m_namedObjectGroups.find(2)->second.m_angle);

    std::vector<std::string> groups;
    for (const auto& entry : town->m_objectGroups)
        groups.push_back(std::to_string(entry.first) + entry.second.m_groupName +
                         std::to_string(entry.second.m_number) + (entry.second.m_decoration ? "d" : ""));
    // Ascending priority, equal priorities in file order; only "true" is decoration.
    EXPECT_EQ((std::vector<std::string>{"1a3", "5b1d", "5c1"}), groups);
    EXPECT_EQ(0.5f, town->m_objectGroups.begin()->second.m_probability);
    EXPECT_EQ((std::list<std::pair<std::string, int>>{{"pack", 2}}), town->m_spawnGroups);
    EXPECT_EQ(0.5f, town->m_ambientLight[0]);
    EXPECT_EQ(0.2f, town->m_ambientLight[1]);
    EXPECT_EQ(1.0f, town->m_heroLight[2]);
    EXPECT_EQ(0.3f, town->m_directionalLight[0]);

    // Without "Settings" the size stays 0; a region inside a region is not read.
    EXPECT_EQ(0, world()->getRegionData(4)->m_dimx);
    // A region without an id is stored under -1.
    EXPECT_EQ(16, world()->getRegionData(-1)->m_dimx); // "wild" has no id
    // No region with id 9 is in the file.
    EXPECT_EQ(nullptr, world()->getRegionData(9));
}

TEST_F(WorldLoaderTest, ARegionIdReadAgainReplacesTheRecord)
{
    TiXmlDocument doc;
    doc.Parse("<W><Region id=\"5\" name=\"old\"/><Region id=\"5\" name=\"new\"><Settings dimx=\"3\"/></Region></W>");
    LogCapture log;
    // loadWorldNode works on a parsed document, so the duplicate warning names no file.
    WorldLoader::loadWorldNode(&doc);
    EXPECT_EQ(std::vector<std::string>{"[W] Duplicate region data for Region 5"}, log.lines());
    // The second record replaces the first, and the id lookup now maps the new name to 5.
    EXPECT_EQ("new", world()->getRegionData(5)->m_name);
    EXPECT_EQ(5, world()->getRegionId("new"));
}

namespace
{
/// A world file of the text in a folder of its own, removed with it.
class TempWorldFile
{
public:
    // m_folder is declared before m_written, so the folder is constructed before this initializer
    // writes into it. Reordering the members would write through an unbuilt folder.
    explicit TempWorldFile(const std::string& text) : m_written(m_folder.write("world.xml", text)) {}
    /// Success, or a failure that says why the file could not be written.
    const ::testing::AssertionResult& written() const { return m_written; }
    std::string path() const { return m_folder / "world.xml"; }

private:
    TempFolder m_folder;
    ::testing::AssertionResult m_written;
};

// Wraps inside in depth <Deep> elements: nested(2, "<R/>") gives "<Deep><Deep><R/></Deep></Deep>",
// and depth 0 returns inside unchanged.
std::string nested(int depth, const std::string& inside)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<Deep>";
    text += inside;
    for (int i = 0; i < depth; ++i)
        text += "</Deep>";
    return text;
}
} // namespace

TEST_F(WorldLoaderTest, SizesAndCountsBeyondTheLimitsAreRefusedNamingTheFile)
{
    // Each case has a region body, whether region 5 must exist after the load, and a text the log
    // must contain. An empty text means the log must be empty.
    const struct
    {
        const char* region;
        bool loaded;
        const char* error;
    } cases[] = {
        {"<Settings dimx=\"2\" dimy=\"512\"/>", true, ""},
        {"<Settings dimx=\"30000\" dimy=\"30000\"/>", false, "<Settings> with dimx=\"30000\" refused"},
        {"<Settings dimx=\"70000\"/>", false, "dimx=\"70000\""},
        {"<Settings dimx=\"16\" dimy=\"513\"/>", false, "dimy=\"513\""},
        {"<Settings dimx=\"1\"/>", false, "dimx=\"1\""},
        {"<SpawnGroups><SpawnGroup group_name=\"goblins\" number=\"100000\"/></SpawnGroups>", true,
         "<SpawnGroup> with number=\"100000\" refused"},
        {"<ObjectGroups><ObjectGroup object_group=\"grove\" number=\"51\"/></ObjectGroups>", true,
         "<ObjectGroup> with number=\"51\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.region);
        // A new world per case keeps region 5 from an earlier case from satisfying the check.
        World::createWorld(true, 0, true, 1);
        TempWorldFile file(std::string("<W><Region id=\"5\" name=\"big\">") + c.region + "</Region></W>");
        ASSERT_TRUE(file.written());
        LogCapture log;
        // The loader returns true even when it refuses a region. The refusal shows only in the log
        // and in whether region 5 exists.
        EXPECT_TRUE(WorldLoader::loadRegionData(file.path()));
        EXPECT_EQ(c.loaded, world()->getRegionData(5) != nullptr);
        if (*c.error == '\0')
        {
            EXPECT_EQ("", log.text());
            continue;
        }
        ASSERT_FALSE(log.lines().empty());
        // find returns 0 only if the first line starts with "[E] " followed by the file's path.
        EXPECT_EQ(0u, log.lines().front().find("[E] " + file.path())) << log.text();
        EXPECT_TRUE(log.contains(c.error)) << log.text();
        // Over-limit spawn and object groups leave the region loaded but are not stored.
        if (c.loaded)
        {
            EXPECT_TRUE(world()->getRegionData(5)->m_spawnGroups.empty());
            EXPECT_TRUE(world()->getRegionData(5)->m_objectGroups.empty());
        }
    }
}

TEST_F(WorldLoaderTest, DeeplyNestedElementsAreReadWithoutRecursionOrRefused)
{
    // At the deepest nesting allowed, the region inside is found.
    {
        // MAX_DEPTH - 1 wrappers plus the Region itself put the region MAX_DEPTH elements deep.
        TempWorldFile file(nested(XMLUtil::MAX_DEPTH - 1, "<Region id=\"5\" name=\"deep\"/>"));
        ASSERT_TRUE(file.written());
        // Only errors are captured here, so an empty text means nothing was refused.
        LogCapture log(LOGLEVEL_ERROR);
        EXPECT_TRUE(WorldLoader::loadRegionData(file.path()));
        EXPECT_NE(nullptr, world()->getRegionData(5));
        EXPECT_EQ("", log.text());
    }
    // Deeper, the file is refused before it is parsed.
    for (int depth : {XMLUtil::MAX_DEPTH + 1, 20000})
    {
        SCOPED_TRACE(depth);
        TempWorldFile file(nested(depth, "<Region id=\"6\" name=\"deeper\"/>"));
        ASSERT_TRUE(file.written());
        LogCapture log;
        EXPECT_FALSE(WorldLoader::loadRegionData(file.path()));
        EXPECT_EQ(nullptr, world()->getRegionData(6));
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(0u, log.lines().front().find("[E] " + file.path() + ": elements nested")) << log.text();
    }
    // A document made otherwise is walked without recursion at any depth.
    TiXmlDocument doc;
    TiXmlNode* parent = &doc;
    std::vector<TiXmlNode*> chain;
    for (int i = 0; i < 100000; ++i)
    {
        // LinkEndChild returns the linked node, which becomes the parent of the next level.
        parent = parent->LinkEndChild(new TiXmlElement("Deep"));
        chain.push_back(parent);
    }
    TiXmlElement* region = new TiXmlElement("Region");
    region->SetAttribute("id", 7);
    parent->LinkEndChild(region);
    WorldLoader::loadWorldNode(&doc);
    EXPECT_NE(nullptr, world()->getRegionData(7));
    // Taken apart from the bottom: the document's own destructor recurses.
    for (size_t i = chain.size(); i-- > 1;)
        chain[i - 1]->RemoveChild(chain[i]);
}

TEST_F(WorldLoaderTest, NPCFiles)
{
    const std::string file = GAMEDATA_DIR + "npc/npcs.xml";
    std::vector<std::string> log = loadLines(WorldLoader::loadNPCData, "npc/npcs.xml");
    EXPECT_EQ((std::vector<std::string>{"[W] " + file + " : unexpected element of <NPC>: Gossip",
                                        "[W] " + file + ": <NPC> tag without refname attribute found"}),
              log);
    TopicList* topics = Dialogue::getTopicList("smith");
    std::vector<std::string> names;
    for (const auto& entry : topics->getTopics())
        names.push_back(entry.first + ":" + entry.second->getGettextDomain());
    EXPECT_EQ((std::vector<std::string>{"start_dialogue:velmora", "topic:velmora", "weapons:velmora"}), names);
    EXPECT_NE(-2, topics->getTopic("start_dialogue")->getEffect());
    std::vector<std::string> options;
    for (const auto& option : topics->getStartTopics())
        options.push_back(option.first.getRawText() + "/" + option.second + "/" + option.first.getDomain());
    // "start_dialogue" always offers itself, other topics only with a text.
    EXPECT_EQ((std::vector<std::string>{"/start_dialogue/velmora", "About weapons/weapons/velmora"}), options);
    EXPECT_FALSE(Dialogue::hasTopicList("lost"));

    NPCTrade* trade = Dialogue::getNPCTrade("smith");
    // The second, empty "Trade" resets the factors and keeps the stock.
    EXPECT_EQ(1.5f, trade->m_priceFactor);
    EXPECT_EQ(1.0f, trade->m_payFactor);
    EXPECT_EQ(3600000.0f, trade->m_refreshTime);
    ASSERT_EQ(2u, trade->m_stock.size());
    const TradeStockEntry& sword = trade->m_stock.front();
    EXPECT_EQ("sword", sword.m_subtype);
    EXPECT_EQ(2, sword.m_number);
    EXPECT_EQ(1, sword.m_numberMagical);
    EXPECT_EQ(10.0f, sword.m_minEnchant);
    EXPECT_EQ(20.0f, sword.m_maxEnchant);
    EXPECT_EQ(0.5f, sword.m_probability);
    EXPECT_EQ("shield", trade->m_stock.back().m_subtype);
    EXPECT_EQ(1, trade->m_stock.back().m_number);
}

TEST_F(WorldLoaderTest, QuestFiles)
{
    // The world and NPC files must be present first. Their logs are discarded, but loadLines still
    // expects success.
    loadLines(WorldLoader::loadRegionData, "world/world.xml");
    loadLines(WorldLoader::loadNPCData, "npc/npcs.xml");
    // Counted before the quest load so that only events added by quests are measured.
    size_t townEvents = world()->getRegionData(3)->m_events.size();
    const std::string file = GAMEDATA_DIR + "quests/quests.xml";
    std::vector<std::string> log = loadLines(WorldLoader::loadQuestsData, "quests/quests.xml");
    EXPECT_EQ((std::vector<std::string>{
                  "[W] " + file + " : Detected <Event> Tag without trigger",
                  "[W] " + file + " : unexpected element of <Region>: Other",
                  "[E] no data for region nowhere",
                  "[W] " + file + " : unexpected element of <Quest>: Quest",
                  "[W] " + file + " : quest table name 'bad name; os.exit()' is not a Lua name; quest skipped",
              }),
              log);
    // The domain stack is as it was.
    EXPECT_EQ("velmora", EventSystem::getGettextDomain());

    ASSERT_EQ(2u, world()->getQuests().size());
    Quest* rats = world()->getQuest("rats");
    EXPECT_EQ("Rat hunt", rats->getName().getRawText());
    EXPECT_EQ("velmora", rats->getDomain());
    // The refused second "rats" quest did not run its init code.
    EXPECT_EQ("5", lua("rats.count"));
    // The global table and quests.rats are the same table, as the creation text assigns it.
    EXPECT_EQ("true", lua("tostring(quests.rats == rats)"));
    // State 0 while none of the started, finished or failed flags is set.
    EXPECT_EQ(0, rats->getState());
    EXPECT_EQ("Kill 5 rats", rats->getDescription());
    // The quest's domain comes from the file, not from the domain pushed in SetUp.
    EXPECT_EQ("velmora-elves", world()->getQuest("elf_quest")->getDomain());
    EXPECT_EQ("velmora-elves", world()->getQuest("elf_quest")->getName().getDomain());

    // The quest's NPC topics join the NPC's list, its region events the region data.
    EXPECT_NE(nullptr, Dialogue::getTopicList("smith")->getTopic("rats_topic"));
    // The quest file adds exactly two events to region 3.
    EXPECT_EQ(townEvents + 2, world()->getRegionData(3)->m_events.size());
    EXPECT_NE(Fraction::NOFRACTION, world()->getFractionId("rat_folk"));
}

TEST_F(WorldLoaderTest, QuestTablesAreMadeByTheirExactText)
{
    // The table and q_tmp are created only when q is nil, and then the three flags start false and
    // the table is registered under quests.
    EXPECT_EQ("if (q==nil ) then \nq = {}; \nq_tmp = {}; \nq.started = false; \nq.finished = false; \n"
              "q.failed = false; \nquests.q = q\n end;",
              Quest::tableCreationText("q"));
    Quest quest(TranslatableString("Q", ""), "q");
    // A table that already exists, here with started set, is kept as it is by init.
    EventSystem::doString("q = {started = true, marker = 1}");
    quest.init();
    EXPECT_EQ("1", lua("q.marker")); // an existing table stays
    struct Case
    {
        const char* lua;
        int state;
    };
    // Flags accumulate across cases, so with started and finished both true the state is 2, and
    // with all three true it is 3: later flags take precedence.
    const Case cases[] = {{"q.started = true", 1}, {"q.finished = true", 2}, {"q.failed = true", 3}};
    for (const Case& c : cases)
    {
        EventSystem::doString(c.lua);
        EXPECT_EQ(c.state, quest.getState()) << c.lua;
    }
}
} // namespace
