#ifndef VELMORA_DIALOGUE_H
#define VELMORA_DIALOGUE_H

#include <string>

class CharConv;
class TopicList;
struct NPCTrade;

/// A conversation running in a region. The region keeps it by id, advances it
/// every frame, tells the clients of its changes and deletes it once it has
/// finished; what is said is up to the dialogue.
class Dialogue
{
public:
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

    virtual void update(float time);
    /// Takes the creature out of the conversation.
    virtual void removeSpeaker(int id);
    /// The id, then the dialogue's own fields.
    virtual void toString(CharConv* cv) const;
    /// Reads the fields after the id.
    virtual void fromString(CharConv* cv);

    int getId() const { return m_id; }
    short getRegionId() const { return m_regionId; }
    const std::string& getTopicBase() const { return m_topicBase; }
    bool isFinished() const { return m_finished; }
    void setFinished(bool finished) { m_finished = finished; }
    /// Non-zero while clients must be told of a change.
    int getChangeMask() const { return m_changeMask; }
    void addToChangeMask(int bits) { m_changeMask |= bits; }
    void clearChangeMask() { m_changeMask = 0; }

private:
    int m_id;
    short m_regionId;
    std::string m_topicBase;
    bool m_finished = false;
    int m_changeMask = 0;
};

#endif
