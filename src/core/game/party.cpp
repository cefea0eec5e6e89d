#include "party.h"

void Party::init(int id)
{
    m_id = id;
    m_leader = 0;
}

void Party::clear()
{
    m_members.clear();
    m_leader = 0;
}

void Party::addMember(int playerId)
{
    if (m_members.empty())
        m_leader = playerId;
    m_members.insert(playerId);
}

void Party::removeMember(int playerId)
{
    m_members.erase(playerId);
    if (m_leader == playerId)
        m_leader = m_members.empty() ? 0 : *m_members.begin();
}
