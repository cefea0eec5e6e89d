// MonsterBasicData: construction; the text form of a player's look and the template choice of an environment.

#include "gamedata.h"

#include "charconv.h"
#include "random.h"

#include <algorithm>

// Marks a slot as unused: no chance of nothing, -1 for levels and gold, magic power 1; every
// MonsterBasicData slot starts this way.
void clearDropSlot(DropSlot& slot)
{
    slot = DropSlot();
    slot.m_pnothing = 0.0f;
    slot.m_minLevel = -1;
    slot.m_maxLevel = -1;
    slot.m_minGold = -1;
    slot.m_maxGold = -1;
    slot.m_magicPower = 1.0f;
}

void PlayerLook::toString(CharConv* cv) const
{
    cv->writeChar(static_cast<char>(m_gender));
    cv->writeString(m_renderInfo);
    cv->writeString(m_itemSuffix);
    cv->writeString(m_hair);
    cv->writeString(m_emotionSet);
}

void PlayerLook::fromString(CharConv* cv)
{
    char gender = 1;
    cv->readChar(gender);
    m_gender = gender;
    cv->readString(m_renderInfo);
    cv->readString(m_itemSuffix);
    // Hair and emotion set exist only in streams of a version above 12; older streams leave them
    // as they were.
    if (cv->getVersion() > 12)
    {
        cv->readString(m_hair);
        cv->readString(m_emotionSet);
    }
}

MonsterBasicData::MonsterBasicData()
{
    for (DropSlot& slot : m_dropSlots)
        clearDropSlot(slot);
}

const std::string& TemplateChoices::pickName(const std::string& environment) const
{
    static const std::string none;
    auto it = m_environments.find(environment);
    // Without an entry of its own an environment falls back to the part before its last '#'.
    std::string name = it == m_environments.end() ? environment : std::string();
    // Strips one '#' part per pass: "a#b#c" tries "a#b", then "a", and after that the default
    // environment.
    while (it == m_environments.end() && !name.empty())
    {
        size_t hash = name.rfind('#');
        if (hash == std::string::npos)
            break;
        name.erase(hash);
        it = m_environments.find(name);
    }
    if (it == m_environments.end())
        it = m_environments.find(m_defaultEnvironment);
    // Returns an empty string when no environment matches or its list is empty.
    if (it == m_environments.end() || it->second.empty())
        return none;
    // Picks a uniform index into the list: with three names, a roll of 16384 gives 0.5 and index
    // 1; the min keeps the index inside the list.
    float f = static_cast<float>(Random::rand()) / 32768.0f;
    int n = static_cast<int>(f * static_cast<float>(it->second.size()));
    return it->second[std::min(n, static_cast<int>(it->second.size()) - 1)];
}
