#ifndef VELMORA_DIALOGUE_H
#define VELMORA_DIALOGUE_H

#include "speaktext.h"
#include "translatablestring.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

class CharConv;
class Creature;
class Region;
class TopicList;
struct NPCTrade;

/// How one speaking creature stands in a conversation.
struct SpeakerState
{
    int m_id = 0;
    /// Empty: the default emotion.
    std::string m_emotion;
    /// -1 not shown, else 0 to 3.
    short m_position = -1;
    bool m_visible = false;
    /// Its text is the one shown now.
    bool m_talking = false;
};

/// The open question of a conversation and the votes for its answers.
struct Question
{
    TranslatableString m_text;
    /// Answer text and the topic it leads to, in the order added.
    std::list<std::pair<TranslatableString, std::string>> m_answers;
    /// Shown to the players and answerable.
    bool m_shown = false;
    /// A speaker name, or "all" for every player.
    std::string m_asked = "main_player";
    std::set<int> m_answered;
    /// Answer index -> sum of the votes.
    std::map<int, float> m_votes;
};

/// A conversation running in a region between up to four creatures on screen.
/// The topic code fills a queue of texts and stage commands that the server plays
/// out over time; the clients hold a reduced copy for the dialogue window.
class Dialogue
{
public:
    enum Position
    {
        POSITION_OFF = -2,
        POSITION_LEFT = 0,
        POSITION_RIGHT = 1,
        POSITION_AUTO = 4
    };

    /// Id 0 takes a fresh object id.
    Dialogue(short regionId, const std::string& topicBase, int id);
    virtual ~Dialogue();

    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    /// The topics of a partner's reference name (or "global"), created empty when absent.
    static TopicList* getTopicList(const std::string& topicBase);
    static bool hasTopicList(const std::string& topicBase);
    /// The trade of a reference name, created when absent.
    static NPCTrade* getNPCTrade(const std::string& refName);
    static bool hasNPCTrade(const std::string& refName);
    /// Forgets every topic list and trade.
    static void cleanupNPCData();

    /// Starts a conversation of the player with a non-player creature; null when
    /// it ended at once, else the region holds it.
    static Dialogue* startConversation(Creature* player, Creature* partner);

    void addSpeaker(int id, const std::string& refName, bool force = false);
    /// Takes the creature out of the conversation.
    virtual void removeSpeaker(int id);
    /// 0 when the name is no speaker.
    int getSpeaker(const std::string& refName) const;
    /// -2 off screen, 0 to 3, 4 automatic.
    void setSpeakerPosition(int id, int position);
    /// 0 for a player, 1 for other creatures, -1 for an id that is no creature.
    int calcSpeakerPosition(int id) const;

    /// Queues a text or stage command of the named speaker.
    void speak(const std::string& refName, const TranslatableString& text, const std::string& parameter, float time);
    /// Replaces an open question.
    void addQuestion(const TranslatableString& text, const std::string& asked = "main_player");
    void addAnswer(const TranslatableString& text, const std::string& topic);
    bool checkTopic(const std::string& topic);
    /// Answer id -1: none; else seen by the topic code as trigger.answer_id.
    void changeTopic(const std::string& topic, int answerId = -1);
    void chooseAnswer(int playerId, int answer);
    bool playerCanAnswer(int playerId) const;
    /// True when the shown text was cut short.
    bool skipText(int playerId, bool all);
    bool checkAllRead();

    /// Plays the speech queue for the elapsed milliseconds.
    virtual void update(float time);

    /// The state of the creature shown on the pane; null when empty or the pane is 2 or more.
    const SpeakerState* getSpeakerText(int pane) const;
    const SpeakerState* getSpeakerState(int id) const;

    /// The client copy: the id, then what the dialogue window needs.
    virtual void toString(CharConv* cv) const;
    /// Reads the copy after the id; a record that ends early changes nothing and gives false.
    virtual bool fromString(CharConv* cv);

    int getId() const { return m_id; }
    short getRegionId() const { return m_regionId; }
    Region* getRegion() const { return m_region; }
    /// The region that holds the dialogue; set when it takes the dialogue.
    void setRegion(Region* region) { m_region = region; }
    const std::string& getTopicBase() const { return m_topicBase; }
    void setTopicBase(const std::string& topicBase) { m_topicBase = topicBase; }
    const std::string& getCurrentTopic() const { return m_currentTopic; }
    int getPlayerCount() const { return m_playerCount; }
    const std::map<std::string, int>& getSpeakers() const { return m_speakers; }
    int getPositionId(int position) const { return position >= 0 && position < 4 ? m_positions[position] : 0; }
    const Question* getQuestion() const { return m_question.get(); }
    const std::list<std::pair<std::string, SpeakText>>& getSpeechQueue() const { return m_speech; }
    bool isTrade() const { return m_trade; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool isFinished() const { return m_finished; }
    void setFinished(bool finished) { m_finished = finished; }
    /// Non-zero while clients must be told of a change.
    int getChangeMask() const { return m_changeMask; }
    void addToChangeMask(int bits) { m_changeMask |= bits; }
    void clearChangeMask() { m_changeMask = 0; }

private:
    Creature* getCreature(int id) const;
    /// Runs the topic's effect when it exists and its condition holds.
    void runTopic(const std::string& topic, int answerId);
    void closeTrade(Creature* player);
    /// Plays the queue's front commands until a text shows; false when the update must stop.
    bool playCommands();
    void showText(const std::string& refName, const SpeakText& text);
    void applyEndRules();
    /// A count of the client copy that the bytes left can hold.
    bool readCount(CharConv* cv, const char* what, int& count) const;
    bool readQuestion(CharConv* cv, std::unique_ptr<Question>& question) const;

    int m_mainPlayer = 0;
    std::string m_topicBase;
    std::map<std::string, int> m_speakers;
    std::map<int, SpeakerState> m_speakerStates;
    int m_positions[4] = {0, 0, 0, 0};
    short m_regionId;
    Region* m_region = nullptr;
    std::list<std::pair<std::string, SpeakText>> m_speech;
    bool m_finished = false;
    bool m_newTopic = true;
    bool m_trade = false;
    std::string m_currentTopic;
    int m_id;
    int m_changeMask = 0;
    int m_playerCount = 0;
    std::set<int> m_readPlayers;
    std::set<int> m_skipAllPlayers;
    std::unique_ptr<Question> m_question;
    bool m_active = true;
};

#endif
