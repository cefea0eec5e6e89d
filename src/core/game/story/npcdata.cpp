// Dialogue: the registry of the partners' topic lists and trades; TopicList and NPCTrade.

#include "npcdata.h"

#include "dialogue.h"
#include "event.h"
#include "item.h"
#include "itemfactory.h"
#include "itemlist.h"
#include "logger.h"
#include "random.h"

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

bool NPCTrade::checkRefresh(Equipement*& inventory)
{
    if (inventory != nullptr && m_timer.getTime() <= m_refreshTime)
        return false;
    if (inventory == nullptr)
        inventory = new Equipement(100, 100, 100);
    inventory->clear();

    auto stock = [this, inventory](const TradeStockEntry& entry, float magicPower, int rarity)
    {
        Item* item =
            ItemFactory::createItem(ItemFactory::getItemType(entry.m_subtype), entry.m_subtype, 0, magicPower, rarity);
        if (item == nullptr)
        {
            LOG_ERROR("could not create Item %s", entry.m_subtype.c_str());
            return;
        }
        item->m_price = Item::boundPrice(static_cast<double>(m_priceFactor) * item->m_price);
        if (inventory->insertItem(item) == 0)
            delete item;
    };
    auto roll = [] { return static_cast<float>(Random::rand()) / 32768.0f; };
    for (const TradeStockEntry& entry : m_stock)
    {
        for (int i = 0; i < entry.m_number; ++i)
        {
            if (roll() <= entry.m_probability)
                stock(entry, 0.0f, ITEM_NORMAL);
        }
        for (int i = 0; i < entry.m_numberMagical; ++i)
        {
            if (roll() <= entry.m_probability)
            {
                float m = roll();
                stock(entry, entry.m_minEnchant + m * (entry.m_maxEnchant - entry.m_minEnchant), ITEM_MAGICAL);
            }
        }
    }
    return true;
}
