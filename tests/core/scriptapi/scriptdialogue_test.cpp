/*
 * Tests the Lua dialogue functions of the script API against one region that holds player 501 and
 * the NPC Mira (502), both speakers of a single dialogue. SetUp registers the dialogue functions,
 * inserts both creatures and makes the dialogue the event system's current one. TearDown clears it
 * again and drops the NPC topic data. Most tests run Lua through talk, which makes the dialogue
 * current before every run, and read back the speech queue that queued() flattens into
 * "speaker|text|emotion|time" strings. The topic tests instead fill Mira's topic list and drive
 * the talk with update and chooseAnswer.
 */
#include "creature.h"
#include "dialogue.h"
#include "logcapture.h"
#include "npcdata.h"
#include "options.h"
#include "party.h"
#include "player.h"
#include "scriptapitestutil.h"

#include <gtest/gtest.h>

namespace
{
using scriptapitest::UsageCase;

/// A creature of the type, as the region keeps it.
class Talker : public Creature
{
public:
    // The subtype "talker" is also the name under which addSpeaker with only an id enters the
    // creature, as SpeakersAndTheCurrentDialogue expects.
    Talker(int id, const std::string& type) : Creature(id)
    {
        m_type = type;
        m_subtype = "talker";
        m_layer = LAYER_NORMAL;
        m_shape.m_type = Shape::CIRCLE;
        m_shape.m_radius = 0.5f;
    }
};

/// A player and the trader "Mira" in a dialogue that is current, with Mira's topics in Lua.
class ScriptDialogueTest : public scriptapitest::ScriptApiTest
{
protected:
    // The base SetUp must run first, since it provides m_region and addPlayer. The speakers are
    // added under "player" and "Mira", so speak('Mira', ...) and speak('player', ...) resolve to
    // 502 and 501. An ASSERT failure here only returns from SetUp, and the test body still runs.
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        ScriptApi::registerDialogueFunctions();
        m_player = addPlayer(501, 10, 10);
        m_npc = new Talker(502, "NPC");
        m_npc->setRefName("Mira");
        ASSERT_TRUE(m_region->insertObject(m_npc, 12, 10));
        m_dialogue = new Dialogue(1, "Mira", 0);
        m_region->insertDialogue(m_dialogue);
        m_dialogue->addSpeaker(501, "player");
        m_dialogue->addSpeaker(502, "Mira");
        EventSystem::setDialogue(m_dialogue);
    }

    // The current dialogue is cleared before anything is torn down, so no later step sees a
    // pointer to it. cleanupNPCData drops the topic lists that tests fill through the static
    // Dialogue::getTopicList, which would otherwise outlive this fixture.
    void TearDown() override
    {
        EventSystem::setDialogue(nullptr);
        Dialogue::cleanupNPCData();
        ScriptApiTest::TearDown();
    }

    // The time is cut to an int, and an entry without a speaker starts with "|". For example,
    // speak('player', 'Hm', 'sad', 300) becomes "player|Hm|sad|300".
    std::vector<std::string> queued() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : m_dialogue->getSpeechQueue())
            entries.push_back(entry.first + "|" + entry.second.m_text.getRawText() + "|" + entry.second.m_emotion +
                              "|" + std::to_string(static_cast<int>(entry.second.m_time)));
        return entries;
    }

    /// Runs the text with the dialogue current.
    void talk(const std::string& lua)
    {
        // Every run ends with the script context reset, so the dialogue has to be set again before
        // each script.
        EventSystem::setDialogue(m_dialogue);
        run(lua);
    }

    // These pointers are handed to the world and the region in SetUp and are never deleted by the
    // fixture.
    Player* m_player = nullptr;
    Talker* m_npc = nullptr;
    Dialogue* m_dialogue = nullptr;
};

TEST_F(ScriptDialogueTest, WrongArgumentsLogTheUsageText)
{
    // Each Lua call has too few arguments or one of the wrong type, such as a bool for unitSpeak's
    // id, a table for jumpTopic or a number for setDialogueActive.
    const UsageCase cases[] = {
        {"speak('Mira')", "speak", "Syntax: speak(string refname, string text [,string emotion [,float time]])"},
        {"unitSpeak(true, 'x')", "unitSpeak",
         "Syntax: unitSpeak(( int id, string text [,string emotion [,float time]])"},
        {"addQuestion()", "addQuestion", "Syntax: addQuestion(string text, string asked_player='main_player')"},
        {"addAnswer('x')", "addAnswer", "Syntax: addAnswer(string text, string topic)"},
        {"setSpeakerEmotion('Mira')", "setSpeakerEmotion", "Syntax: setSpeakerEmotion(string refname, string emotion)"},
        {"setSpeakerAnimation('Mira', 'wave')", "setSpeakerAnimation",
         "Syntax: setSpeakerAnimation(string refname, string animation, float time, [bool repeat = false])"},
        {"setSpeakerPosition('Mira')", "setSpeakerPosition",
         "Syntax: setSpeakerPosition(string refname, string position)"},
        {"changeTopic()", "changeTopic", "Syntax: changeTopic(string topic)"},
        {"jumpTopic({})", "jumpTopic", "Syntax: jumpTopic(string topic)"},
        {"setTopicBase()", "setTopicBase", "Syntax: setTopicBase(string text)"},
        {"addSpeaker('x')", "addSpeaker", "Syntax: addSpeaker(int speaker, string refname, [bool force])"},
        {"addSpeakerInDialog('x')", "addSpeakerInDialogue", "Syntax: addSpeakerInDialog(int speaker, string refname)"},
        {"removeSpeaker()", "removeSpeaker", "Syntax: removeSpeaker(int unitid)"},
        {"getSpeaker()", "getSpeaker", "Syntax: int getSpeaker(string refname)"},
        {"setDialogueActive(1)", "setDialogueActive", "Syntax: setDialogueActive(true | false)"},
        {"setCurrentDialogue('x')", "setCurrentDialogue", "Syntax: setCurrentDialogue(int objectid)"},
        {"executeInDialog()", "executeInDialogue", "Syntax: executeInDialog(luacode)"},
        {"setRefName(1)", "setRefName", "Syntax: setRefName(int id, string name)"},
    };
    for (const UsageCase& c : cases)
    {
        // Each run ends with the script context reset.
        EventSystem::setDialogue(m_dialogue);
        expectUsage(c);
    }
    // None of the rejected calls may leave anything in the speech queue.
    EXPECT_TRUE(queued().empty());
}

TEST_F(ScriptDialogueTest, CallsQueueTheirEntriesInOrder)
{
    // The text speed fixes how long a text without a time lasts: at 1.0, the 20-character first
    // text is expected to last 1800.
    Options::getInstance().setTextSpeed(1.0f);
    talk("speak('Mira', '12345678901234567890')"
         "speak('player', 'Hm', 'sad', 300)"
         "setSpeakerEmotion('Mira', 'happy')"
         "setSpeakerAnimation('Mira', 'wave', 700, true)"
         "setSpeakerPosition('Mira', 'left')"
         "executeInDialog('done = true')"
         "addSpeakerInDialog(77, 'guard')"
         "removeSpeaker(501)"
         "jumpTopic('gossip')"
         "changeTopic('end')");
    // Entries appear in call order. Control calls queue marker texts such as #emotion#, and a
    // repeating animation uses #animation_r#. Calls tied to no speaker have an empty speaker, and
    // calls without their own time are expected to last 500, except emotion and position, which
    // last 0.
    EXPECT_EQ(queued(), (std::vector<std::string>{"Mira|12345678901234567890||1800", "player|Hm|sad|300",
                                                  "Mira|#emotion#|happy|0", "Mira|#animation_r#|wave|700",
                                                  "Mira|#position#|left|0", "|#execute#|done = true|500",
                                                  "77|#add_speaker#|guard|500", "501|#remove_speaker#||500",
                                                  "|#jump_topic#|gossip|500", "|#change_topic#|end|500"}));
}

TEST_F(ScriptDialogueTest, WithoutADialogueNothingHappensAndNothingIsLogged)
{
    // With no dialogue current, even calls with wrong arguments must stay silent, unlike in
    // WrongArgumentsLogTheUsageText.
    EventSystem::setDialogue(nullptr);
    LogCapture log;
    run("speak('Mira', 'hello') speak() addQuestion() changeTopic() setDialogueActive(true)");
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(queued().empty());
}

TEST_F(ScriptDialogueTest, TopicCodeRunsAConversation)
{
    // The first luaEvent argument is the condition and the second the effect. An empty condition
    // is what the greet and stay topics use.
    TopicList* topics = Dialogue::getTopicList("Mira");
    topics->addTopic("greet", worldtest::luaEvent("", "speak('Mira', 'Welcome', 'happy', 1000) "
                                                      "addQuestion('Stay?') addAnswer('Yes', 'stay') "
                                                      "addAnswer('No', 'end')"));
    topics->addTopic("stay", worldtest::luaEvent("", "chosen = trigger.answer_id"));
    m_dialogue->changeTopic("greet");
    // At 500 of the 1000 the greeting lasts, Mira is already speaking but the question may not be
    // answered yet.
    m_dialogue->update(500);
    EXPECT_TRUE(m_npc->getSpeakText().textEquals("Welcome"));
    EXPECT_FALSE(m_dialogue->playerCanAnswer(501));
    // After 1100 in total the greeting is over, so player 501 may answer.
    m_dialogue->update(600);
    ASSERT_TRUE(m_dialogue->playerCanAnswer(501));
    m_dialogue->chooseAnswer(501, 0);
    // Choosing index 0 ("Yes") runs topic stay, whose trigger.answer_id is expected to be 1.
    EXPECT_EQ(worldtest::luaValue("chosen"), "1");
}

TEST_F(ScriptDialogueTest, TopicConditionsSeeTheirConversationAndTheEffectStillDoes)
{
    // The options are checked after the greeting ran, with no dialogue current any more.
    TopicList* topics = Dialogue::getTopicList("Mira");
    // changeTopic("start") runs this topic's effect and then offers the start topics as answers.
    topics->addTopic("start_dialogue", worldtest::luaEvent("", "greeted = true"));
    topics->addStartTopic(TranslatableString("Work?", ""), "start_dialogue");
    topics->addTopic("work", worldtest::luaEvent("return getSpeaker('main_player') == 501",
                                                 "speak('Mira', 'Chop wood', '', 1000) answer = trigger.answer_id"));
    topics->addStartTopic(TranslatableString("Any work?", ""), "work");
    EventSystem::setDialogue(nullptr);
    m_dialogue->changeTopic("start");
    EXPECT_EQ("true", worldtest::luaValue("greeted"));
    ASSERT_NE(nullptr, m_dialogue->getQuestion());
    // Only the "work" option is expected. The start topic leading to start_dialogue is not
    // offered.
    ASSERT_EQ(1u, m_dialogue->getQuestion()->m_answers.size());
    EXPECT_EQ("work", m_dialogue->getQuestion()->m_answers.front().second);
    // changeTopic must leave no dialogue current, which is why the condition has to find its
    // conversation on its own.
    EXPECT_EQ(nullptr, EventSystem::getDialogue());

    // Chosen: the condition holds again, and the effect speaks in the same conversation.
    m_dialogue->update(100);
    ASSERT_TRUE(m_dialogue->playerCanAnswer(501));
    m_dialogue->chooseAnswer(501, 0);
    EXPECT_EQ("1", worldtest::luaValue("answer"));
    // The effect's speech is the only entry queued; the greeting effect queued nothing.
    EXPECT_EQ(std::vector<std::string>{"Mira|Chop wood||1000"}, queued());
}

TEST_F(ScriptDialogueTest, SpeakersAndTheCurrentDialogue)
{
    // getSpeaker returns the id entered for a name, or 0 for a name the dialogue does not know.
    talk("mira = getSpeaker('Mira') none = getSpeaker('nobody')");
    EXPECT_EQ(worldtest::luaValue("mira"), "502");
    EXPECT_EQ(worldtest::luaValue("none"), "0");

    // addSpeaker with only an id takes the creature out of its other dialogue.
    Talker* guard = new Talker(503, "NPC");
    ASSERT_TRUE(m_region->insertObject(guard, 14, 10));
    Dialogue* other = new Dialogue(1, "global", 0);
    m_region->insertDialogue(other);
    other->addSpeaker(503, "guard");
    talk("addSpeaker(503)");
    EXPECT_EQ(guard->getDialogueId(), m_dialogue->getId());
    EXPECT_EQ(other->getSpeaker("guard"), 0);
    // The creature is entered under its subtype, "talker", because no refname was given.
    EXPECT_EQ(m_dialogue->getSpeaker("talker"), 503);

    talk("setDialogueActive(false)");
    EXPECT_FALSE(m_dialogue->isActive());

    // setCurrentDialogue takes the dialogue of object 502, so Mira is found. createDialogue then
    // makes a fresh dialogue current with no speakers, which gives 0.
    EventSystem::setDialogue(nullptr);
    run("setCurrentDialogue(502) found = getSpeaker('Mira') createDialogue() fresh = getSpeaker('Mira')");
    EXPECT_EQ(worldtest::luaValue("found"), "502");
    EXPECT_EQ(worldtest::luaValue("fresh"), "0");
    // The region now holds three dialogues, and the last by key, the one createDialogue made, is
    // expected to have topic base "global".
    EXPECT_EQ(m_region->getDialogues().size(), 3u);
    EXPECT_EQ(m_region->getDialogues().rbegin()->second->getTopicBase(), "global");

    // A table text holds the template at index 0 and its arguments after it: '$1 coins' with '5'
    // gives "5 coins".
    run("setRefName(503, 'Olan') unitSpeak(503, {[0] = '$1 coins', '5'}, 'glad', 900)");
    EXPECT_EQ(guard->getDisplayName(), "Olan");
    EXPECT_EQ(guard->getSpeakText().m_text.getTranslation(), "5 coins");
    EXPECT_EQ(guard->getSpeakText().m_emotion, "glad");
    EXPECT_FLOAT_EQ(guard->getSpeakText().m_time, 900.0f);
    LogCapture log;
    // An unknown unit id is expected to be logged with that id.
    run("unitSpeak(9999, 'hi')");
    EXPECT_TRUE(log.contains("9999"));
}
} // namespace

// This test stands outside the anonymous namespace, yet it still uses the same fixture.
TEST_F(ScriptDialogueTest, RolePlayersAreTheMatchingMembersOfPartyZeroInIdOrder)
{
    // Players are inserted in the order 5, 3, 8, while the expected lists come back in ascending
    // id order.
    for (int id : {5, 3, 8})
        World::getWorld()->insertPlayer(std::unique_ptr<Player>(worldtest::newPlayer(id)), World::NO_SLOT);
    PlayerLook woman;
    // Gender value 2 is what the 'female' role is expected to match, here only player 3.
    woman.m_gender = 2;
    World::getWorld()->getPlayer(3)->setLook(woman);
    Party* party = World::getWorld()->getParty(0);
    // The party is cleared so that only the members added below count.
    party->clear();
    // The first member leads; an id the World does not know is no member.
    for (int id : {5, 77, 3, 8})
        party->addMember(id);
    run("all = getRolePlayers('all') leaders = getRolePlayers('leader') others = getRolePlayers('non-leader') "
        "women = getRolePlayers('female')");
    // Id 77 is in the party but not in the World, so it appears in no list.
    EXPECT_EQ(value("table.concat(all, ',')"), "3,5,8");
    // Member 5 was added first, which makes it the leader.
    EXPECT_EQ(value("table.concat(leaders, ',')"), "5");
    EXPECT_EQ(value("table.concat(others, ',')"), "3,8");
    EXPECT_EQ(value("table.concat(women, ',')"), "3");
    expectUsage({"getRolePlayers()", "getRolePlayers", "Syntax: getRolePlayers(string role)"});
}
