#include "objectfactory.h"

#include "logger.h"

std::map<std::string, std::unique_ptr<EmotionSet>> ObjectFactory::s_emotionSets;

TranslatableString ObjectFactory::getObjectName(const std::string& subtype)
{
    return TranslatableString(subtype, "");
}

bool ObjectFactory::registerEmotionSet(EmotionSet* set)
{
    std::unique_ptr<EmotionSet> owned(set);
    if (set == nullptr)
        return false;
    if (s_emotionSets.count(set->m_name) != 0)
    {
        LOG_ERROR("Emotionset with name %s already exists", set->m_name.c_str());
        return false;
    }
    std::string name = set->m_name;
    s_emotionSets[name] = std::move(owned);
    return true;
}

const EmotionSet* ObjectFactory::getEmotionSet(const std::string& name)
{
    auto it = s_emotionSets.find(name);
    return it != s_emotionSets.end() ? it->second.get() : nullptr;
}

void ObjectFactory::clearEmotionSets()
{
    s_emotionSets.clear();
}
