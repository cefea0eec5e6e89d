#ifndef VELMORA_PARTY_H
#define VELMORA_PARTY_H

#include <set>

/// A party of players; its id is also its members' fraction id. Only the
/// member bookkeeping exists so far: candidates, relations, minimaps and the
/// NetEvents come with the players.
class Party
{
public:
    /// Gives the party its id; leader 0.
    void init(int id);
    /// Empties the members; leader 0.
    void clear();
    /// Enters the id; the first member becomes leader.
    void addMember(int playerId);
    /// The leader passes to the smallest remaining member, 0 when none remains.
    void removeMember(int playerId);

    int getId() const { return m_id; }
    int getLeader() const { return m_leader; }
    const std::set<int>& getMembers() const { return m_members; }

private:
    int m_id = 0;
    int m_leader = 0;
    std::set<int> m_members;
};

#endif
