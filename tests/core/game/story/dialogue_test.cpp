/*
 * Tests Dialogue on a server World from the creature fixture: starting a conversation with the
 * trader Mira, timing of the speech queue by update, topic changes, trading, voting on questions
 * asked to all players, and the text copy sent to clients, including broken copies. SetUp
 * registers Mira's topics, each a Lua event with a condition and code, and her start answers.
 * Results are read back through Lua globals set by the topic code and through the triggers the
 * fixture records. TearDown drops the NPC data before the fixture tears down the world, then
 * cleans up the item factory.
 */
#include "dialogue.h"

#include "creaturetestutil.h"
#include "eventsystem.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logcapture.h"
#include "npcdata.h"
#include "stdstreamconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{
using creaturetest::TestCreature;

/// One player and one trader "Mira" in a server World, with Mira's topics.
class DialogueTest : public creaturetest::CreatureFixture
{
protected:
    void SetUp() override
    {
        creaturetest::CreatureFixture::SetUp();
        // Player at (10, 10) and Mira two units east at (12, 10); the facing checks below rely on
        // these positions.
        m_player = spawn(1001, "PLAYER", 0, 10, 10);
        m_npc = spawn(1002, "NPC", 0, 12, 10);
        m_npc->setRefName("Mira");
        TopicList* topics = Dialogue::getTopicList("Mira");
        // greet counts in the Lua global greeted how often its code ran; secret's condition
        // returns false, so it is never offered.
        topics->addTopic("greet", worldtest::luaEvent("", "greeted = (greeted or 0) + 1"));
        topics->addTopic("secret", worldtest::luaEvent("return false", "secret_told = true"));
        topics->addTopic("trade", worldtest::luaEvent("", "traded = true"));
        // Start answers are offered in this order, minus any whose topic condition fails.
        topics->addStartTopic(TranslatableString("Hello", ""), "greet");
        topics->addStartTopic(TranslatableString("Tell me", ""), "secret");
        topics->addStartTopic(TranslatableString("Trade", ""), "trade");
    }

    void TearDown() override
    {
        // Drops the topic lists and trade records the tests registered, so the next test starts
        // without them.
        Dialogue::cleanupNPCData();
        creaturetest::CreatureFixture::TearDown();
        ItemFactory::cleanup();
    }

    Dialogue* talk()
    {
        Dialogue* dialogue = Dialogue::startConversation(m_player, m_npc);
        // EXPECT rather than ASSERT so the helper can still return nullptr; callers ASSERT on the
        // result themselves.
        EXPECT_NE(dialogue, nullptr);
        return dialogue;
    }

    std::vector<std::string> answerTopics(const Dialogue* dialogue)
    {
        std::vector<std::string> topics;
        // Without a question the list is empty.
        if (dialogue->getQuestion() != nullptr)
        {
            for (const auto& answer : dialogue->getQuestion()->m_answers)
                topics.push_back(answer.second);
        }
        return topics;
    }

    TestCreature* m_player = nullptr;
    TestCreature* m_npc = nullptr;
};

TEST_F(DialogueTest, SpeakingOpensTheStartQuestionWithThePartnersOptions)
{
    Dialogue::getNPCTrade("Mira");
    Dialogue* dialogue = talk();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(m_region->getDialogue(dialogue->getId()), dialogue);
    EXPECT_EQ(m_player->getDialogueId(), dialogue->getId());
    EXPECT_EQ(m_npc->getDialogueId(), dialogue->getId());
    // Roles resolve to ids: "player" and "main_player" give the player, while "npc" and the ref
    // name "Mira" give the NPC.
    EXPECT_EQ(dialogue->getSpeaker("player"), 1001);
    EXPECT_EQ(dialogue->getSpeaker("main_player"), 1001);
    EXPECT_EQ(dialogue->getSpeaker("npc"), 1002);
    EXPECT_EQ(dialogue->getSpeaker("Mira"), 1002);
    EXPECT_EQ(dialogue->getPositionId(0), 1001);
    EXPECT_EQ(dialogue->getPositionId(1), 1002);
    // The failing condition hides "secret".
    EXPECT_EQ(answerTopics(dialogue), (std::vector<std::string>{"greet", "trade"}));
    // Before the first update the question is not shown yet, so nobody can answer.
    EXPECT_FALSE(dialogue->playerCanAnswer(1001));

    dialogue->update(10);
    ASSERT_TRUE(dialogue->getQuestion()->m_shown);
    // Only the player may answer; the NPC can't.
    EXPECT_FALSE(dialogue->playerCanAnswer(1002));
    // Index 0 is the first offered answer, "greet"; with secret hidden, index 1 would be "trade".
    dialogue->chooseAnswer(1001, 0);
    EXPECT_EQ(worldtest::luaValue("greeted"), "1");
    EXPECT_EQ(dialogue->getCurrentTopic(), "greet");
    // The greeting said nothing: the dialogue ends.
    dialogue->update(10);
    EXPECT_TRUE(dialogue->isFinished());
    // Deleting the dialogue resets the dialogue id of both speakers to 0.
    m_region->deleteDialogue(dialogue->getId());
    EXPECT_EQ(m_player->getDialogueId(), 0);
    EXPECT_EQ(m_npc->getDialogueId(), 0);
}

TEST_F(DialogueTest, TheSpeakActionStartsAConversationOnlyWithAFreePartner)
{
    // The player needs this speak ability for performActionCritPart to start a conversation with
    // the target.
    creaturetest::addAbility("<Ability type=\"speak\" target_type=\"melee\"><Effect>"
                             "<CppImplementation type=\"speak\"/></Effect></Ability>");
    creaturetest::giveAbilities(m_player, {"speak"});
    m_player->getAction().m_type = "speak";
    m_player->performActionCritPart(12, 10, m_npc);
    Dialogue* dialogue = m_npc->getDialogue();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(m_player->getDialogue(), dialogue);
    EXPECT_EQ(dialogue->getTopicBase(), "Mira");
    EXPECT_EQ(dialogue->getCurrentTopic(), "start");
    EXPECT_EQ(EventSystem::getDialogue(), nullptr);
    // Player at x 10 and Mira at 12 turn to each other.
    EXPECT_NEAR(std::cos(m_player->getShape()->m_angle), 1.0f, 1e-4);
    // An angle of 0 faces +x, toward Mira, and an angle of pi faces -x, back toward the player.
    EXPECT_NEAR(std::cos(m_npc->getShape()->m_angle), -1.0f, 1e-4);

    // Already talking: a second player gets nothing.
    TestCreature* other = spawn(1003, "PLAYER", 0, 14, 10);
    creaturetest::giveAbilities(other, {"speak"});
    other->getAction().m_type = "speak";
    other->performActionCritPart(12, 10, m_npc);
    EXPECT_EQ(other->getDialogueId(), 0);
    // The refused attempt adds no second dialogue to the region.
    EXPECT_EQ(m_region->getDialogues().size(), 1u);
}

TEST_F(DialogueTest, TextsPlayForTheirTimeAndTheRestOfAFrameRunsOn)
{
    Dialogue* dialogue = talk();
    ASSERT_NE(dialogue, nullptr);
    dialogue->changeTopic("greet");
    // The queue mixes plain texts, an "#emotion#" entry that sets the speaker's emotion for later
    // texts, a "stranger" role that is not in the dialogue and is dropped, a "#jump_topic#" entry,
    // and a "nobody" entry that acts as a 50 ms pause.
    dialogue->speak("npc", TranslatableString("first", ""), "happy", 3000);
    dialogue->speak("npc", TranslatableString("#emotion#", ""), "sad", 0);
    dialogue->speak("player", TranslatableString("second", ""), "", 400);
    dialogue->speak("stranger", TranslatableString("dropped", ""), "", 5000);
    dialogue->speak("", TranslatableString("#jump_topic#", ""), "greet", 500);
    dialogue->speak("nobody", TranslatableString("pause", ""), "", 50);
    dialogue->speak("npc", TranslatableString("third", ""), "", 1000);

    // "first" lasts 3000 ms, so it is still shown after the 1000 ms and 2000 ms updates.
    dialogue->update(1000);
    EXPECT_TRUE(m_npc->getSpeakText().textEquals("first"));
    EXPECT_EQ(m_npc->getSpeakText().m_emotion, "happy");
    EXPECT_TRUE(dialogue->getSpeakerState(1002)->m_talking);
    dialogue->update(1000);
    EXPECT_TRUE(m_npc->getSpeakText().textEquals("first"));
    // 500 ms left over: "second" shows and ends (100 left), the pause of 50 ends, "third" shows.
    dialogue->update(1500);
    EXPECT_TRUE(m_player->getSpeakText().isEmpty());
    EXPECT_TRUE(m_npc->getSpeakText().textEquals("third"));
    // "third" carries "sad" from the "#emotion#" entry queued after "first".
    EXPECT_EQ(m_npc->getSpeakText().m_emotion, "sad");
    // The jump ran the topic's code without touching the queue.
    EXPECT_EQ(worldtest::luaValue("greeted"), "2");
    EXPECT_EQ(dialogue->getCurrentTopic(), "greet");
    EXPECT_TRUE(dialogue->getSpeakerState(1002)->m_talking);
    EXPECT_FALSE(dialogue->getSpeakerState(1001)->m_talking);
    EXPECT_EQ(dialogue->getSpeechQueue().size(), 1u);
    // 1000 - 50 = 950: the last 50 ms of the 1500 ms frame are already taken off third's time.
    EXPECT_FLOAT_EQ(dialogue->getSpeechQueue().front().second.m_time, 1000 - 50);

    // Reading ends the shown text at the next update; the empty queue shows the waiting start question.
    EXPECT_TRUE(dialogue->skipText(1001, false));
    dialogue->clearChangeMask();
    dialogue->update(1);
    EXPECT_FALSE(dialogue->isFinished());
    EXPECT_TRUE(dialogue->getSpeechQueue().empty());
    EXPECT_TRUE(m_npc->getSpeakText().isEmpty());
    ASSERT_NE(dialogue->getQuestion(), nullptr);
    EXPECT_TRUE(dialogue->getQuestion()->m_shown);
    // The mask was cleared just before, so this change comes from showing the question.
    EXPECT_NE(dialogue->getChangeMask(), 0);
    // A shown question holds the queue; reading is then reset, not cutting anything.
    dialogue->speak("npc", TranslatableString("later", ""), "", 100);
    dialogue->update(10);
    EXPECT_TRUE(m_npc->getSpeakText().isEmpty());
    EXPECT_FALSE(dialogue->skipText(1001, false));
}

TEST_F(DialogueTest, AbortOnlyEndsTheStartMenuAndAStartDialogueTopicRunsAtOnce)
{
    Dialogue* dialogue = talk();
    ASSERT_NE(dialogue, nullptr);
    dialogue->changeTopic("greet");
    // Outside the start topic, abort leaves the dialogue running.
    dialogue->changeTopic("abort");
    EXPECT_FALSE(dialogue->isFinished());
    dialogue->changeTopic("start");
    dialogue->changeTopic("abort");
    EXPECT_TRUE(dialogue->isFinished());
    m_region->deleteDialogue(dialogue->getId());

    m_npc->setRefName("Olan");
    TopicList* topics = Dialogue::getTopicList("Olan");
    topics->addTopic("start_dialogue", worldtest::luaEvent("", "olan_started = true"));
    // The only start answer leads to start_dialogue, which runs at once; startConversation then
    // returns nullptr and leaves the player outside any dialogue.
    topics->addStartTopic(TranslatableString("", ""), "start_dialogue");
    EXPECT_EQ(Dialogue::startConversation(m_player, m_npc), nullptr);
    EXPECT_EQ(worldtest::luaValue("olan_started"), "true");
    EXPECT_EQ(m_player->getDialogueId(), 0);
}

TEST_F(DialogueTest, AMissingTopicEndsTheDialogueWithAnError)
{
    Dialogue* dialogue = talk();
    ASSERT_NE(dialogue, nullptr);
    LogCapture log;
    dialogue->changeTopic("weather");
    EXPECT_TRUE(dialogue->isFinished());
    // The message is matched as it is logged, so rewording it breaks this check.
    EXPECT_TRUE(log.contains("topic Mira:weather existiert nicht"));
}

TEST_F(DialogueTest, TradeRefreshesTheStockAndLinksBothPartners)
{
    worldtest::registerSmallWeapon("sword", 100);
    NPCTrade* trade = Dialogue::getNPCTrade("Mira");
    trade->m_priceFactor = 1.25f;
    // The entry yields two swords in the refreshed stock, as the price list below shows.
    trade->m_stock.push_back(TradeStockEntry{"sword", 2, 0, 0.0f, 0.0f, 1.0f});
    Dialogue* dialogue = talk();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_EQ(m_npc->getEquipement(), nullptr);
    dialogue->changeTopic("trade");
    EXPECT_TRUE(dialogue->isTrade());
    ASSERT_NE(m_npc->getEquipement(), nullptr);
    std::vector<int> prices;
    for (const auto& item : m_npc->getEquipement()->getInventory().getItems(ITEM_SMALL))
    {
        if (item != nullptr)
            prices.push_back(item->m_price);
    }
    std::unique_ptr<Item> plain(ItemFactory::createItem(ITEM_WEAPON, "sword", 0, 0.0f, ITEM_NORMAL));
    // The expected price is the base price times 1.25, truncated: a base of 101 would give 126.25,
    // kept as 126.
    const int scaled = static_cast<int>(1.25f * static_cast<float>(plain->m_price));
    EXPECT_EQ(prices, (std::vector<int>{scaled, scaled}));
    EXPECT_EQ(m_npc->getTradePartnerId(), 1001);
    EXPECT_EQ(m_player->getTradePartnerId(), 1002);
    EXPECT_FLOAT_EQ(m_npc->getTradePriceFactor(), 1.25f);
    EXPECT_EQ(worldtest::luaValue("traded"), "true");
    EXPECT_FALSE(dialogue->isFinished());
    bool announced = false;
    // The NPC's new equipment must be announced with a CREATURE_EQUIPEMENT net event for Mira's id
    // 1002.
    for (const NetEvent& event : m_region->getNetEvents())
        announced = announced || (event.m_type == NetEvent::CREATURE_EQUIPEMENT && event.m_id == 1002);
    EXPECT_TRUE(announced);

    // The player leaving closes the trade.
    dialogue->removeSpeaker(1001);
    EXPECT_FALSE(dialogue->isTrade());
    EXPECT_EQ(m_player->getTradePartnerId(), 0);
    EXPECT_EQ(dialogue->getPlayerCount(), 0);
}

TEST_F(DialogueTest, TradeWithoutARecordEndsTheDialogue)
{
    // No trade record was registered for Mira in this test, so the trade topic cannot open a
    // trade.
    Dialogue* dialogue = talk();
    ASSERT_NE(dialogue, nullptr);
    dialogue->changeTopic("trade");
    EXPECT_FALSE(dialogue->isTrade());
    EXPECT_TRUE(dialogue->isFinished());
    EXPECT_EQ(m_player->getTradePartnerId(), 0);
}

/// Votes of several players on a question asked to all; answers lead to topics t0..t3 of a global dialogue.
TEST_F(DialogueTest, VotesDecideTheAnswer)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> votes; // player, answer index; player 2001 is the main player
        std::string topic;                      // empty: still waiting
    };
    // The main player's vote outweighs any single vote but not two: 2002 and 2003 choosing 1 beat
    // 2001 choosing 2, and with three different answers 2001's choice of 1 wins.
    const Case cases[] = {
        {"majority beats the main player", {{2001, 2}, {2002, 1}, {2003, 1}}, "t1"},
        {"main player breaks a two-way split", {{2002, 0}, {2001, 1}, {2003, 3}}, "t1"},
        {"order does not matter", {{2001, 1}, {2002, 0}, {2003, 3}}, "t1"},
        {"waits for every player", {{2001, 0}, {2002, 0}}, ""},
        {"no second vote, no bad index", {{2001, 0}, {2001, 1}, {2002, 7}, {2002, -3}}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<TestCreature*> players;
        for (int id : {2001, 2002, 2003})
            players.push_back(spawn(id, "PLAYER", 0, 20 + static_cast<float>(id % 10) * 2, 20));
        auto dialogue = std::make_unique<Dialogue>(1, "global", 0);
        for (int id : {2001, 2002, 2003})
            dialogue->addSpeaker(id, "");
        ASSERT_EQ(dialogue->getPlayerCount(), 3);
        dialogue->addQuestion(TranslatableString("Where to?", ""), "all");
        for (const char* topic : {"t0", "t1", "t2", "t3"})
            dialogue->addAnswer(TranslatableString(topic, ""), topic);
        // The update shows the question; votes count only after that.
        dialogue->update(1);
        clearTriggers();
        LogCapture log;
        for (const auto& vote : c.votes)
            dialogue->chooseAnswer(vote.first, vote.second);
        if (c.topic.empty())
        {
            EXPECT_NE(dialogue->getQuestion(), nullptr);
            EXPECT_TRUE(triggerTypes().empty());
        }
        else
        {
            EXPECT_EQ(dialogue->getQuestion(), nullptr);
            EXPECT_EQ(triggerTypes(), std::vector<std::string>{c.topic});
            // answer_id is one higher than the index: t1 gives 2.
            EXPECT_EQ(triggerNumber(c.topic, "answer_id"), c.topic[1] - '0' + 1);
            EXPECT_EQ(triggerNumber(c.topic, "_dialogue"), dialogue->getId());
        }
        clearTriggers();
        dialogue.reset();
        // Taking a player out of its region leaves it to its owner, here the test.
        for (TestCreature* player : players)
            m_region->deleteObject(player->getId());
    }
}

TEST_F(DialogueTest, EqualSumsGoToTheSmallerIndex)
{
    spawn(2001, "PLAYER", 0, 22, 20);
    spawn(2002, "PLAYER", 0, 24, 20);
    spawn(2003, "PLAYER", 0, 26, 20);
    Dialogue dialogue(1, "global", 0);
    for (int id : {2001, 2002, 2003})
        dialogue.addSpeaker(id, "");
    // Without its main player every vote weighs the same.
    dialogue.removeSpeaker(2001);
    ASSERT_EQ(dialogue.getPlayerCount(), 2);
    dialogue.addQuestion(TranslatableString("Where to?", ""), "all");
    for (const char* topic : {"t0", "t1", "t2", "t3"})
        dialogue.addAnswer(TranslatableString(topic, ""), topic);
    dialogue.update(1);
    clearTriggers();
    // Without a main player, answers 3 and 2 have one vote each, and the tie goes to index 2,
    // "t2".
    dialogue.chooseAnswer(2002, 3);
    dialogue.chooseAnswer(2003, 2);
    EXPECT_EQ(triggerTypes(), std::vector<std::string>{"t2"});
    clearTriggers();
}

// Serializes a dialogue through toString into a string, so copies can be compared as text.
std::string copyText(const Dialogue& dialogue)
{
    std::stringstream text;
    StdStreamConv out(&text);
    dialogue.toString(&out);
    return text.str();
}

TEST_F(DialogueTest, TheClientCopyRoundTripsThroughText)
{
    Dialogue* dialogue = talk();
    ASSERT_NE(dialogue, nullptr);
    dialogue->update(1);
    dialogue->speak("npc", TranslatableString("#emotion#", ""), "angry", 0);
    dialogue->getQuestion();
    std::string written = copyText(*dialogue);

    std::stringstream stream(written);
    StdStreamConv in(&stream);
    int id = 0;
    // The leading id is read first and passed to the copy's constructor; fromString then reads the
    // rest.
    in.readInt(id);
    Dialogue copy(1, "", id);
    copy.fromString(&in);
    EXPECT_FALSE(in.failed());
    // Writing the copy again must give exactly the original text.
    EXPECT_EQ(copyText(copy), written);
    ASSERT_NE(copy.getQuestion(), nullptr);
    EXPECT_EQ(copy.getQuestion()->m_answers.size(), 2u);
    // Text slot 1 names Mira (1002), and slot 2 is empty.
    EXPECT_EQ(copy.getSpeakerText(1)->m_id, 1002);
    EXPECT_EQ(copy.getSpeakerText(2), nullptr);

    // A copy without a question removes the client's question.
    dialogue->chooseAnswer(1001, 0);
    std::stringstream later(copyText(*dialogue));
    StdStreamConv laterIn(&later);
    // The id is read again, because fromString expects the stream to start just past it.
    laterIn.readInt(id);
    copy.fromString(&laterIn);
    EXPECT_EQ(copy.getQuestion(), nullptr);
}

TEST_F(DialogueTest, ABadClientCopyIsRefusedWithoutACrash)
{
    const char* copies[] = {
        "0 0 0 0 99999999 ",              // more speakers than bytes
        "0 0 0 0 1 ",                     // cut short
        "0 0 0 0 0 1 0 5 Hi 1 4 all -7 ", // negative answer count
        "7 7 4 joy 9 1 1 0 0 0 0 0 ",     // position out of range
    };
    for (const char* text : copies)
    {
        SCOPED_TRACE(text);
        std::stringstream stream(text);
        StdStreamConv in(&stream);
        Dialogue copy(1, "", 77);
        copy.fromString(&in);
        EXPECT_EQ(copy.getQuestion(), nullptr);
        const SpeakerState* state = copy.getSpeakerState(7);
        // A speaker 7 may or may not be created from the broken text; when it is, its position
        // must not exceed 3.
        if (state != nullptr)
        {
            EXPECT_LE(state->m_position, 3);
        }
    }
}
} // namespace
