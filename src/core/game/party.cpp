/*
 * Tracks a party's member and candidate ids and its own relations; the leader is always a member
 * id, or 0 when there are no members.
 */
#include "party.h"

void Party::init(int id)
{
    m_id = id;
    m_leader = 0;
}

void Party::clear()
{
    m_members.clear();
    m_candidates.clear();
    m_relations.clear();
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

void Party::acceptCandidate(int playerId)
{
    // Only an id that was a candidate joins; erase returns how many were removed.
    if (m_candidates.erase(playerId) != 0)
        addMember(playerId);
}

int Party::getRelation(int otherParty) const
{
    auto it = m_relations.find(otherParty);
    return it != m_relations.end() ? it->second : 0;
}
