#include "fraction.h"

#include "charconv.h"

Fraction::Fraction(short id, const std::string& name) : m_id(id), m_name(name)
{
    m_relations[DEFAULT] = NEUTRAL;
}

void Fraction::toString(CharConv* cv) const
{
    cv->writeShort(m_id);
    cv->writeString(m_name);
    cv->writeString(m_type);
    cv->writeInt(static_cast<int>(m_relations.size()));
    for (const auto& entry : m_relations)
    {
        cv->writeShort(entry.first);
        cv->writeChar(static_cast<char>(entry.second));
    }
}

bool Fraction::fromString(CharConv* cv)
{
    cv->readString(m_type);
    int count = 0;
    cv->readInt(count);
    // Each entry takes three bytes.
    if (cv->failed() || !cv->countFits(count, 3))
        return false;
    for (int i = 0; i < count; ++i)
    {
        short id = 0;
        char relation = 0;
        cv->readShort(id);
        cv->readChar(relation);
        m_relations[id] = relation;
    }
    return !cv->failed();
}

int Fraction::getRelation(short id)
{
    auto it = m_relations.find(id);
    if (it != m_relations.end())
        return it->second;
    // The default entry is made again when something removed it.
    return m_relations[DEFAULT];
}
