#ifndef VELMORA_PARTY_H
#define VELMORA_PARTY_H

#include "minimap.h"

#include <map>
#include <memory>
#include <set>

class CharConv;

/// A party of players. Its id is also its members' fraction id, so the
/// relation rules treat it like a fraction. Members share one explored map
/// per region.
class Party
{
public:
    Party() = default;
    virtual ~Party() = default;
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    /// Wire form: id, then members, candidates and relations, each as a one-byte count and the entries.
    virtual void toString(CharConv* cv) const;
    /// Adds what the record holds (members through addMember) to what the party has.
    /// False for a record that ends early or holds an impossible count.
    virtual bool fromString(CharConv* cv);

    /// Id, leader 0, allied with itself.
    void init(int id);
    /// Empties members, candidates, relations and minimaps; leader 0.
    void clear();
    /// The player joins: its fraction becomes this party, and the minimaps of its
    /// old party come along. Unknown players change nothing.
    void addMember(int playerId);
    /// The leader passes to the smallest remaining member, 0 when none remains.
    void removeMember(int playerId);
    void addCandidate(int playerId);
    void removeCandidate(int playerId);
    void acceptCandidate(int playerId);
    /// This party's side of the relation only.
    void setRelation(int otherParty, int relation);
    /// The relation toward a party; 0 without entry.
    int getRelation(int otherParty) const;
    /// The minimap of a region, created with the region's size on first use.
    Minimap* getMinimap(short regionId);
    /// Marks what every active member in a region sees.
    void updateMinimaps();

    int getId() const { return m_id; }
    int getLeader() const { return m_leader; }
    const std::set<int>& getMembers() const { return m_members; }
    const std::set<int>& getCandidates() const { return m_candidates; }
    const std::map<int, int>& getRelations() const { return m_relations; }
    const std::map<short, std::unique_ptr<Minimap>>& getMinimaps() const { return m_minimaps; }

private:
    int m_id = 0;
    int m_leader = 0;
    std::set<int> m_members;
    std::set<int> m_candidates;
    std::map<int, int> m_relations;
    std::map<short, std::unique_ptr<Minimap>> m_minimaps;
};

#endif
