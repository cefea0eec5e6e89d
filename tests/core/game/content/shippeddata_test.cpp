// The game's own data folder: it loads cleanly, its names point at records that exist, and
// every region of it generates.

#include "action.h"
#include "clientcommand.h"
#include "dialogue.h"
#include "emotionset.h"
#include "event.h"
#include "eventsystem.h"
#include "fraction.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "itemloader.h"
#include "logcapture.h"
#include "mapgenerator.h"
#include "monster.h"
#include "npcdata.h"
#include "objectfactory.h"
#include "player.h"
#include "quest.h"
#include "random.h"
#include "region.h"
#include "regiondata.h"
#include "shippeddatautil.h"
#include "stdstreamconv.h"
#include "world.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The data folder every test loads; the catalogue and world file paths below are built from it.
const std::string DATA = VELMORA_GAME_DATA;

/// Lines of Warning or Error level in what the capture holds.
std::vector<std::string> problems(const LogCapture& log)
{
    // Filters by the three-character level prefix. Captures made at wider levels can then still be
    // checked for warnings and errors only.
    std::vector<std::string> result;
    for (const std::string& line : log.lines())
    {
        // compare(0, 3, ...) also copes with lines shorter than three characters: it compares what
        // is there and simply does not match.
        if (line.compare(0, 3, "[W]") == 0 || line.compare(0, 3, "[E]") == 0)
            result.push_back(line);
    }
    return result;
}

class ShippedDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capture covers only the load. Its problems are copied out so that
        // LoadsWithoutWarningOrError can report them after SetUp has returned.
        LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
        loadShippedGameData(DATA);
        m_loadProblems = problems(log);
    }

    // Pairs with loadShippedGameData in SetUp, so each test works on its own load of the data.
    void TearDown() override { unloadShippedGameData(); }

    std::vector<std::string> m_loadProblems;
};

TEST_F(ShippedDataTest, LoadsWithoutWarningOrError)
{
    EXPECT_TRUE(m_loadProblems.empty()) << ::testing::PrintToString(m_loadProblems);
    World* world = World::getWorld();
    EXPECT_EQ("town", world->getStartRegion());
    EXPECT_EQ("start", world->getStartLocation());
    EXPECT_NE(nullptr, world->getQuest("goblins"));
    // The fractions: monsters fight players.
    EXPECT_EQ(Fraction::HOSTILE, world->getRelation(world->getFractionId("MONSTER"), world->getFractionId("player")));
}

TEST_F(ShippedDataTest, NamesPointAtRecordsThatExist)
{
    std::vector<std::string> missing;
    // Records a description for each reference that fails instead of stopping. One run then lists
    // every broken name, e.g. "warrior start item short_sword".
    auto need = [&missing](bool present, const std::string& what)
    {
        if (!present)
            missing.push_back(what);
    };

    for (const auto& entry : ObjectFactory::getPlayerClasses())
    {
        const PlayerBasicData& data = *entry.second;
        need(Action::getActionInfo(data.m_basicAbility) != nullptr, entry.first + " ability " + data.m_basicAbility);
        for (const auto& ability : data.m_learnableAbilities)
            need(Action::getActionInfo(ability.second.m_type) != nullptr,
                 entry.first + " skill " + ability.second.m_type);
        for (const std::string& item : data.m_startItems)
            need(ItemFactory::getItemBasicData(item) != nullptr, entry.first + " start item " + item);
        std::list<PlayerLook> looks;
        ObjectFactory::getPlayerLooks(entry.first, looks);
        need(!looks.empty(), entry.first + " looks");
    }
    for (const auto& entry : ObjectFactory::getMonsterDataMap())
    {
        for (const auto& ability : entry.second->m_baseAttributes.m_abilities)
            need(Action::getActionInfo(ability.first) != nullptr, entry.first + " ability " + ability.first);
    }
    for (const std::string& name : ObjectFactory::getRegisteredNames("monster groups"))
    {
        for (const MonsterGroup::SubGroup& sub : ObjectFactory::getMonsterGroup(name)->m_subgroups)
            need(ObjectFactory::getMonsterData(sub.m_subtype) != nullptr, name + " member " + sub.m_subtype);
    }
    // A ranged ability counts as missing if its action info is absent. The && keeps a null info
    // from being dereferenced for its projectile type.
    for (const char* type : {"range_attack", "magic_attack", "double_shot", "fire_arrow"})
    {
        const AbilityInfo* info = Action::getActionInfo(type);
        need(info != nullptr && ObjectFactory::getProjectileData(info->m_projectileType) != nullptr,
             std::string(type) + " projectile");
    }
    const NPCTrade* trade = Dialogue::getNPCTrade("trader");
    for (const TradeStockEntry& entry : trade->m_stock)
        need(ItemFactory::getItemBasicData(entry.m_subtype) != nullptr, "trader stock " + entry.m_subtype);
    // Each listed topic must exist in the trader's topic list, including the three steps of the
    // goblins quest.
    for (const char* topic : {"start_dialogue", "trade", "goblins_ask", "goblins_accept", "goblins_done"})
        need(Dialogue::getTopicList("trader")->getTopic(topic) != nullptr, std::string("trader topic ") + topic);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

/// Every "<imageset>/<image>" name the imageset files of the resource folders define.
std::set<std::string> definedImages()
{
    std::set<std::string> names;
    for (const char* file : {"/gui/imagesets/skills.imageset", "/emotionsets/hero_emotions.imageset",
                             "/emotionsets/goblin_emotions.imageset"})
    {
        // Imagesets are read from the resource folder, not from the data folder loaded in SetUp.
        TiXmlDocument doc((std::string(VELMORA_GAME_RESOURCES) + file).c_str());
        EXPECT_TRUE(doc.LoadFile()) << file;
        TiXmlElement* set = doc.RootElement();
        // The failed load is already reported by the EXPECT above; skipping the file keeps the
        // loop checking the rest.
        if (set == nullptr)
            continue;
        for (TiXmlElement* image = set->FirstChildElement("Image"); image != nullptr;
             image = image->NextSiblingElement("Image"))
            names.insert(std::string(set->Attribute("name")) + "/" + image->Attribute("name"));
    }
    return names;
}

TEST_F(ShippedDataTest, PortraitsAndSkillPicturesNameImagesThatExist)
{
    const std::set<std::string> images = definedImages();
    std::vector<std::string> missing;
    for (const std::string& name : ObjectFactory::getRegisteredNames("emotion sets"))
    {
        const EmotionSet* set = ObjectFactory::getEmotionSet(name);
        // Both the default image and every per-emotion image are checked. A name missing in
        // several places is listed each time.
        if (images.count(set->m_defaultImage) == 0)
            missing.push_back(set->m_defaultImage);
        for (const auto& emotion : set->m_emotionImages)
        {
            if (images.count(emotion.second) == 0)
                missing.push_back(emotion.second);
        }
    }
    for (const auto& entry : ObjectFactory::getPlayerClasses())
    {
        for (const auto& ability : entry.second->m_learnableAbilities)
        {
            if (images.count(ability.second.m_image) == 0)
                missing.push_back(ability.second.m_image);
        }
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST_F(ShippedDataTest, ItemsCoverEveryTypeAndDrop)
{
    std::set<int> types;
    int dropping = 0;
    for (const auto& entry : ItemFactory::getItemData())
    {
        types.insert(entry.second->m_type);
        // Only items with a drop probability above zero count as dropping.
        if (entry.second->m_dropProbability > 0)
            ++dropping;
    }
    const int allTypes[] = {ITEM_ARMOR,  ITEM_HELMET, ITEM_RING,   ITEM_POTION,
                            ITEM_SHIELD, ITEM_GLOVES, ITEM_AMULET, ITEM_WEAPON};
    for (int type : allTypes)
        EXPECT_EQ(1u, types.count(type)) << "item type " << type;
    // Every item must be able to drop, so the dropping count has to equal the number of items.
    EXPECT_EQ(static_cast<int>(ItemFactory::getItemData().size()), dropping);
}

/// Runs a Lua expression and returns its value as text.
std::string lua(const std::string& expression)
{
    // Prefixing "return" leaves the expression's value for getReturnValue. For example,
    // lua("goblins.kills") runs "return goblins.kills" and gives back text such as "4".
    EventSystem::doString(("return " + expression).c_str());
    return EventSystem::getReturnValue();
}

TEST_F(ShippedDataTest, QuestCountsTheGoblinsThatDieInTheForestForEveryPlayerOnTheQuest)
{
    World* world = World::getWorld();
    Quest* quest = world->getQuest("goblins");
    ASSERT_NE(nullptr, quest);
    const RegionData* forest = world->getRegionData(world->getRegionId("forest"));
    ASSERT_NE(nullptr, forest);
    auto dying = forest->m_events.equal_range("unit_die");
    // The forest must hold exactly one "unit_die" event; the test drives that one event directly.
    ASSERT_EQ(1, std::distance(dying.first, dying.second));
    Event& event = *dying.first->second;
    // Stand-ins for the object lookup (unit ids 1 to 4 and their kinds) and for the party: player 1 plays
    // here (its variables are the quest tables themselves), player 7 joined from elsewhere.
    EventSystem::doString("kinds = {'goblin', 'goblin_archer', 'goblin_chief', 'trader'}; "
                          "function get(id, key) return kinds[id] end; "
                          "function getRolePlayers(role) return {1, 7} end; function printMessage(text) end; "
                          "playervars[1] = {goblins = goblins}; initPlayerVars(7)");
    // Each death sets the Lua global trigger.unit and runs the effect only when the condition
    // passes, as a real trigger would.
    auto dies = [&event](int unit)
    {
        EventSystem::doString(("trigger = {unit = " + std::to_string(unit) + "}").c_str());
        if (event.checkCondition())
            event.doEffect();
    };

    EXPECT_EQ(0, quest->getState());
    dies(1);
    // The first death happens before the quest is taken, so the count stays "0".
    EXPECT_EQ("0", lua("goblins.kills")) << "counted before the quest was taken";
    EventSystem::doString("setQuestValue(1, 'goblins', 'started', true)");
    EXPECT_EQ(1, quest->getState());
    LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
    // Five deaths, one of which is the trader (unit 4): four count, giving "4".
    for (int unit : {1, 4, 2, 3, 1})
        dies(unit);
    EXPECT_EQ("4", lua("goblins.kills"));
    EXPECT_NE(std::string::npos, quest->getDescription().find("Killed: 4 of 5.")) << quest->getDescription();
    // The goal met: the journal says so, and goblins killed beyond it count no more.
    for (int unit : {1, 2, 3})
        dies(unit);
    // None of the eight deaths since the capture began may raise a warning or an error.
    EXPECT_EQ("", log.text());
    EXPECT_EQ("5", lua("goblins.kills"));
    const std::string goalMet = "Five goblins are dead. Go back to Mara the trader in Elmfield and tell her.";
    EXPECT_EQ(goalMet, quest->getDescription());
    // A savegame of a hero who counted on past the goal reads alike.
    EventSystem::doString("goblins.kills = 7");
    EXPECT_EQ(goalMet, quest->getDescription());
    EventSystem::doString("goblins.kills = 5");
    // Player 7 has not started the quest, so its kills stay nil and tostring gives "nil".
    EXPECT_EQ("nil", lua("tostring(playervars[7].goblins.kills)")) << "counted for a player not on the quest";
    // What the player's own machine runs: the same changes to its quest table.
    std::string update = EventSystem::getPlayerUpdateString(1);
    EventSystem::clearPlayerUpdateString(1);
    EXPECT_EQ(0u, update.find("quests.goblins.started = true quests.goblins.kills = 1 ")) << update;
    EXPECT_NE(std::string::npos, update.find("quests.goblins.kills = 5 ")) << update;
    EXPECT_EQ("", EventSystem::getPlayerUpdateString(7));

    // Player 7 starts the quest while player 1 finishes it, which moves the quest state to 2.
    EventSystem::doString("setQuestValue(7, 'goblins', 'started', true)");
    EventSystem::doString("setQuestValue(1, 'goblins', 'finished', true)");
    EXPECT_EQ(2, quest->getState());
    // Unit 2 (goblin_archer) dies: player 1's count stays at 5 because its quest is finished, and
    // player 7's count becomes 1.
    dies(2);
    EXPECT_EQ("5", lua("goblins.kills")) << "counted after the quest was finished";
    EXPECT_EQ("1", lua("playervars[7].goblins.kills"));
    EXPECT_EQ("quests.goblins.started = true quests.goblins.kills = 1 ", EventSystem::getPlayerUpdateString(7));
    // Both update strings are cleared so nothing queued here stays behind in the event system.
    EventSystem::clearPlayerUpdateString(1);
    EventSystem::clearPlayerUpdateString(7);
}

TEST_F(ShippedDataTest, QuestStateTravelsThroughTheSavegameSection)
{
    Quest* quest = World::getWorld()->getQuest("goblins");
    ASSERT_NE(nullptr, quest);
    // The note holds quotes and a newline to check how the savegame escapes text.
    EventSystem::doString("goblins.started = true; goblins.kills = 3; goblins.note = 'a \"b\"\\n'");
    std::stringstream section;
    StdStreamConv out(&section);
    EventSystem::writeSavegame(&out);
    const std::string saved = section.str();
    // The section must begin with "1 goblins".
    EXPECT_EQ(0u, saved.find("1 goblins")) << saved;
    // One entry, one line: the break in the text stays escaped.
    EXPECT_EQ(1, std::count(saved.begin(), saved.end(), '\n')) << saved;

    // Read back on the player's own machine.
    EventSystem::doString("goblins = nil; quests.goblins = nil");
    std::stringstream own(saved);
    StdStreamConv ownIn(&own);
    // Read as player 1 with the flags of the own-machine case. State 1 and kills "3" afterwards
    // show that quests.goblins was rebuilt, and the note comes back with its quotes and newline
    // intact.
    ASSERT_TRUE(EventSystem::readSavegame(&ownIn, 1, true, false));
    EXPECT_EQ(1, quest->getState());
    EXPECT_EQ("3", lua("quests.goblins.kills"));
    EXPECT_EQ("a \"b\"\n", lua("goblins.note"));

    // On the server from a client: the player's variables; a player without a saved quest gets a fresh one.
    std::stringstream sent(saved);
    StdStreamConv sentIn(&sent);
    ASSERT_TRUE(EventSystem::readSavegame(&sentIn, 7, false, true));
    // Player 8 has no saved quest; initPlayerVars gives it a fresh table whose started flag reads
    // "false".
    EventSystem::doString("initPlayerVars(8)");
    EXPECT_EQ("3", lua("playervars[7].goblins.kills"));
    EXPECT_EQ("false", lua("tostring(playervars[8].goblins.started)"));
    // The local player's variables follow the quest tables every frame.
    EventSystem::doString("updatePlayerVars(1); goblins.kills = 4");
    EXPECT_EQ("4", lua("playervars[1].goblins.kills"));
}

/// The message strings of a catalogue by message id (single-line entries only).
std::map<std::string, std::string> catalogue(const std::string& path)
{
    // id is kept until the next msgid line. The header's msgstr follows an empty msgid and is
    // skipped. Continuation lines are ignored, so a multi-line message maps to its first quoted
    // part, often "".
    std::map<std::string, std::string> messages;
    std::ifstream file(path);
    std::string line;
    std::string id;
    auto quoted = [](const std::string& text)
    {
        const size_t first = text.find('"');
        const size_t last = text.rfind('"');
        // Takes the text between the first and the last quote. With no quote, or only one, the
        // result is empty. For example, msgid "town" gives town; escapes are kept as written.
        return first == std::string::npos || last <= first ? std::string() : text.substr(first + 1, last - first - 1);
    };
    while (std::getline(file, line))
    {
        if (line.compare(0, 6, "msgid ") == 0)
            id = quoted(line);
        else if (line.compare(0, 7, "msgstr ") == 0 && !id.empty())
            messages[id] = quoted(line);
    }
    return messages;
}

// The region name is shown as its message in the domain "velmora": the names the world file
// gives the regions are ids, so the English catalogue holds the names players read.
TEST_F(ShippedDataTest, EveryRegionHasADisplayNameInEnglish)
{
    const std::map<std::string, std::string> english = catalogue(DATA + "/../po/velmora/en.po");
    TiXmlDocument doc((DATA + "/world/world.xml").c_str());
    ASSERT_TRUE(doc.LoadFile());
    int regions = 0;
    for (TiXmlElement* region = doc.RootElement()->FirstChildElement("Region"); region != nullptr;
         region = region->NextSiblingElement("Region"))
    {
        // A region without a name is looked up as "". Empty ids never enter the catalogue, so the
        // ASSERT below fails for it.
        const std::string name = region->Attribute("name") != nullptr ? region->Attribute("name") : "";
        auto shown = english.find(name);
        ASSERT_NE(shown, english.end()) << name;
        EXPECT_FALSE(shown->second.empty()) << name;
        // The shown name must differ from the id; a catalogue that only repeats the id fails.
        EXPECT_NE(shown->second, name);
        ++regions;
    }
    EXPECT_GE(regions, 2);
    EXPECT_EQ(english.at("town"), "Elmfield") << "as the trader calls it";
}

TEST_F(ShippedDataTest, EveryRegionGeneratesForSeedsOneToTwenty)
{
    World* world = World::getWorld();
    ASSERT_FALSE(world->getRegionDataMap().empty());
    for (int seed = 1; seed <= 20; ++seed)
    {
        // Owns the regions of one seed. It is freed at the end of each seed, after the exit checks
        // below have used every region.
        std::map<std::string, std::unique_ptr<Region>> regions;
        for (const auto& entry : world->getRegionDataMap())
        {
            const RegionData& data = *entry.second;
            // Labels any failure inside this pass with the region and the seed.
            SCOPED_TRACE(data.m_name + " seed " + std::to_string(seed));
            LogCapture log(LOGLEVEL_WARNING | LOGLEVEL_ERROR);
            Region* region = MapGenerator::createRegionFromSeed(data, seed);
            ASSERT_NE(nullptr, region);
            // Ownership is taken right after the null check, so a later failed ASSERT still frees
            // the region.
            regions[data.m_name].reset(region);
            EXPECT_TRUE(problems(log).empty()) << log.text();
            // Walls, trees and the town's buildings stand in every region.
            EXPECT_LT(20u, region->getStaticObjects().size() + region->getObjects().size());
            // Each check reads as an implication, e.g. if the region has a waypoint, it must have
            // the location "WaypointLoc".
            EXPECT_TRUE(!data.m_waypoint || region->hasLocation("WaypointLoc"));
            EXPECT_TRUE(data.m_reviveLocation.empty() || region->hasLocation(data.m_reviveLocation));
            EXPECT_TRUE(data.m_name != world->getStartRegion() || region->hasLocation(world->getStartLocation()));
            for (const auto& named : data.m_namedObjectGroups)
                EXPECT_TRUE(region->hasLocation(named.second.m_name + ":center")) << named.second.m_name;
        }
        // Every exit leads to a place that exists on the other side.
        for (const auto& entry : world->getRegionDataMap())
        {
            const RegionData& data = *entry.second;
            for (const RegionExit& exit : data.m_exits)
            {
                SCOPED_TRACE(data.m_name + " exit " + exit.m_exitname + " seed " + std::to_string(seed));
                EXPECT_TRUE(regions[data.m_name]->hasLocation(exit.m_exitname));
                // The ASSERT comes before indexing: regions[] would insert a null pointer for an
                // unknown destination, and the next line would dereference it.
                ASSERT_EQ(1u, regions.count(exit.m_destinationRegion));
                EXPECT_TRUE(regions[exit.m_destinationRegion]->hasLocation(exit.m_destinationLocation));
            }
        }
    }
}
/// The makers of players and monsters installed for one test, and taken out again.
class CreatureMakers
{
public:
    // Registers the monster and player creators for the life of one object. Declared at the top of
    // a test, it undoes this when the test body ends.
    CreatureMakers()
    {
        Monster::registerCreator();
        Player::registerCreator();
    }
    ~CreatureMakers()
    {
        Player::unregisterCreator();
        ObjectFactory::setCreatureCreator("PLAYER", nullptr);
        ObjectFactory::setCreatureCreator("MONSTER", nullptr);
    }
    CreatureMakers(const CreatureMakers&) = delete;
    CreatureMakers& operator=(const CreatureMakers&) = delete;
};

TEST_F(ShippedDataTest, TheTraderPaysHalfThePriceOfWhatItBuys)
{
    CreatureMakers makers;
    World* world = World::getWorld();
    Region* town = new Region(16, 16, 1, "market");
    // The world takes ownership of the region; the raw pointer town remains usable for inserting
    // objects.
    ASSERT_TRUE(world->insertRegion(1, std::unique_ptr<Region>(town)));
    Player* hero = static_cast<Player*>(ObjectFactory::createObject("PLAYER", "warrior", World::newObjectId()));
    ASSERT_TRUE(world->insertPlayer(std::unique_ptr<Player>(hero), World::LOCAL_SLOT));
    world->setLocalPlayer(hero);
    // The hero is placed in the region only after the world holds it as the local player.
    ASSERT_TRUE(town->insertObject(hero, 20, 20));
    // The trader as the world's script makes it.
    WorldObject* trader = ObjectFactory::createObject("MONSTER", "trader");
    ASSERT_NE(nullptr, trader);
    ASSERT_TRUE(town->insertObject(trader, 22, 20));
    static_cast<Creature*>(trader)->setRefName("trader");

    // The trade topic of the trader's conversation opens its goods.
    Dialogue* talk = Dialogue::startConversation(hero, static_cast<Creature*>(trader));
    ASSERT_NE(nullptr, talk);
    talk->changeTopic("trade");
    // Opening the "trade" topic makes the trader the hero's trade partner; the selling below
    // depends on it.
    ASSERT_EQ(trader->getId(), hero->getTradePartnerId());

    // The prices check the rounding: 80 pays 40, 41 pays 20 by integer division, and 1 pays max(1,
    // 0) = 1.
    for (int price : {80, 41, 1})
    {
        SCOPED_TRACE(price);
        Item* ring = ItemFactory::createItem(ItemFactory::getItemType("copper_ring"), "copper_ring", 0, 0, 0);
        ASSERT_NE(nullptr, ring);
        ring->m_price = price;
        short place = hero->getEquipement()->insertItem(ring);
        // insertItem returns Equipement::NONE when the item finds no place; the place returned is
        // what the right click names.
        ASSERT_NE(Equipement::NONE, place);
        const int gold = hero->getEquipement()->getGold();
        // A right click on an item of the inventory sells it while trading.
        ClientCommand sell(COMMAND_ITEM_RIGHT_CLICK);
        sell.m_id = place;
        hero->onClientCommand(sell, 0);
        EXPECT_EQ(nullptr, hero->getEquipement()->getItem(place));
        // The sale must both remove the item and add half its price, with at least 1 gold.
        EXPECT_EQ(gold + std::max(1, price / 2), hero->getEquipement()->getGold());
    }
}

TEST_F(ShippedDataTest, EachClassFightsGoblinsWithItsAttackAndFirstSkill)
{
    CreatureMakers makers;
    World* world = World::getWorld();
    // A fixed seed keeps both fights repeatable.
    Random::srand(20);
    const struct
    {
        const char* playerClass;
        const char* skill;
        const char* goblin;
    } cases[] = {{"warrior", "bash", "goblin"}, {"archer", "double_shot", "goblin_archer"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.playerClass);
        Region* region = new Region(16, 16, 1, "arena");
        ASSERT_TRUE(world->insertRegion(1, std::unique_ptr<Region>(region)));
        Player* player = new Player(World::newObjectId(), c.playerClass);
        // The player is put into the region before the world takes ownership of it as the local
        // player.
        ASSERT_TRUE(region->insertObject(player, 20, 20));
        world->insertPlayer(std::unique_ptr<Player>(player), World::LOCAL_SLOT);
        world->setLocalPlayer(player);
        // Computed before the first command is sent.
        player->calcActionDamages();
        WorldObject* goblin = ObjectFactory::createObject("MONSTER", c.goblin);
        ASSERT_NE(nullptr, goblin);
        ASSERT_TRUE(region->insertObject(goblin, 26, 20));
        const int goblinId = goblin->getId();
        Monster* monster = static_cast<Monster*>(goblin);
        const float goblinHealth = monster->getDynAttr().m_health;
        const float playerHealth = player->getDynAttr().m_health;

        // Frames until the condition holds or 5 s have passed; a held button sends its click every 500 ms.
        auto holdUntil = [world](const ClientCommand* click, const std::function<bool()>& done)
        {
            // 250 frames of 20 ms cover 5 s, and a click every 25 frames is one every 500 ms. The
            // loop stops early as soon as done() holds.
            for (int frame = 0; frame < 250 && !done(); ++frame)
            {
                if (click != nullptr && frame % 25 == 0)
                    world->handleCommand(*click, -1);
                world->update(20);
            }
        };

        // The base attack: the player closes in or shoots, the goblin answers.
        ClientCommand attack(COMMAND_GAMEFIELD_CLICK);
        attack.m_action = player->getLeftAction();
        attack.m_id = goblinId;
        attack.m_goal = goblin->getPosition();
        // Stops once the goblin has lost any health. The next wait, without clicks, lasts until
        // the goblin has hurt the player.
        holdUntil(&attack, [&] { return monster->getDynAttr().m_health < goblinHealth; });
        const float afterAttack = monster->getDynAttr().m_health;
        EXPECT_LT(afterAttack, goblinHealth);
        holdUntil(nullptr, [&] { return player->getDynAttr().m_health < playerHealth; });
        EXPECT_LT(player->getDynAttr().m_health, playerHealth);

        // The first skill, learnt with a skill point and used with the right button.
        player->setSkillPoints(1);
        ClientCommand learn(COMMAND_LEARN_ABILITY);
        learn.m_action = c.skill;
        world->handleCommand(learn, -1);
        ClientCommand right(COMMAND_SET_RIGHT_ACTION);
        right.m_action = c.skill;
        world->handleCommand(right, -1);
        ASSERT_EQ(c.skill, player->getRightAction());
        ClientCommand use(COMMAND_GAMEFIELD_RIGHT_CLICK);
        use.m_action = c.skill;
        use.m_id = goblinId;
        use.m_goal = goblin->getPosition();
        // Waits until the player's first timer runs, which shows the skill was used. The next wait
        // checks that it also hurt the goblin.
        holdUntil(&use, [&] { return player->getTimers()[0] > 0.0f; });
        EXPECT_GT(player->getTimers()[0], 0.0f) << "the skill's timer runs";
        holdUntil(nullptr, [&] { return monster->getDynAttr().m_health < afterAttack; });
        EXPECT_LT(monster->getDynAttr().m_health, afterAttack);

        // Removes this class's player and region so the next case can use region id 1 and the
        // local slot again.
        world->deletePlayer(player);
        delete world->removeRegion(1);
    }
}
} // namespace
