#ifndef VELMORA_PARTY_H
#define VELMORA_PARTY_H

#include <map>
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

    void addCandidate(int playerId) { m_candidates.insert(playerId); }
    void removeCandidate(int playerId) { m_candidates.erase(playerId); }
    /// The candidate becomes a member.
    void acceptCandidate(int playerId);
    /// This party's side of the relation only.
    void setRelation(int otherParty, int relation) { m_relations[otherParty] = relation; }
    /// The relation toward a party; 0 without entry.
    int getRelation(int otherParty) const;
    int getId() const { return m_id; }
    int getLeader() const { return m_leader; }
    const std::set<int>& getMembers() const { return m_members; }
    const std::set<int>& getCandidates() const { return m_candidates; }

private:
    int m_id = 0;
    int m_leader = 0;
    std::set<int> m_members;
    std::set<int> m_candidates;
    std::map<int, int> m_relations;
};

#endif
