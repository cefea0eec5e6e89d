#ifndef VELMORA_NPCDATA_H
#define VELMORA_NPCDATA_H

#include "stopwatch.h"
#include "translatablestring.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

class Equipement;
class Event;

/// The topics a conversation partner can talk about and the options that start a conversation.
class TopicList
{
public:
    TopicList();
    ~TopicList();

    /// Takes over the event; a topic of the same name is replaced with a Warning.
    void addTopic(const std::string& name, Event* event);
    void addStartTopic(const TranslatableString& text, const std::string& topic);
    /// Null when absent.
    Event* getTopic(const std::string& name) const;

    const std::map<std::string, std::unique_ptr<Event>>& getTopics() const { return m_topics; }
    const std::list<std::pair<TranslatableString, std::string>>& getStartTopics() const { return m_startTopics; }

private:
    std::map<std::string, std::unique_ptr<Event>> m_topics;
    std::list<std::pair<TranslatableString, std::string>> m_startTopics;
};

/// One kind of goods a trader rolls at each refill.
struct TradeStockEntry
{
    std::string m_subtype;
    int m_number = 1;
    int m_numberMagical = 0;
    float m_minEnchant = 0.0f;
    float m_maxEnchant = 0.0f;
    float m_probability = 1.0f;
};

/// What a trader stocks and how its prices are scaled.
struct NPCTrade
{
    /// Refills the trader's inventory (made when null, and then the
    /// caller's) when it is new or the record is older than the refresh
    /// time; false when the goods stay as they are.
    bool checkRefresh(Equipement*& inventory);

    std::list<TradeStockEntry> m_stock;
    float m_priceFactor = 1.5f;
    float m_payFactor = 1.0f;
    /// Milliseconds between refills.
    float m_refreshTime = 3600000.0f;
    /// Runs from the record's creation; never restarted.
    StopWatch m_timer;
};

#endif
