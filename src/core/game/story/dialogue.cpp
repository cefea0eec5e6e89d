// Dialogue: speakers, topics, questions, the speech queue and the client copy.

#include "dialogue.h"

#include "charconv.h"
#include "creature.h"
#include "event.h"
#include "eventsystem.h"
#include "itemlist.h"
#include "logger.h"
#include "netevent.h"
#include "npcdata.h"
#include "region.h"
#include "trigger.h"
#include "world.h"

#include <cstdlib>

namespace
{
const char* const s_commands[] = {"#change_topic#", "#execute#",  "#add_speaker#", "#emotion#",       "#animation#",
                                  "#animation_r#",  "#position#", "#jump_topic#",  "#remove_speaker#"};

// True when the text equals one of the stage command words; playCommands uses it to tell texts
// that wait on screen from commands that play at once.
bool isCommand(const SpeakText& text)
{
    for (const char* command : s_commands)
    {
        if (text.textEquals(command))
            return true;
    }
    return false;
}

bool isPlayer(const Creature* creature)
{
    return creature->getTypeKind() == ObjectTypeName::KIND_PLAYER;
}
} // namespace

// The region pointer is looked up only when a world exists. Without one, an id of 0 stays 0 and
// getCreature finds no creatures.
Dialogue::Dialogue(short regionId, const std::string& topicBase, int id)
    : m_topicBase(topicBase), m_regionId(regionId), m_id(id)
{
    if (World::getWorld() != nullptr)
    {
        if (m_id == 0)
            m_id = World::newObjectId();
        m_region = World::getWorld()->getRegion(regionId);
    }
}

// Every speaker's shown text is cleared, but a creature's dialogue id is reset only if it still
// points here. A creature that addSpeaker with force moved to another dialogue keeps that link.
Dialogue::~Dialogue()
{
    for (const auto& speaker : m_speakers)
    {
        Creature* creature = getCreature(speaker.second);
        if (creature == nullptr)
            continue;
        creature->clearSpeakText();
        if (creature->getDialogueId() == m_id)
            creature->setDialogueId(0);
    }
    // Done after the speaker loop, so no script context is left pointing at a destroyed dialogue.
    EventSystem::forgetContext(this);
}

Creature* Dialogue::getCreature(int id) const
{
    if (m_region == nullptr || id == 0)
        return nullptr;
    WorldObject* object = m_region->getObject(id);
    return object != nullptr && object->isCreature() ? static_cast<Creature*>(object) : nullptr;
}

// Returns null if the two creatures are in different regions, or if the start topic offers no
// answers. In that case the unique_ptr destroys the dialogue, and its destructor releases the
// creatures that addSpeaker linked.
Dialogue* Dialogue::startConversation(Creature* player, Creature* partner)
{
    Region* region = player->getRegion();
    if (region == nullptr || partner->getRegion() != region)
        return nullptr;
    auto dialogue = std::make_unique<Dialogue>(region->getId(), partner->getDisplayName(), 0);
    // Made current only while the start topic runs, so its conditions and effects act on this new
    // conversation; the previous dialogue is restored afterwards.
    Dialogue* previous = EventSystem::getDialogue();
    EventSystem::setDialogue(dialogue.get());
    dialogue->addSpeaker(player->getId(), "player");
    dialogue->addSpeaker(partner->getId(), partner->getDisplayName());
    // The partner is registered under two names: its display name, which changeTopic uses to find
    // it by topic base, and "npc" for topic code.
    dialogue->addSpeaker(partner->getId(), "npc");
    dialogue->setSpeakerPosition(player->getId(), POSITION_LEFT);
    dialogue->setSpeakerPosition(partner->getId(), POSITION_RIGHT);
    dialogue->changeTopic("start");
    EventSystem::setDialogue(previous);
    if (dialogue->isFinished())
        return nullptr;
    Dialogue* result = dialogue.get();
    region->insertDialogue(dialogue.release());
    // The dialogue is returned only if the region can find it by id after taking ownership;
    // otherwise the caller gets null.
    return region->getDialogue(result->getId()) == result ? result : nullptr;
}

// A creature already in another dialogue is refused unless force is set. With force it is first
// removed from the old dialogue, found by id in this region. An empty name falls back to the
// display name.
void Dialogue::addSpeaker(int id, const std::string& refName, bool force)
{
    if (id == 0)
        return;
    Creature* creature = getCreature(id);
    if (creature == nullptr)
    {
        LOG_ERROR("cant add %i: %s to dialogue: not a creature", id, refName.c_str());
        return;
    }
    std::string name = refName.empty() ? creature->getDisplayName() : refName;
    int current = creature->getDialogueId();
    if (current == 0)
    {
        creature->setDialogueId(m_id);
    }
    else if (current != m_id)
    {
        if (!force)
        {
            LOG_ERROR("cant add %i: %s to dialogue: has already dialogue", id, name.c_str());
            return;
        }
        Dialogue* old = getRegion()->getDialogue(current);
        if (old != nullptr)
            old->removeSpeaker(id);
        creature->setDialogueId(m_id);
    }
    // Map insert keeps an existing name. Adding a second creature under a name already in use
    // leaves the name pointing at the first id.
    m_speakers.insert(std::make_pair(name, id));
    // Only the first player added becomes the main player; its id is also stored under
    // "main_player" so topics and votes can name it.
    if (isPlayer(creature) && m_mainPlayer == 0)
    {
        m_mainPlayer = id;
        m_speakers["main_player"] = id;
    }
    // State, player count and change flag are set up only on a creature's first addition. Adding
    // the same id under another name does not count a player twice.
    if (m_speakerStates.count(id) == 0)
    {
        m_changeMask = 1;
        SpeakerState& state = m_speakerStates[id];
        state.m_id = id;
        creature->getSpeakText().m_emotion.clear();
        if (isPlayer(creature))
            ++m_playerCount;
    }
}

// Ignored unless the creature is linked to this dialogue. The position is cleared first, while the
// speaker state still exists for setSpeakerPosition to find.
void Dialogue::removeSpeaker(int id)
{
    Creature* creature = getCreature(id);
    if (creature == nullptr || creature->getDialogueId() != m_id)
        return;
    setSpeakerPosition(id, POSITION_OFF);
    if (isPlayer(creature))
    {
        --m_playerCount;
        // A player leaving during trade closes the trade, and closeTrade ends the conversation.
        if (m_trade)
            closeTrade(creature);
    }
    // Every name that maps to this id is erased, including "npc" or "main_player" aliases.
    for (auto it = m_speakers.begin(); it != m_speakers.end();)
    {
        if (it->second == id)
            it = m_speakers.erase(it);
        else
            ++it;
    }
    m_speakerStates.erase(id);
    creature->setDialogueId(0);
    creature->clearSpeakText();
}

// Only the given player's trade partner is reset here; the partner creature is not touched.
void Dialogue::closeTrade(Creature* player)
{
    m_trade = false;
    m_finished = true;
    player->setTradePartner(0);
}

int Dialogue::getSpeaker(const std::string& refName) const
{
    auto it = m_speakers.find(refName);
    return it != m_speakers.end() ? it->second : 0;
}

void Dialogue::setSpeakerPosition(int id, int position)
{
    // Accepted values are -2 (off), 0 to 3, and 4 (auto). -1 and anything outside that range are
    // ignored without changing anything.
    if (position < POSITION_OFF || position == -1 || position > POSITION_AUTO)
        return;
    auto found = m_speakerStates.find(id);
    if (found == m_speakerStates.end())
        return;
    SpeakerState& state = found->second;
    m_changeMask = 1;
    // Auto picks the player pane 0 or the partner pane 1. For an id that is not a creature, the
    // call does nothing more, though the change flag is already set.
    if (position == POSITION_AUTO)
    {
        position = calcSpeakerPosition(id);
        if (position == -1)
            return;
    }
    // When the speaker moves, the slot it held is freed, but only if the slot still records it.
    // For example, a speaker moving from 1 to 0 clears m_positions[1].
    if (state.m_position >= 0 && state.m_position < 4 && state.m_position != position &&
        m_positions[state.m_position] == id)
        m_positions[state.m_position] = 0;
    // Going off screen frees the slot but keeps m_position, so showText returns the speaker to its
    // old pane.
    if (position == POSITION_OFF)
    {
        state.m_visible = false;
        state.m_talking = false;
        return;
    }
    // A different speaker in the target slot is hidden and stops talking. Its m_position still
    // names the slot, which now belongs to the newcomer.
    int standing = m_positions[position];
    if (standing != 0 && standing != id)
    {
        auto other = m_speakerStates.find(standing);
        if (other != m_speakerStates.end())
        {
            other->second.m_visible = false;
            other->second.m_talking = false;
        }
    }
    state.m_visible = true;
    state.m_position = static_cast<short>(position);
    m_positions[position] = id;
}

int Dialogue::calcSpeakerPosition(int id) const
{
    Creature* creature = getCreature(id);
    if (creature == nullptr)
    {
        LOG_ERROR("Speaker %i is not a creature", id);
        return -1;
    }
    return isPlayer(creature) ? 0 : 1;
}

// Nothing shows here; the entry waits in the queue until update reaches it. For command entries,
// parameter holds the command's argument instead of an emotion.
void Dialogue::speak(const std::string& refName, const TranslatableString& text, const std::string& parameter,
                     float time)
{
    SpeakText entry;
    entry.m_text = text;
    entry.m_emotion = parameter;
    entry.m_time = time;
    entry.m_inDialogue = true;
    m_speech.push_back(std::make_pair(refName, entry));
}

// Any earlier question is discarded, along with its answers and votes.
void Dialogue::addQuestion(const TranslatableString& text, const std::string& asked)
{
    m_question = std::make_unique<Question>();
    m_question->m_text = text;
    m_question->m_asked = asked;
}

void Dialogue::addAnswer(const TranslatableString& text, const std::string& topic)
{
    if (m_question == nullptr)
    {
        LOG_ERROR("cannot add answer: no question asked");
        return;
    }
    // An answer whose topic does not exist, or whose condition fails, is silently left out.
    if (!checkTopic(topic))
        return;
    m_question->m_answers.push_back(std::make_pair(text, topic));
}

bool Dialogue::checkTopic(const std::string& topic)
{
    // These names are handled by changeTopic itself or by the command player, so they need no
    // topic entry.
    if (topic == "start" || topic == "end" || topic == "abort" || topic == "#change_topic#" || topic == "#jump_topic#")
        return true;
    // Global topics run as region triggers, so no topic list is checked here.
    if (m_topicBase == "global")
        return true;
    if (!hasTopicList(m_topicBase))
        return false;
    Event* event = getTopicList(m_topicBase)->getTopic(topic);
    if (event == nullptr)
        return false;
    // A condition asks about its own conversation (getSpeaker, say), also when the check runs outside a topic.
    Dialogue* previous = EventSystem::getDialogue();
    EventSystem::setDialogue(this);
    bool allowed = event->checkCondition();
    EventSystem::setDialogue(previous);
    return allowed;
}

// Context setters are called before the condition check, so even a failing condition runs with
// this dialogue, its region and no trigger.
void Dialogue::runTopic(const std::string& topic, int answerId)
{
    Event* event = hasTopicList(m_topicBase) ? getTopicList(m_topicBase)->getTopic(topic) : nullptr;
    if (event == nullptr)
        return;
    // One run for the answer, the condition and the effect: the context set here lasts through all three.
    EventSystem::ScriptRun run;
    EventSystem::setRegion(m_region);
    EventSystem::setTrigger(nullptr);
    EventSystem::setDialogue(this);
    if (!event->checkCondition())
        return;
    // The answer index reaches the effect as trigger.answer_id through a script string built from
    // a temporary trigger.
    if (answerId != -1)
    {
        Trigger trigger("answer");
        trigger.addVariable("answer_id", answerId);
        EventSystem::doString(trigger.getLuaVariables().c_str());
    }
    event->doEffect();
}

// Answer id is the chosen index plus one (as chooseAnswer passes it); -1 means no answer.
void Dialogue::changeTopic(const std::string& requested, int answerId)
{
    std::string topic = requested;
    // Abort ends the conversation only while at the start topic; later on, the request is ignored.
    if (topic == "abort")
    {
        if (m_currentTopic != "start")
            return;
        topic = "end";
    }
    // Ending keeps the speech queue and speakers; update stops at once because of m_finished.
    if (topic == "end")
    {
        m_finished = true;
        if (m_trade)
        {
            Creature* player = getCreature(m_mainPlayer);
            if (player != nullptr)
                player->setTradePartner(0);
        }
        return;
    }

    // The new topic replaces what is still queued. m_newTopic makes the next update play the new
    // front entry without counting down or popping it.
    m_speech.clear();
    m_newTopic = true;
    m_currentTopic = topic;

    if (topic == "start")
    {
        Creature* partner = getCreature(getSpeaker(m_topicBase));
        // The start question is headed by the partner's name; without a partner, a default text is
        // used.
        addQuestion(partner != nullptr ? partner->getName() : TranslatableString("Which Topic", ""));
        if (hasTopicList(m_topicBase))
        {
            // Copied: a topic run here may add start options.
            auto options = getTopicList(m_topicBase)->getStartTopics();
            for (const auto& option : options)
            {
                // A "start_dialogue" option is never offered as an answer. It runs straight away,
                // and its condition is checked in runTopic.
                if (option.second == "start_dialogue")
                    runTopic(option.second, -1);
                else if (checkTopic(option.second))
                    addAnswer(option.first, option.second);
            }
        }
        // With no answers there is nothing to choose, so the conversation is marked finished.
        if (m_question == nullptr || m_question->m_answers.empty())
            m_finished = true;
        return;
    }
    if (topic == "trade")
    {
        Creature* partner = getCreature(getSpeaker(m_topicBase));
        Creature* player = getCreature(m_mainPlayer);
        if (!hasNPCTrade(m_topicBase) || partner == nullptr || player == nullptr)
        {
            m_finished = true;
            return;
        }
        // checkRefresh may swap in a new inventory object, which is then given to the partner.
        // Both sides are linked as trade partners and clients are told the equipment changed.
        NPCTrade* trade = getNPCTrade(m_topicBase);
        Equipement* inventory = partner->getEquipement();
        trade->checkRefresh(inventory);
        if (inventory != partner->getEquipement())
            partner->setEquipement(inventory);
        m_trade = true;
        getRegion()->insertNetEvent(NetEvent(NetEvent::CREATURE_EQUIPEMENT, 0, partner->getId()));
        partner->setTradePartner(player->getId());
        partner->setTradePriceFactor(trade->m_priceFactor);
        player->setTradePartner(partner->getId());
    }
    else if (topic == "stash")
    {
        // Stash makes the player its own trade partner and ends the talk, but the stash topic
        // below still runs.
        Creature* player = getCreature(m_mainPlayer);
        if (player != nullptr)
        {
            player->setTradePartner(player->getId());
            m_finished = true;
        }
    }

    // Global topics are not run directly. A trigger named after the topic goes to the region,
    // carrying this dialogue's id as _dialogue and the optional answer id.
    if (m_topicBase == "global")
    {
        Region* region = getRegion();
        if (region == nullptr)
            return;
        Trigger* trigger = new Trigger(topic);
        trigger->addVariable("_dialogue", m_id);
        if (answerId != -1)
            trigger->addVariable("answer_id", answerId);
        region->insertTrigger(trigger);
        return;
    }
    // Any non-global topic other than start, including trade and stash, must exist in the list. A
    // missing one ends the conversation.
    if (!hasTopicList(m_topicBase) || getTopicList(m_topicBase)->getTopic(topic) == nullptr)
    {
        LOG_ERROR("topic %s:%s existiert nicht", m_topicBase.c_str(), topic.c_str());
        m_finished = true;
        return;
    }
    runTopic(topic, answerId);
}

bool Dialogue::playerCanAnswer(int playerId) const
{
    if (m_question == nullptr || !m_question->m_shown)
        return false;
    // With "all", each player may answer once until every player has voted; otherwise only the one
    // named speaker may answer.
    if (m_question->m_asked == "all")
        return m_question->m_answered.count(playerId) == 0;
    return getSpeaker(m_question->m_asked) == playerId;
}

// Each answer adds a weight to the vote for its index. The main player's vote weighs 1.1, so it
// breaks a tie between two single votes.
void Dialogue::chooseAnswer(int playerId, int answer)
{
    if (!playerCanAnswer(playerId))
        return;
    // A client's index is outside input: refused before it can vote.
    if (answer < 0 || answer >= static_cast<int>(m_question->m_answers.size()))
    {
        LOG_WARNING("player %i: answer %i out of range", playerId, answer);
        return;
    }
    m_changeMask = 1;
    m_question->m_answered.insert(playerId);
    float weight = getSpeaker("main_player") == playerId ? 1.1f : 1.0f;
    m_question->m_votes[answer] += weight;

    // In an "all" question, resolution waits until every counted player has answered.
    if (m_question->m_asked == "all" && static_cast<int>(m_question->m_answered.size()) != m_playerCount)
        return;
    // Votes are scanned in index order with a strict comparison, so a tie goes to the lower index.
    // For example, the main player on 0 and another player on 1 give {0: 1.1, 1: 1.0}, and 0 wins.
    int winner = -1;
    float best = -1.0f;
    for (const auto& vote : m_question->m_votes)
    {
        if (vote.second > best)
        {
            best = vote.second;
            winner = vote.first;
        }
    }
    auto it = m_question->m_answers.begin();
    std::advance(it, winner);
    std::string topic = it->second;
    // The question is released before the topic change, because the new topic may ask a new
    // question.
    m_question.reset();
    // The topic code sees a 1-based answer id: winner 0 arrives as answer_id 1.
    changeTopic(topic, winner + 1);
}

// all adds the player to the skip-all set. update copies that set into m_readPlayers at each new
// entry, so that player keeps counting as having read later texts.
bool Dialogue::skipText(int playerId, bool all)
{
    m_readPlayers.insert(playerId);
    if (all)
        m_skipAllPlayers.insert(playerId);
    return checkAllRead();
}

bool Dialogue::checkAllRead()
{
    // Nothing happens until every counted player has read and something is queued.
    if (static_cast<int>(m_readPlayers.size()) != m_playerCount || m_speech.empty())
        return false;
    // While a question is open or a trade runs, texts are not skipped, and the read marks are
    // dropped.
    if ((m_question != nullptr && m_question->m_shown) || m_trade)
    {
        m_readPlayers.clear();
        m_skipAllPlayers.clear();
        return false;
    }
    // Setting the front text's time to zero makes the next update pop it right away.
    m_speech.front().second.m_time = 0;
    return true;
}

// One call may play several entries. For example, with 5000 elapsed and a front text of 3000, that
// text is popped, 2000 remains, and the next entry starts.
void Dialogue::update(float time)
{
    if (m_finished)
        return;
    while (time > 0 && !m_speech.empty())
    {
        // The queue pauses while trade runs or a shown question waits, except for the first entry
        // of a newly chosen topic.
        if (m_trade || (!m_newTopic && m_question != nullptr && m_question->m_shown))
            return;
        if (!m_newTopic)
        {
            SpeakText& shown = m_speech.front().second;
            // When the front text still has time left, only its timer runs down. For example, 3000
            // left and 1000 elapsed leaves 2000.
            if (shown.m_time > time)
            {
                shown.m_time -= time;
                return;
            }
        }
        // An inactive dialogue counts down its text but never moves on to the next entry.
        if (!m_active)
            return;
        // Skip-all players count as having read each new entry from the start.
        m_readPlayers = m_skipAllPlayers;
        if (!m_newTopic)
        {
            time -= m_speech.front().second.m_time;
            Creature* speaker = getCreature(getSpeaker(m_speech.front().first));
            if (speaker != nullptr)
                speaker->clearSpeakText();
            m_speech.pop_front();
        }
        // After this, the first entry of a new topic is timed and popped like any other.
        m_newTopic = false;
        // A false result means a topic change replaced the queue, so this update stops.
        if (!playCommands())
            return;
    }
    // When the queue runs empty, the end rules show the pending question or finish the
    // conversation.
    if (m_speech.empty())
        applyEndRules();
}

void Dialogue::applyEndRules()
{
    if (m_trade)
        return;
    if (m_question == nullptr)
        m_finished = true;
    else if (!m_question->m_shown)
    {
        m_question->m_shown = true;
        m_changeMask = 1;
    }
}

// Commands play immediately and are popped. The loop stops at the first text to show, or at a
// topic change, which returns false.
bool Dialogue::playCommands()
{
    while (!m_speech.empty())
    {
        std::string refName = m_speech.front().first;
        SpeakText entry = m_speech.front().second;
        // The change-topic entry is not popped, because changeTopic clears the queue for a new
        // topic.
        if (entry.textEquals("#change_topic#"))
        {
            changeTopic(entry.m_emotion, -1);
            return false;
        }
        if (entry.textEquals("#execute#"))
        {
            m_speech.pop_front();
            EventSystem::setRegion(m_region);
            EventSystem::setTrigger(nullptr);
            EventSystem::setDialogue(this);
            EventSystem::doString(entry.m_emotion.c_str());
            continue;
        }
        // For this command the queued speaker name holds the creature's id as digits; the
        // parameter is the name to add it under.
        if (entry.textEquals("#add_speaker#"))
        {
            m_speech.pop_front();
            addSpeaker(std::atoi(refName.c_str()), entry.m_emotion, true);
            continue;
        }
        if (entry.textEquals("#jump_topic#"))
        {
            // Queued by scripts without a speaker: played without looking one up.
            m_speech.pop_front();
            runTopic(entry.m_emotion, -1);
            continue;
        }
        int id = getSpeaker(refName);
        Creature* creature = getCreature(id);
        // Entries of speakers that have left are dropped. The name "nobody" is kept, so its texts
        // and commands still take their place in the queue.
        if (creature == nullptr && refName != "nobody")
        {
            m_speech.pop_front();
            continue;
        }
        if (!isCommand(entry))
        {
            // When every player has already read, texts are dropped one after another until a
            // command or an unread state stops the loop.
            if (checkAllRead())
            {
                m_speech.pop_front();
                continue;
            }
            // The text stays at the front; update pops it once its time has passed.
            showText(refName, entry);
            return true;
        }
        m_speech.pop_front();
        if (entry.textEquals("#emotion#"))
        {
            if (creature != nullptr)
            {
                creature->getSpeakText().m_emotion = entry.m_emotion;
                auto state = m_speakerStates.find(id);
                if (state != m_speakerStates.end())
                    state->second.m_emotion = entry.m_emotion;
            }
            m_changeMask = 1;
        }
        else if (entry.textEquals("#animation#") || entry.textEquals("#animation_r#"))
        {
            if (creature != nullptr)
                creature->setAnimation(entry.m_emotion, entry.m_time, entry.textEquals("#animation_r#"));
            m_changeMask = 1;
        }
        else if (entry.textEquals("#position#"))
        {
            // Only these three words are accepted. Other panes and auto cannot be set from a
            // script command.
            static const std::map<std::string, int> words = {
                {"none", POSITION_OFF}, {"left", POSITION_LEFT}, {"right", POSITION_RIGHT}};
            auto word = words.find(entry.m_emotion);
            if (word == words.end())
                LOG_WARNING("Invalid value %s as argument to setSpeakerPosition", entry.m_emotion.c_str());
            else if (creature != nullptr)
                setSpeakerPosition(id, word->second);
            m_changeMask = 1;
        }
        else if (entry.textEquals("#remove_speaker#"))
        {
            if (creature != nullptr)
                removeSpeaker(id);
        }
    }
    return true;
}

// The speaker returns to its stored pane if it has one, otherwise the automatic pane. Every shown
// speaker's talking flag is then set again, so only that pane talks.
void Dialogue::showText(const std::string& refName, const SpeakText& text)
{
    int id = getSpeaker(refName);
    Creature* creature = getCreature(id);
    if (creature == nullptr)
        return;
    auto found = m_speakerStates.find(id);
    int position = found != m_speakerStates.end() && found->second.m_position >= 0 ? found->second.m_position
                                                                                   : calcSpeakerPosition(id);
    creature->setSpeakText(text);
    setSpeakerPosition(id, position);
    for (int i = 0; i < 4; ++i)
    {
        auto state = m_speakerStates.find(m_positions[i]);
        if (state != m_speakerStates.end())
            state->second.m_talking = i == position;
    }
    found = m_speakerStates.find(id);
    if (found != m_speakerStates.end())
    {
        // An empty emotion keeps the speaker's last one. Either way, the creature's text carries
        // the emotion in effect.
        if (!text.m_emotion.empty())
            found->second.m_emotion = text.m_emotion;
        creature->getSpeakText().m_emotion = found->second.m_emotion;
    }
    m_changeMask = 1;
}

// Only panes 0 and 1 are answered here, even though four positions exist.
const SpeakerState* Dialogue::getSpeakerText(int pane) const
{
    if (pane < 0 || pane >= 2 || m_positions[pane] == 0)
        return nullptr;
    return getSpeakerState(m_positions[pane]);
}

const SpeakerState* Dialogue::getSpeakerState(int id) const
{
    auto it = m_speakerStates.find(id);
    return it != m_speakerStates.end() ? &it->second : nullptr;
}

// Layout: id, then four slots, each with an id followed by its state when non-zero; then the name
// map, a question flag and, for a shown question only, its text, answers, answerers and votes.
void Dialogue::toString(CharConv* cv) const
{
    cv->writeInt(m_id);
    for (int id : m_positions)
    {
        cv->writeInt(id);
        if (id == 0)
            continue;
        auto found = m_speakerStates.find(id);
        // A slot id with no state is written as a default state, so the record still has a fixed
        // shape.
        SpeakerState state = found != m_speakerStates.end() ? found->second : SpeakerState();
        cv->writeInt(state.m_id);
        cv->writeString(state.m_emotion);
        cv->writeShort(state.m_position);
        cv->writeChar(state.m_visible ? 1 : 0);
        cv->writeChar(state.m_talking ? 1 : 0);
    }
    cv->writeInt(static_cast<int>(m_speakers.size()));
    for (const auto& speaker : m_speakers)
    {
        cv->writeString(speaker.first);
        cv->writeInt(speaker.second);
    }
    if (m_question == nullptr || !m_question->m_shown)
    {
        cv->writeInt(0);
        return;
    }
    cv->writeInt(1);
    m_question->m_text.toString(cv);
    cv->writeChar(m_question->m_shown ? 1 : 0);
    cv->writeString(m_question->m_asked);
    cv->writeInt(static_cast<int>(m_question->m_answers.size()));
    for (const auto& answer : m_question->m_answers)
    {
        answer.first.toString(cv);
        cv->writeString(answer.second);
    }
    cv->writeInt(static_cast<int>(m_question->m_answered.size()));
    for (int id : m_question->m_answered)
        cv->writeInt(id);
    cv->writeInt(static_cast<int>(m_question->m_votes.size()));
    for (const auto& vote : m_question->m_votes)
    {
        cv->writeInt(vote.first);
        cv->writeFloat(vote.second);
    }
}

// Reads a count and rejects it if the read failed or the remaining bytes cannot hold that many
// entries. On rejection the converter is also marked failed.
bool Dialogue::readCount(CharConv* cv, const char* what, int& count) const
{
    cv->readInt(count);
    if (!cv->failed() && cv->countFits(count))
        return true;
    LOG_ERROR("dialogue %i: bad %s count %i", m_id, what, count);
    cv->setFailed();
    return false;
}

bool Dialogue::fromString(CharConv* cv)
{
    // Read into copies: a record that ends early changes nothing.
    int positions[4] = {0, 0, 0, 0};
    // Speaker states start as a copy of the current ones and are updated per slot. The name map
    // and the question are rebuilt from scratch.
    std::map<int, SpeakerState> states = m_speakerStates;
    for (int& slot : positions)
    {
        int id = 0;
        cv->readInt(id);
        if (id == 0 || cv->failed())
            continue;
        slot = id;
        SpeakerState& state = states[id];
        char visible = 0;
        char talking = 0;
        cv->readInt(state.m_id);
        cv->readString(state.m_emotion);
        cv->readShort(state.m_position);
        cv->readChar(visible);
        cv->readChar(talking);
        state.m_visible = visible != 0;
        state.m_talking = talking != 0;
        // Out-of-range positions are reset to -1 rather than rejected, so the record is still
        // accepted.
        if (state.m_position < -1 || state.m_position > 3)
        {
            LOG_WARNING("dialogue %i: speaker %i at bad position %i", m_id, id, state.m_position);
            state.m_position = -1;
        }
    }
    std::map<std::string, int> speakers;
    int count = 0;
    if (!readCount(cv, "speaker", count))
        return false;
    for (int i = 0; i < count && !cv->failed(); ++i)
    {
        std::string name;
        int id = 0;
        cv->readString(name);
        cv->readInt(id);
        speakers[name] = id;
    }
    std::unique_ptr<Question> question;
    int hasQuestion = 0;
    // Any flag other than 1 means no question, so the current one is dropped when the record is
    // applied.
    cv->readInt(hasQuestion);
    if (hasQuestion == 1 && !cv->failed() && !readQuestion(cv, question))
        return false;
    if (cv->failed())
        return false;
    // Everything read is applied only here, after every read has succeeded.
    std::copy(std::begin(positions), std::end(positions), std::begin(m_positions));
    m_speakerStates.swap(states);
    m_speakers.swap(speakers);
    m_question = std::move(question);
    return true;
}

// Reads the fields in the order toString writes them after the question flag, including the shown
// byte.
bool Dialogue::readQuestion(CharConv* cv, std::unique_ptr<Question>& result) const
{
    auto question = std::make_unique<Question>();
    char shown = 0;
    question->m_text.fromString(cv);
    cv->readChar(shown);
    question->m_shown = shown != 0;
    cv->readString(question->m_asked);
    int count = 0;
    if (!readCount(cv, "answer", count))
        return false;
    for (int i = 0; i < count && !cv->failed(); ++i)
    {
        TranslatableString text;
        std::string topic;
        text.fromString(cv);
        cv->readString(topic);
        question->m_answers.push_back(std::make_pair(text, topic));
    }
    if (!readCount(cv, "answered", count))
        return false;
    for (int i = 0; i < count && !cv->failed(); ++i)
    {
        int id = 0;
        cv->readInt(id);
        question->m_answered.insert(id);
    }
    if (!readCount(cv, "vote", count))
        return false;
    for (int i = 0; i < count && !cv->failed(); ++i)
    {
        int index = 0;
        float sum = 0;
        cv->readInt(index);
        cv->readFloat(sum);
        question->m_votes[index] = sum;
    }
    // A short record leaves the result untouched, so fromString keeps the old question as well.
    if (cv->failed())
        return false;
    result = std::move(question);
    return true;
}
