/*
 * Tests how a player turns numeric client command codes into game changes, for a local player (id
 * 10) and a remote one (id 11). A table-driven test sends each code through both players,
 * rebuilding the fixture between runs, applying an optional setup, and then checking player state
 * and the captured log. The remaining tests follow effects that reach other objects: net events
 * and sounds, waypoint teleports, debug codes, party membership, delay handling for late commands,
 * re-targeted walks, dialogue answers and reading, item records, NPC conversations and trade
 * payment. All of them share the world, region and event marks kept by PlayerFixture.
 */
#include "playertestutil.h"

#include "creaturetestutil.h"
#include "dialogue.h"
#include "dropitem.h"
#include "event.h"
#include "fraction.h"
#include "npcdata.h"
#include "random.h"
#include "stdstreamconv.h"

#include <functional>
#include <sstream>

using namespace playertest;

namespace
{
class PlayerCommandsTest : public PlayerFixture
{
protected:
    // Gives each test the same two warriors, with ids 10 and 11, on top of the base fixture.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The third argument is -1 for the local player and 0 for the remote one; the rest of the
        // file tells the two apart only by which pointer is used.
        m_local = addPlayer(10, "warrior", -1);
        m_remote = addPlayer(11, "warrior", 0);
        // Runs after both players are added, so later event checks start from this point.
        markEvents();
    }

    // Both pointers are replaced on every SetUp, so a pointer taken before one of the table test's
    // TearDown/SetUp pairs must not be used after it.
    Player* m_local = nullptr;
    Player* m_remote = nullptr;
};

// Returns "-" for an empty slot, so checks compare strings and never dereference a null item.
std::string at(const Equipement* equipement, int position)
{
    Item* item = equipement->getItem(position);
    return item != nullptr ? item->m_subtype : "-";
}
} // namespace

TEST_F(PlayerCommandsTest, EveryCodeDoesItsPartForTheLocalAndARemotePlayer)
{
    // Each case gives a command, an optional setup run before it and an optional check run after
    // it, and text the captured log must contain.
    const struct
    {
        const char* name;
        ClientCommand command;
        // A null setup or check is skipped by the loop below.
        std::function<void(Player*)> setup;
        std::function<void(Player*)> check;
        const char* log;
    } cases[] = {
        {"3 leaves", command(3), nullptr, [](Player* p) { EXPECT_EQ(GameObject::STATE_QUIT, p->getState()); }, ""},
        {"6 sets an owned left action", command(6, 0, "heal_party"), nullptr,
         [](Player* p) { EXPECT_EQ("heal_party", p->getLeftAction()); }, ""},
        {"6 refuses an ability not owned", command(6, 0, "fire_ball"), nullptr,
         [](Player* p) { EXPECT_EQ("attack", p->getLeftAction()); }, "does not own the action fire_ball"},
        {"7 sets the right action", command(7, 0, "walk"), nullptr,
         [](Player* p) { EXPECT_EQ("walk", p->getRightAction()); }, ""},
        {"15 sets the alternate action", command(15, 0, "walk"), nullptr,
         [](Player* p) { EXPECT_EQ("walk", p->getAlternateAction()); }, ""},
        {"16 exchanges right and alternate", command(16),
         [](Player* p) { p->onClientCommand(command(15, 0, "use"), 0); },
         [](Player* p)
         {
             // The setup stored "use" as the alternate action; code 16 swaps it with the right
             // action, which starts as "attack".
             EXPECT_EQ("use", p->getRightAction());
             EXPECT_EQ("attack", p->getAlternateAction());
         },
         ""},
        {"10 twice returns to the first set", command(10), [](Player* p) { p->onClientCommand(command(10), 0); },
         [](Player* p)
         {
             // Two weapon-set toggles in a row end on the first set, whose weapon is the short
             // sword.
             EXPECT_FALSE(p->isUsingSecondWeaponSet());
             EXPECT_EQ("short_sword", p->getWeapon()->m_subtype);
         },
         ""},
        {"13 without points raises nothing", command(13, 0), nullptr,
         [](Player* p) { EXPECT_EQ(30, p->getBaseAttr().m_strength); }, ""},
        {"13 with an unknown attribute spends the point", command(13, 7), [](Player* p) { p->setAttributePoints(1); },
         [](Player* p)
         {
             // Attribute index 7 still uses up the only point, but no stat changes, so strength
             // stays at the warrior's 30.
             EXPECT_EQ(0, p->getAttributePoints());
             EXPECT_EQ(30, p->getBaseAttr().m_strength);
         },
         ""},
        {"13 raises strength", command(13, 0), [](Player* p) { p->setAttributePoints(2); },
         [](Player* p)
         {
             // With 2 points, one is spent and strength goes from 30 to 31.
             EXPECT_EQ(1, p->getAttributePoints());
             EXPECT_EQ(31, p->getBaseAttr().m_strength);
         },
         ""},
        {"14 learns with a skill point", command(14, 0, "evade"), [](Player* p) { p->setSkillPoints(1); },
         [](Player* p)
         {
             // Learning "evade" spends the one skill point from the setup.
             EXPECT_TRUE(p->checkAbility("evade"));
             EXPECT_EQ(0, p->getSkillPoints());
         },
         ""},
        {"14 without a point learns nothing", command(14, 0, "evade"), nullptr,
         [](Player* p) { EXPECT_FALSE(p->checkAbility("evade")); }, ""},
        {"20 drops the cursor item", command(20, 0, "", Vector(), 0),
         [](Player* p)
         {
             // Puts a ring on the cursor so that code 20 with an amount of 0 has an item to drop.
             Item* ring = makeItem("ring");
             p->getEquipement()->swapItem(ring, Equipement::CURSOR_ITEM);
         },
         [](Player* p) { EXPECT_EQ(nullptr, p->getEquipement()->getItem(Equipement::CURSOR_ITEM)); }, ""},
        {"20 drops all the gold", command(20, 0, "", Vector(), 50), nullptr,
         [](Player* p) { EXPECT_EQ(0, p->getEquipement()->getGold()); }, ""},
        {"20 drops no more than the gold", command(20, 0, "", Vector(), 51), nullptr,
         [](Player* p) { EXPECT_EQ(50, p->getEquipement()->getGold()); }, ""},
        {"20 drops no negative gold", command(20, 0, "", Vector(), -5), nullptr,
         [](Player* p) { EXPECT_EQ(50, p->getEquipement()->getGold()); }, ""},
        {"21 without a dialogue", command(21, 1), nullptr, nullptr, "answer without dialogue"},
        {"39 closes the open stash", command(39), [](Player* p) { p->setTradePartner(p->getId()); },
         [](Player* p) { EXPECT_EQ(0, p->getTradePartnerId()); }, ""},
        {"39 without dialogue or stash", command(39), nullptr, nullptr, "answer without dialogue"},
        {"37 puts the cursor item into the stash", command(37, 2000),
         [](Player* p)
         {
             // Setting the player's own id as trade partner opens the stash, as in the code-39
             // case above.
             p->setTradePartner(p->getId());
             Item* ring = makeItem("ring");
             p->getEquipement()->swapItem(ring, Equipement::CURSOR_ITEM);
         },
         [](Player* p)
         {
             // Code 37 with 2000 leaves the ring at stash position 3000 and empties the cursor.
             EXPECT_EQ("ring", at(p->getStash(), 3000));
             EXPECT_EQ(nullptr, p->getEquipement()->getItem(Equipement::CURSOR_ITEM));
         },
         ""},
        {"38 takes a stash item into the bag", command(38, 1000),
         [](Player* p)
         {
             // The shield must end up at stash position 1000, which the check below reads as empty
             // afterwards.
             p->setTradePartner(p->getId());
             p->getStash()->insertItem(makeItem("tower_shield"), false, false, false);
         },
         [](Player* p)
         {
             // Code 38 with 1000 empties that stash slot and puts the shield into the shield slot
             // of the equipment.
             EXPECT_EQ("-", at(p->getStash(), 1000));
             EXPECT_EQ("tower_shield", at(p->getEquipement(), Equipement::SHIELD));
         },
         ""},
        {"45 without using a waypoint", command(45, 2), nullptr, nullptr, "travels without using a waypoint"},
        {"45 to an unknown waypoint", command(45, 2), [](Player* p) { p->setUsingWaypoint(true); },
         [](Player* p) { EXPECT_FALSE(p->isUsingWaypoint()); }, "unknown waypoint 2"},
        {"45 to the current region ends the waypoint use", command(45, 1), [](Player* p) { p->setUsingWaypoint(true); },
         [](Player* p) { EXPECT_FALSE(p->isUsingWaypoint()); }, ""},
        {"50 without a dialogue", command(50), nullptr, nullptr, ""},
        {"99 is unknown", command(99), nullptr, nullptr, "unknown command: 99"},
    };
    // Every case runs twice, first for the local player and then for the remote one.
    for (const auto& c : cases)
    {
        for (bool remote : {false, true})
        {
            // Labels any failure with the case name and the side it ran for.
            SCOPED_TRACE(std::string(c.name) + (remote ? " (remote)" : " (local)"));
            // Rebuilds the whole fixture, so no case sees state left by an earlier one; the first
            // pass also replaces the fixture the test started with.
            TearDown();
            SetUp();
            Player* player = remote ? m_remote : m_local;
            if (c.setup)
                c.setup(player);
            // Created after the setup, so only messages caused by the command itself are captured.
            LogCapture log;
            // Remote commands arrive with a delay of 0.2 and local ones with none; the call
            // returns true even for refused or unknown codes such as 99.
            EXPECT_TRUE(player->onClientCommand(c.command, remote ? 0.2f : 0.0f));
            if (c.check)
                c.check(player);
            // Prints the captured text when the expected message is missing.
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
    }
}

TEST_F(PlayerCommandsTest, OnTheServerVisibleChangesAreAnnounced)
{
    // A weapon-set switch is announced as a net event carrying 0 and the player id 10, and it
    // plays the "swap_equip" sound in the region.
    m_local->onClientCommand(command(10), 0);
    EXPECT_EQ((std::vector<std::vector<int>>{{NetEvent::PLAYER_WEAPON_SET, 0, 10}}), newEvents());
    EXPECT_EQ("swap_equip", m_region->getSounds().back().m_name);

    // The world knows waypoint 2 as the region "forest", and the player has found it and is using
    // a waypoint, so code 45 is accepted.
    m_world->setWaypointInfo(WaypointInfo{"forest", 2, 0, 0});
    m_local->addWaypoint(2, false);
    m_local->setUsingWaypoint(true);
    m_local->onClientCommand(command(45, 2), 0);
    // Travel goes through the region's teleport list, keyed by player id, and not through an
    // instant move.
    ASSERT_EQ(1u, m_region->getPlayerTeleports().count(10));
    EXPECT_EQ("forest", m_region->getPlayerTeleports().at(10).m_region);
    EXPECT_EQ("WaypointLoc", m_region->getPlayerTeleports().at(10).m_location);

    // A waypoint the player knows whose region has no world-map entry: nothing is made up.
    m_remote->addWaypoint(3, false);
    // Waypoint 3 is known to the player but not to the world.
    m_remote->setUsingWaypoint(true);
    LogCapture log;
    m_remote->onClientCommand(command(45, 3), 0);
    EXPECT_EQ(0u, m_region->getPlayerTeleports().count(11));
    // The count stays 0, so looking up the unknown waypoint must not add an entry to the world's
    // waypoint map.
    EXPECT_EQ(0u, m_world->getWaypointInfos().count(3));
    EXPECT_TRUE(log.contains("unknown waypoint 3"));
}

TEST_F(PlayerCommandsTest, DebugCommandsComeOnlyFromTheLocalPlayer)
{
    LogCapture log;
    // Code 100 with argument 0 raises the level; from the remote player it is logged and refused,
    // so the level stays at 1.
    m_remote->onClientCommand(command(100, 0), 0);
    EXPECT_EQ(1, m_remote->getBaseAttr().m_level);
    EXPECT_TRUE(log.contains("debug command of remote player 11 refused"));
    m_local->onClientCommand(command(100, 0), 0);
    EXPECT_EQ(2, m_local->getBaseAttr().m_level);

    // A new item that finds no room lies at the player's feet; nothing worn is lost.
    addItem("pebble", ITEM_ARMOR, ITEM_SMALL);
    ItemFactory::registerItemDrop("pebble", DropChance{0, 1, ITEM_SMALL});
    // Fills the inventory with rings, so the new items find no room.
    for (int i = 0; i < 30; ++i)
        m_local->getEquipement()->insertItem(makeItem("ring"), false, false, false);
    const int before = m_local->getEquipement()->getNumberItems();
    // A fixed seed makes the 40 random creations repeat the same way on every run.
    Random::srand(5);
    for (int i = 0; i < 40; ++i)
        m_local->onClientCommand(command(100, 3), 0);
    // The item count is unchanged, so no item went into the equipment and nothing there was
    // displaced.
    EXPECT_EQ(before, m_local->getEquipement()->getNumberItems());
    EXPECT_FALSE(m_region->getDropItems().empty());
    for (const auto& entry : m_region->getDropItems())
        EXPECT_EQ("pebble", entry.second->getItem()->m_subtype);
    // Both the wielded weapon and a ring in the last filled bag slot are still in place.
    EXPECT_EQ("short_sword", m_local->getWeapon()->m_subtype);
    EXPECT_EQ("ring", at(m_local->getEquipement(), 3029));
}

TEST_F(PlayerCommandsTest, OnlyTheLeaderActsForItsPartyAndOnlyOnItsCandidatesAndMembers)
{
    // A third player, id 12, who starts in fraction 2 and never applies.
    Player* third = addPlayer(12, "warrior", 1);
    LogCapture log;
    // The remote player applies to the local player's party.
    m_remote->onClientCommand(command(32, 10), 0);
    // The application is stored on party 0, and the applicant records party 0 as its candidate
    // party.
    EXPECT_EQ(1u, m_world->getParty(0)->getCandidates().count(11));
    EXPECT_EQ(0, m_remote->getCandidateParty());

    // Player 11 trying to accept itself is refused, because it is no candidate of its own party 1.
    m_remote->onClientCommand(command(30, 11), 0);
    EXPECT_TRUE(log.contains("player 11 is no candidate of party 1")) << "a party accepts only its candidates";
    // Accepting player 12, who never applied, is refused and leaves its fraction at 2.
    m_local->onClientCommand(command(30, 12), 0);
    EXPECT_TRUE(log.contains("player 12 is no candidate"));
    EXPECT_EQ(2, third->getFraction());
    // Accepting a real candidate makes it a member, moves it to fraction 0 and clears its
    // candidate party to -1.
    m_local->onClientCommand(command(30, 11), 0);
    EXPECT_EQ((std::set<int>{10, 11}), m_world->getParty(0)->getMembers());
    EXPECT_EQ(0, m_remote->getFraction());
    EXPECT_EQ(-1, m_remote->getCandidateParty());

    // Kicks are refused for a sender who is not leader and for a target who is not another member,
    // so membership stays {10, 11}.
    m_remote->onClientCommand(command(33, 10), 0);
    EXPECT_TRUE(log.contains("player 11, who does not lead its party"));
    m_local->onClientCommand(command(33, 12), 0);
    EXPECT_TRUE(log.contains("player 12 is no other member of party 0"));
    EXPECT_EQ((std::set<int>{10, 11}), m_world->getParty(0)->getMembers());

    // Code 35 sets party 0's relation to party 2 to 2, and code 34 sets it back to 0.
    m_local->onClientCommand(command(35, 12), 0);
    EXPECT_EQ(2, m_world->getParty(0)->getRelation(2));
    m_local->onClientCommand(command(34, 12), 0);
    EXPECT_EQ(0, m_world->getParty(0)->getRelation(2));

    // The kicked player lands in party 1, the first empty one.
    m_local->onClientCommand(command(33, 11), 0);
    EXPECT_EQ((std::set<int>{10}), m_world->getParty(0)->getMembers());
    EXPECT_EQ(1, m_remote->getFraction()) << "into the first empty party";

    // Leaving a party of two puts the player into an empty party.
    m_local->onClientCommand(command(30, 11), 0);
    // Applies again and is accepted again, so that code 36 then leaves a party of two.
    m_remote->onClientCommand(command(32, 10), 0);
    m_local->onClientCommand(command(30, 11), 0);
    m_remote->onClientCommand(command(36), 0);
    EXPECT_EQ((std::set<int>{10}), m_world->getParty(0)->getMembers());
    EXPECT_NE(0, m_remote->getFraction());
}

TEST_F(PlayerCommandsTest, ALateCommandStartsAtOnceAndEndsSooner)
{
    // The remote click, 0.2 seconds late, starts its walk at once instead of queueing it: 0.2 s is
    // 200 ms, cut from the 500 ms walk, leaving 300.
    m_remote->onClientCommand(command(0, 0, "attack", Vector(9, 8)), 0.2f);
    EXPECT_EQ("walk", m_remote->getCommand().m_type);
    EXPECT_EQ("walk", m_remote->getAction().m_type);
    EXPECT_FLOAT_EQ(500 - 200, m_remote->getAction().m_time) << "the delay is cut off the walk";

    // A delay of minutes counts as one second, and cuts at most half the action.
    m_remote->getAction().m_type = "noaction";
    // A delay of 300 is treated as 1000 ms, which would exceed the walk, so the cut stops at half
    // of it: 0.5 × 500 = 250 ms.
    m_remote->onClientCommand(command(0, 0, "attack", Vector(8, 9)), 300.0f);
    EXPECT_EQ("walk", m_remote->getAction().m_type);
    EXPECT_FLOAT_EQ(0.5f * 500, m_remote->getAction().m_time);

    // The same click without delay leaves the local player's current action as "noaction".
    m_local->onClientCommand(command(0, 0, "attack", Vector(9, 8)), 0);
    EXPECT_EQ("noaction", m_local->getAction().m_type) << "the local player's commands are never re-planned";
}

TEST_F(PlayerCommandsTest, AClickWhileWalkingTakesOverAtTheEndOfTheStep)
{
    // Moves the remote player to (40, 40), off both the eastward path along y = 8 and the later
    // path south to y = 30.
    m_remote->moveTo(40, 40, true);
    // A walk that moves, at a hero's pace: a step of 0.8 in a third of a second.
    Action::getActionInfo("walk")->m_baseAbility = "walk";
    m_local->getBaseAttr().m_walkSpeed = 3000;
    m_local->getBaseAttr().m_stepLength = 0.8f;
    // Applies the changed base speed and step length to the values the walk actually uses.
    m_local->recalcAttributes();
    // Advances the region in 50 ms frames until the given time is used up.
    auto walkFor = [this](float ms)
    {
        for (float t = 0; t < ms; t += 50)
            m_region->update(50);
    };
    m_local->onClientCommand(command(COMMAND_GAMEFIELD_CLICK, 0, "attack", Vector(50, 8)), 0);
    walkFor(1000);
    ASSERT_EQ("walk", m_local->getCommand().m_type);
    // After a second of walking toward x = 50, the player has left its start near x = 9.
    ASSERT_GT(m_local->getPosition().m_x, 9.0f);

    // Southwards now: the hero turns after the step under way, long before the first goal.
    const Vector turn = m_local->getPosition();
    const Vector south(turn.m_x, 30);
    m_local->onClientCommand(command(COMMAND_GAMEFIELD_CLICK, 0, "attack", south), 0);
    // Waits only for the step under way plus 100 ms, long before the first goal could be reached.
    walkFor(m_local->getAction().m_time + 100);
    EXPECT_EQ("walk", m_local->getCommand().m_type);
    EXPECT_FLOAT_EQ(south.m_y, m_local->getCommand().m_goalY);
    EXPECT_GT(m_local->getSpeed().m_y, 0.0f);
    // The walk now heads south toward y = 30, having moved less than 1.5 further east after the
    // click.
    EXPECT_LT(m_local->getPosition().m_x - turn.m_x, 1.5f);

    // A click on the goal of the walk under way leaves the walk as it goes.
    const Command walking = m_local->getCommand();
    m_local->onClientCommand(command(COMMAND_GAMEFIELD_CLICK, 0, "attack", south), 0);
    // Clicking the goal of the running walk again keeps the same command record, so the walk is
    // not restarted.
    EXPECT_TRUE(walking.sameRecord(m_local->getCommand()));
    walkFor(10000);
    EXPECT_LT(m_local->getPosition().distanceTo(south), 1.0f);
}

TEST_F(PlayerCommandsTest, DialogueCodesGoToThePlayersDialogueOnTheServer)
{
    // Opens a dialogue with the given id on the "smith" topics, with the remote player as main
    // speaker.
    auto talk = [this](int id)
    {
        Dialogue* dialogue = new Dialogue(1, "smith", id);
        m_region->insertDialogue(dialogue);
        dialogue->addSpeaker(m_remote->getId(), "main_player");
        m_remote->setDialogueId(id);
        return dialogue;
    };
    // An answer chooses the answer's topic; the dialogue is current only while it runs.
    for (const char* topic : {"first", "second", "third"})
        Dialogue::getTopicList("smith")->addTopic(topic, new Event);
    Dialogue* asking = talk(300);
    asking->addQuestion(TranslatableString("Which?", ""));
    for (const char* topic : {"first", "second", "third"})
        asking->addAnswer(TranslatableString(topic, ""), topic);
    // One update lets the question become answerable before the answer is sent.
    asking->update(1.0f);
    ASSERT_TRUE(asking->playerCanAnswer(m_remote->getId()));
    // Answer index 2 is the third answer, so the dialogue moves to topic "third" and its question
    // is cleared.
    m_remote->onClientCommand(command(21, 2), 0);
    EXPECT_EQ(nullptr, asking->getQuestion());
    EXPECT_EQ("third", asking->getCurrentTopic());
    EXPECT_EQ(nullptr, EventSystem::getDialogue());

    // Ending and aborting finish the dialogue; an abort only right at its start.
    m_remote->onClientCommand(command(39, 0), 0);
    EXPECT_TRUE(asking->isFinished());
    Dialogue* starting = talk(301);
    starting->changeTopic("start");
    // Answer -1 aborts the dialogue because it is still at its "start" topic.
    m_remote->onClientCommand(command(21, -1), 0);
    EXPECT_TRUE(starting->isFinished());

    // Any other dialogue code reads the shown text, id -1 every text to come as well: with
    // the local player listening too, his reading alone then ends the next text.
    for (const int id : {0, -1})
    {
        // Both players are reset to no dialogue, so the new one opened by talk takes over.
        m_remote->setDialogueId(0);
        m_local->setDialogueId(0);
        Dialogue* hearing = talk(id == -1 ? 303 : 302);
        hearing->addSpeaker(m_local->getId(), "listener");
        // Two 5000 ms texts are queued, so reading can be seen as a text's time dropping to 0.
        hearing->speak("main_player", TranslatableString("Hello", ""), "", 5000.0f);
        hearing->speak("main_player", TranslatableString("Again", ""), "", 5000.0f);
        hearing->update(1.0f);
        m_remote->onClientCommand(command(50, id), 0);
        m_local->onClientCommand(command(50, 0), 0);
        // Once both players have read, the first text's time is 0, while both texts are still
        // queued.
        ASSERT_EQ(2u, hearing->getSpeechQueue().size()) << id;
        EXPECT_EQ(0.0f, hearing->getSpeechQueue().front().second.m_time) << id;
        hearing->update(1.0f);
        m_local->onClientCommand(command(50, 0), 0);
        ASSERT_EQ(1u, hearing->getSpeechQueue().size()) << id;
        // With id -1 the remote player also read the second text ahead of time, so the local
        // player's reading finishes it; with id 0 it keeps its time.
        EXPECT_EQ(id == -1, hearing->getSpeechQueue().front().second.m_time == 0.0f) << id;
    }
    // Topic lists are static data and would otherwise carry over into later tests.
    Dialogue::cleanupNPCData();
}

TEST_F(PlayerCommandsTest, AnAnswerThatCrossedTheEndOfItsDialogueIsIgnoredQuietly)
{
    Dialogue* dialogue = new Dialogue(1, "smith", 300);
    m_region->insertDialogue(dialogue);
    dialogue->addSpeaker(m_remote->getId(), "main_player");
    dialogue->addSpeaker(m_local->getId(), "listener");
    // The host closes the dialogue while the client's answer and its end are on their way.
    dialogue->removeSpeaker(m_remote->getId());
    dialogue->removeSpeaker(m_local->getId());
    // Sends an answer (21) and an end (39) and counts how many of them logged an error or warning
    // about a missing dialogue.
    auto answerAndEnd = [](Player* player)
    {
        LogCapture log(LOGLEVEL_ERROR | LOGLEVEL_WARNING);
        for (int code : {21, 39})
            EXPECT_TRUE(player->onClientCommand(command(code, 1), 0));
        return log.count("answer without dialogue");
    };
    // Straight after the dialogue ended, both late commands are accepted without a message.
    EXPECT_EQ(0u, answerAndEnd(m_remote));

    // Long after any dialogue they answer none: the host tells of them (throttled per slot). The
    // remote player, who has no connection here, is gone by then; the rule is the same for all.
    for (int i = 0; i * 100.0 <= Player::LATE_DIALOGUE_COMMAND; ++i)
        m_world->update(100.0f);
    // Now both commands are reported, one message each.
    EXPECT_EQ(2u, answerAndEnd(m_local));
}

TEST_F(PlayerCommandsTest, AnItemEventPlacesTheItemAndAnUnknownItemNothing)
{
    // Builds a record of a position followed by a full item, with the subtype replaced, the way an
    // item event carries it.
    auto record = [](const std::string& subtype, short position)
    {
        Item item(*ItemFactory::getItemBasicData("ring"));
        item.m_subtype = subtype;
        item.m_id = 77;
        std::stringstream text;
        StdStreamConv cv(&text);
        cv.setVersion(DATA_VERSION);
        cv.writeShort(position);
        item.toStringComplete(&cv);
        return text.str();
    };
    // The known "ring" is read successfully; the unknown "dragon" fails.
    for (const auto& c : {std::make_pair(std::string("ring"), true), std::make_pair(std::string("dragon"), false)})
    {
        std::stringstream text(record(c.first, 3004));
        StdStreamConv cv(&text);
        cv.setVersion(DATA_VERSION);
        EXPECT_EQ(c.second, m_local->readItem(&cv)) << c.first;
        // After the first case has placed a ring at position 3004, the unknown item must leave it
        // there.
        EXPECT_EQ("ring", at(m_local->getEquipement(), 3004)) << c.first << ": an unknown item changes nothing";
    }
}

TEST_F(PlayerCommandsTest, AClickOnANpcSpeaksAndOpensItsStartQuestion)
{
    // The fixture's speak ability starts a conversation when its blow lands.
    AbilityInfo* speak = Action::getActionInfo("speak");
    ASSERT_NE(nullptr, speak);
    // Connects the "speak" ability's effect to the "speak" effect code so that its hit starts a
    // conversation.
    speak->m_effect.m_cppImplementation = {Action::findCode(Action::EFFECT_CODE, "speak")};
    speak->m_criticalPercent = 0.5f;
    creaturetest::TestCreature* npc = new creaturetest::TestCreature(52, "NPC");
    npc->setFraction(Fraction::NEUTRAL_TO_ALL);
    npc->setRefName("Mira");
    // A neutral NPC with id 52 and reference name "Mira", standing at the clicked point.
    ASSERT_TRUE(m_region->insertObject(npc, 10, 8));
    struct TopicsGone
    {
        // Clears the static topic data at the end of the test, also when an ASSERT returns early.
        ~TopicsGone() { Dialogue::cleanupNPCData(); }
    } topicsGone;
    TopicList* topics = Dialogue::getTopicList("Mira");
    topics->addTopic("greet", worldtest::luaEvent("", ""));
    topics->addTopic("secret", worldtest::luaEvent("return false", ""));
    topics->addTopic("trade", worldtest::luaEvent("", ""));
    topics->addStartTopic(TranslatableString("Hello", ""), "greet");
    topics->addStartTopic(TranslatableString("Tell me", ""), "secret");
    topics->addStartTopic(TranslatableString("Trade", ""), "trade");

    // A click on the NPC with "attack" is turned into a "speak" command that is queued next.
    m_local->onClientCommand(command(0, 52, "attack", Vector(10, 8)), 0);
    EXPECT_EQ("speak", m_local->getNextCommand().m_type);
    // At most 40 frames of 50 ms, two seconds, until the player has a dialogue id.
    for (int frame = 0; frame < 40 && m_local->getDialogueId() == 0; ++frame)
        m_region->update(50);
    Dialogue* dialogue = m_region->getDialogue(m_local->getDialogueId());
    ASSERT_NE(nullptr, dialogue) << "no conversation after two seconds";
    // Player and NPC take part in the same conversation.
    EXPECT_EQ(dialogue->getId(), npc->getDialogueId());
    EXPECT_EQ("start", dialogue->getCurrentTopic());
    ASSERT_NE(nullptr, dialogue->getQuestion());
    std::vector<std::string> options;
    // Collects the topic names offered as answers to the start question.
    for (const auto& answer : dialogue->getQuestion()->m_answers)
        options.push_back(answer.second);
    // The failing condition hides "secret".
    EXPECT_EQ((std::vector<std::string>{"greet", "trade"}), options);
}

TEST_F(PlayerCommandsTest, ATraderPaysWhatItsTradeRecordSays)
{
    auto* smith = new creaturetest::TestCreature(53, "NPC");
    smith->setRefName("smith");
    // The trader needs equipment of its own to take part in a trade.
    smith->setEquipement(new Equipement(10, 10, 10));
    ASSERT_TRUE(m_region->insertObject(smith, 10, 8));
    struct TradesGone
    {
        ~TradesGone() { Dialogue::cleanupNPCData(); }
    } tradesGone;
    // The pay factor turns the ring's price of 100 into 100 × 0.25 = 25 gold.
    Dialogue::getNPCTrade("smith")->m_payFactor = 0.25f;
    m_local->setTradePartner(53);
    Item* ring = makeItem("ring");
    ring->m_price = 100;
    // Confirms that the ring goes into the first small-item slot, which the sale below names.
    ASSERT_EQ(Equipement::SMALL_ITEMS, m_local->getEquipement()->insertItem(ring));
    const int gold = m_local->getEquipement()->getGold();

    // A right click on an item of the inventory sells it while trading.
    m_local->onClientCommand(command(9, Equipement::SMALL_ITEMS), 0);
    EXPECT_EQ(nullptr, m_local->getEquipement()->getItem(Equipement::SMALL_ITEMS));
    // The ring has left the inventory, and the gold rose by exactly the 25 computed above.
    EXPECT_EQ(gold + 25, m_local->getEquipement()->getGold());
}
