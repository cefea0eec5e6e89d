/*
 * Keeps a party's members, leader, candidates, relations to other parties and one minimap per
 * region, and writes and reads them as a record. Members and candidates are changed through the
 * player objects too (fraction, candidate party), and on a server each change queues a NetEvent.
 * getMinimap creates maps on first use from the region's size; updateMinimaps marks the cells
 * around each active member once per call.
 */
#include "party.h"

#include "charconv.h"
#include "fraction.h"
#include "netevent.h"
#include "player.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

namespace
{
void setCandidateParty(Player* player, int party)
{
    if (player != nullptr)
        player->setCandidateParty(party);
}

void queueEvent(int type, int data, int id)
{
    // Clients change their own copy only; only the server tells the others.
    World* world = World::getWorld();
    if (world != nullptr && world->isServer())
        world->insertNetEvent(NetEvent(type, data, id));
}

/// A one-byte count of int32 entries as the wire form holds it.
void writeCount(CharConv* cv, size_t count)
{
    cv->writeChar(static_cast<char>(count));
}

// Fails when the read failed or countFits refuses count entries of entrySize bytes each: 4 for an
// id, 5 for a relation (id and one relation byte).
bool readCount(CharConv* cv, int entrySize, int& count)
{
    char c = 0;
    cv->readChar(c);
    count = c;
    return !cv->failed() && cv->countFits(count, entrySize);
}
} // namespace

void Party::init(int id)
{
    m_id = id;
    m_leader = 0;
    // A party is always allied with itself.
    m_relations[id] = Fraction::ALLIED;
}

void Party::clear()
{
    m_members.clear();
    m_candidates.clear();
    m_relations.clear();
    m_minimaps.clear();
    m_leader = 0;
}

void Party::addMember(int playerId)
{
    World* world = World::getWorld();
    // An id with no player adds nothing: no member, no leader, no event.
    WorldObject* player = world != nullptr ? world->getPlayer(playerId) : nullptr;
    if (player == nullptr)
        return;
    if (m_members.empty())
        m_leader = playerId;
    m_members.insert(playerId);

    // The old party is found by the fraction the player still has, so this must come before
    // setFraction.
    Party* old = world->getParty(player->getFraction());
    if (old != nullptr && old != this)
    {
        // Joining ends the old party's open invitations: each of its candidates is reset to no
        // party (-1).
        for (int candidate : old->m_candidates)
            setCandidateParty(world->getPlayer(candidate), -1);
        old->m_candidates.clear();
        // The explored cells of the old party carry over, merged into this party's maps, which are
        // created on demand.
        for (auto& entry : old->m_minimaps)
        {
            Minimap* own = getMinimap(entry.first);
            if (own != nullptr)
                own->merge(*entry.second);
        }
    }
    player->setFraction(static_cast<short>(m_id));
    queueEvent(NetEvent::PARTY_MEMBER, 0, playerId);
}

void Party::removeMember(int playerId)
{
    m_members.erase(playerId);
    if (m_leader == playerId)
        m_leader = m_members.empty() ? 0 : *m_members.begin();
}

void Party::addCandidate(int playerId)
{
    World* world = World::getWorld();
    setCandidateParty(world != nullptr ? world->getPlayer(playerId) : nullptr, m_id);
    m_candidates.insert(playerId);
    queueEvent(NetEvent::PARTY_CANDIDATE, 0, playerId);
}

void Party::removeCandidate(int playerId)
{
    World* world = World::getWorld();
    setCandidateParty(world != nullptr ? world->getPlayer(playerId) : nullptr, -1);
    m_candidates.erase(playerId);
}

void Party::acceptCandidate(int playerId)
{
    // The candidate mark is cleared before addMember files the player as a member.
    removeCandidate(playerId);
    addMember(playerId);
}

void Party::setRelation(int otherParty, int relation)
{
    m_relations[otherParty] = relation;
    queueEvent(NetEvent::PARTY_RELATION, m_id, otherParty);
}

int Party::getRelation(int otherParty) const
{
    auto it = m_relations.find(otherParty);
    // A party with no entry counts as neutral.
    return it != m_relations.end() ? it->second : Fraction::NEUTRAL;
}

Minimap* Party::getMinimap(short regionId)
{
    auto it = m_minimaps.find(regionId);
    if (it != m_minimaps.end())
        return it->second.get();
    World* world = World::getWorld();
    Region* region = world != nullptr ? world->getRegion(regionId) : nullptr;
    // A map needs the region's size; regions live as long as the World.
    if (region == nullptr)
        return nullptr;
    Minimap* map = new Minimap(region->getDimX(), region->getDimY());
    m_minimaps[regionId].reset(map);
    return map;
}

void Party::updateMinimaps()
{
    World* world = World::getWorld();
    if (world == nullptr)
        return;
    for (int id : m_members)
    {
        WorldObject* player = world->getPlayer(id);
        // Only active players standing in a region explore it.
        if (player == nullptr || player->getRegion() == nullptr || player->getState() != GameObject::STATE_ACTIVE)
            continue;
        Minimap* map = getMinimap(player->getRegionId());
        if (map != nullptr)
            map->markExplored(player->getPosition().m_x, player->getPosition().m_y);
    }
}

void Party::toString(CharConv* cv) const
{
    cv->writeInt(m_id);
    writeCount(cv, m_members.size());
    for (int id : m_members)
        cv->writeInt(id);
    writeCount(cv, m_candidates.size());
    for (int id : m_candidates)
        cv->writeInt(id);
    writeCount(cv, m_relations.size());
    for (const auto& entry : m_relations)
    {
        cv->writeInt(entry.first);
        cv->writeChar(static_cast<char>(entry.second));
    }
}

bool Party::fromString(CharConv* cv)
{
    // The id is read first because addMember and the candidate marks below use it.
    cv->readInt(m_id);
    int count = 0;
    // A failed count stops the read and leaves what was read so far in place.
    if (!readCount(cv, 4, count))
        return false;
    for (int i = 0; i < count; ++i)
    {
        int id = 0;
        cv->readInt(id);
        // Members go through addMember, so ids without a player are dropped and each one found
        // takes this party's fraction.
        addMember(id);
    }
    if (!readCount(cv, 4, count))
        return false;
    World* world = World::getWorld();
    for (int i = 0; i < count; ++i)
    {
        int id = 0;
        cv->readInt(id);
        setCandidateParty(world != nullptr ? world->getPlayer(id) : nullptr, m_id);
        m_candidates.insert(id);
        queueEvent(NetEvent::PARTY_CANDIDATE, 0, id);
    }
    if (!readCount(cv, 5, count))
        return false;
    for (int i = 0; i < count; ++i)
    {
        int id = 0;
        char relation = 0;
        cv->readInt(id);
        cv->readChar(relation);
        // A relation is held as one signed byte on the wire and widened back to int here.
        m_relations[id] = relation;
    }
    return !cv->failed();
}
