/*
 * Holds process-wide tables of dialogue topic lists and NPC trades, keyed by name, in
 * function-local statics built on first use. Dialogue's lookups hand out pointers into these maps.
 * cleanupNPCData empties both, and the topic lists delete the events they own.
 */
#include "npcdata.h"

#include "dialogue.h"
#include "event.h"
#include "logger.h"

namespace
{
std::map<std::string, TopicList>& topicLists()
{
    static std::map<std::string, TopicList> lists;
    return lists;
}

std::map<std::string, NPCTrade>& trades()
{
    static std::map<std::string, NPCTrade> trades;
    return trades;
}
} // namespace

TopicList::TopicList() = default;
TopicList::~TopicList() = default;

void TopicList::addTopic(const std::string& name, Event* event)
{
    // operator[] creates an empty slot on first use; reset deletes an event already stored under
    // the name, so a duplicate replaces the old one.
    std::unique_ptr<Event>& slot = m_topics[name];
    if (slot)
        LOG_WARNING("Duplicate topic %s. Replacing data.", name.c_str());
    slot.reset(event);
}

void TopicList::addStartTopic(const TranslatableString& text, const std::string& topic)
{
    m_startTopics.push_back(std::make_pair(text, topic));
}

Event* TopicList::getTopic(const std::string& name) const
{
    auto it = m_topics.find(name);
    return it != m_topics.end() ? it->second.get() : nullptr;
}

TopicList* Dialogue::getTopicList(const std::string& topicBase)
{
    // operator[] inserts an empty entry for an unknown name, so this and getNPCTrade never return
    // null, and hasTopicList or hasNPCTrade is true from then on.
    return &topicLists()[topicBase];
}

NPCTrade* Dialogue::getNPCTrade(const std::string& refName)
{
    return &trades()[refName];
}

bool Dialogue::hasNPCTrade(const std::string& refName)
{
    return trades().count(refName) != 0;
}

bool Dialogue::hasTopicList(const std::string& topicBase)
{
    return topicLists().count(topicBase) != 0;
}

void Dialogue::cleanupNPCData()
{
    topicLists().clear();
    trades().clear();
}
