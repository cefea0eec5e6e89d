/*
 * Covers the minimap that parties keep per region and the Party class itself: leader choice,
 * members and candidates, relations, the NetEvents a server World queues, and the party's wire
 * form. Minimap cases check which cells markExplored sets and how maps merge. PartyTest builds a
 * World with two regions and players outside every party. It then drives a party through its
 * methods and reads back the players' fractions and candidate parties, which the party keeps in
 * step.
 */
#include "party.h"

#include "worldtestutil.h"

#include <set>
#include <tuple>

using namespace worldtest;

namespace
{
/// The explored cells of a minimap as (x, y) pairs.
std::set<std::pair<int, int>> explored(const Minimap& map)
{
    // Scans every cell row by row, so the result holds exactly the cells isExplored reports.
    std::set<std::pair<int, int>> cells;
    for (int y = 0; y < map.getHeight(); ++y)
        for (int x = 0; x < map.getWidth(); ++x)
            if (map.isExplored(x, y))
                cells.insert(std::make_pair(x, y));
    return cells;
}

// Bounds are inclusive: square(0, 4, 0, 4) is 25 cells.
std::set<std::pair<int, int>> square(int x0, int x1, int y0, int y1)
{
    std::set<std::pair<int, int>> cells;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            cells.insert(std::make_pair(x, y));
    return cells;
}

/// A World of four player slots without the one-party flag (any free port),
/// with region 1 of 16 x 16 cells and region 2 of 8 x 8.
class PartyTest : public ::testing::Test
{
protected:
    // Every test starts with a fresh server World and deletes it afterwards.
    void SetUp() override { makeWorld(true); }
    void TearDown() override { World::deleteWorld(); }

    void makeWorld(bool server)
    {
        ASSERT_TRUE(World::createWorld(server, 0, false, 4));
        world()->insertRegion(1, std::unique_ptr<Region>(new Region(16, 16, 1, "testregion")));
        world()->insertRegion(2, std::unique_ptr<Region>(new Region(8, 8, 2, "small")));
    }

    /// A player the World knows, in no party (fraction -1); the World deletes it.
    Player* player(int id)
    {
        Player* p = newPlayer(id);
        world()->insertPlayer(std::unique_ptr<Player>(p), World::NO_SLOT);
        // newPlayer may already put the player in a party; it is taken out so each test starts
        // with the player in none.
        if (world()->getParty(p->getFraction()) != nullptr)
            world()->getParty(p->getFraction())->removeMember(id);
        p->setFraction(-1);
        return p;
    }

    /// The World NetEvents queued since the count of events given.
    static std::vector<std::tuple<int, int, int>> eventsSince(size_t first)
    {
        std::vector<std::tuple<int, int, int>> events;
        const std::vector<NetEvent>& all = world()->getNetEvents();
        // Copied as (type, data, id) tuples so EXPECT_EQ can compare them with literals; starting
        // at first ignores events queued during setup.
        for (size_t i = first; i < all.size(); ++i)
            events.emplace_back(all[i].m_type, all[i].m_data, all[i].m_id);
        return events;
    }

    static World* world() { return World::getWorld(); }
};
} // namespace

TEST(MinimapTest, MarksTheSquareAroundThePositionCutAtTheEdges)
{
    struct Case
    {
        float x;
        float y;
        short width;
        short height;
        std::set<std::pair<int, int>> cells;
    };
    // The expectations fit cells of four units and a reach of four cells each way. x 10 is cell 2,
    // giving -2..6 cut to 0..6, and y 3.9 is cell 0, giving 0..4. At x 100, cell 25, the whole
    // square lies beyond the 16-cell map, so nothing is marked.
    const Case cases[] = {
        {10.0f, 3.9f, 16, 16, square(0, 6, 0, 4)},
        {400.0f, 400.0f, 100, 100, square(96, 99, 96, 99)},
        {32.0f, 32.0f, 16, 16, square(4, 12, 4, 12)},
        {100.0f, 0.0f, 16, 16, std::set<std::pair<int, int>>()},
    };
    for (const Case& c : cases)
    {
        Minimap map(c.width, c.height);
        map.markExplored(c.x, c.y);
        EXPECT_EQ(c.cells, explored(map)) << c.x << " " << c.y;
    }
}

TEST(MinimapTest, BitLayoutAndMerge)
{
    Minimap map(3, 3);
    // Nine cells take two bytes. Marking at the origin reaches all nine cells, filling the first
    // byte and the lowest bit of the second.
    ASSERT_EQ(2u, map.getBits().size());
    map.markExplored(0.0f, 0.0f);
    EXPECT_EQ((std::vector<unsigned char>{0xFF, 0x01}), map.getBits());

    Minimap a(16, 16);
    Minimap b(16, 16);
    a.markExplored(0.0f, 0.0f);
    b.markExplored(60.0f, 60.0f);
    // Merging keeps a's cells and adds b's: b's mark at (60, 60) is cell 15, giving 11..15 after
    // the cut.
    a.merge(b);
    std::set<std::pair<int, int>> both = square(0, 4, 0, 4);
    std::set<std::pair<int, int>> other = square(11, 15, 11, 15);
    both.insert(other.begin(), other.end());
    EXPECT_EQ(both, explored(a));

    LogCapture log;
    Minimap small(8, 8);
    // Maps of different sizes are not merged: the mismatch is logged and the small map stays
    // empty.
    small.merge(a);
    EXPECT_TRUE(log.contains("src/core/minimap.cpp"));
    EXPECT_TRUE(log.contains("Dimension mismatch"));
    EXPECT_TRUE(explored(small).empty());
}

TEST_F(PartyTest, LeaderFollowsTheMembers)
{
    player(7);
    player(12);
    Party* party = world()->getParty(3);
    party->addMember(12);
    party->addMember(7);
    // The first member added, 12, leads. When the leader leaves, the remaining member takes over,
    // and an empty party has leader 0.
    EXPECT_EQ(12, party->getLeader());
    party->removeMember(12);
    EXPECT_EQ(7, party->getLeader());
    party->addMember(12);
    party->removeMember(7);
    EXPECT_EQ(12, party->getLeader());
    party->removeMember(12);
    EXPECT_EQ(0, party->getLeader());
    EXPECT_TRUE(party->getMembers().empty());

    // An unknown player joins nothing.
    party->addMember(99);
    // Player 99 is unknown to the World, so addMember leaves the party empty.
    EXPECT_TRUE(party->getMembers().empty());
}

TEST_F(PartyTest, JoiningBringsTheMinimapsAndDropsTheOldCandidates)
{
    Player* walker = player(1);
    Player* applicant = player(2);
    Party* from = world()->getParty(5);
    Party* to = world()->getParty(2);
    from->addMember(1);
    from->addCandidate(2);
    // addCandidate also sets the player's candidate party to 5.
    EXPECT_EQ(5, applicant->getCandidateParty());
    from->getMinimap(1)->markExplored(0.0f, 0.0f);
    to->getMinimap(1)->markExplored(60.0f, 60.0f);
    from->getMinimap(2)->markExplored(0.0f, 0.0f);

    // When its only member leaves, party 5 drops its candidates too, and the applicant's candidate
    // party goes back to -1.
    from->removeMember(1);
    to->addMember(1);
    EXPECT_EQ(2, walker->getFraction());
    EXPECT_TRUE(from->getCandidates().empty());
    EXPECT_EQ(-1, applicant->getCandidateParty());
    std::set<std::pair<int, int>> both = square(0, 4, 0, 4);
    std::set<std::pair<int, int>> own = square(11, 15, 11, 15);
    both.insert(own.begin(), own.end());
    // The new party's maps now also hold what party 5 had explored: both squares in region 1, and
    // in region 2 a map of that region's width, 8.
    EXPECT_EQ(both, explored(*to->getMinimap(1)));
    EXPECT_EQ(square(0, 4, 0, 4), explored(*to->getMinimap(2)));
    EXPECT_EQ(8, to->getMinimap(2)->getWidth());
}

TEST_F(PartyTest, CandidatesAndRelations)
{
    Player* p = player(4);
    Party* party = world()->getParty(1);
    party->addCandidate(4);
    // Unlike addMember, addCandidate accepts 77, which the World does not know.
    party->addCandidate(77);
    EXPECT_EQ((std::set<int>{4, 77}), party->getCandidates());
    EXPECT_EQ(1, p->getCandidateParty());
    // acceptCandidate moves player 4 from the candidates to the members and resets its candidate
    // party.
    party->acceptCandidate(4);
    EXPECT_EQ((std::set<int>{77}), party->getCandidates());
    EXPECT_EQ(-1, p->getCandidateParty());
    EXPECT_EQ((std::set<int>{4}), party->getMembers());
    party->removeCandidate(77);
    EXPECT_TRUE(party->getCandidates().empty());

    party->setRelation(2, 2);
    EXPECT_EQ(2, party->getRelation(2));
    // setRelation is one-sided: party 2's relation to party 1 stays 0, while a party's relation to
    // itself reads 1.
    EXPECT_EQ(0, world()->getParty(2)->getRelation(1));
    EXPECT_EQ(1, party->getRelation(1));
}

TEST_F(PartyTest, OnlyTheServerQueuesNetEvents)
{
    for (bool server : {true, false})
    {
        // A fresh World each round; the server round expects PARTY_MEMBER 24, PARTY_CANDIDATE 25
        // and PARTY_RELATION 28, and the client round expects none.
        makeWorld(server);
        player(4);
        size_t first = world()->getNetEvents().size();
        Party* party = world()->getParty(1);
        party->addMember(4);
        party->addCandidate(4);
        party->setRelation(3, 2);
        std::vector<std::tuple<int, int, int>> expected;
        if (server)
            expected = {std::make_tuple(24, 0, 4), std::make_tuple(25, 0, 4), std::make_tuple(28, 1, 3)};
        EXPECT_EQ(expected, eventsSince(first)) << server;
    }
}

TEST_F(PartyTest, UpdateMarksWhatActiveMembersInARegionSee)
{
    Player* active = player(1);
    Player* waiting = player(2);
    Region* region = world()->getRegion(1);
    ASSERT_TRUE(region->insertObject(active, 2.0f, 2.0f));
    ASSERT_TRUE(region->insertObject(waiting, 62.0f, 62.0f));
    // Only the active member marks cells: the waiting player at (62, 62) would mark the far
    // corner, which the check shows untouched.
    waiting->setState(GameObject::STATE_REGION_DATA_WAITING);
    Party* party = world()->getParty(0);
    party->addMember(1);
    party->addMember(2);
    party->updateMinimaps();
    EXPECT_EQ(square(0, 4, 0, 4), explored(*party->getMinimap(1)));
}

TEST_F(PartyTest, WireFormRoundTrip)
{
    Player* a = player(10);
    Player* b = player(11);
    Player* c = player(12);
    Party* party = world()->getParty(2);
    party->addMember(10);
    party->addMember(11);
    party->addCandidate(12);
    party->setRelation(3, 2);

    PacketRoundTrip packet;
    party->toString(&packet.out());
    // Layout: the party id; a byte count of members and their ids; a byte count of candidates and
    // theirs; then a byte count of relations, each an int party and a byte relation. The party's
    // relation to itself, 1, is written along with the relation to 3.
    EXPECT_EQ(Bytes()
                  .intValue(2)
                  .byte(2)
                  .intValue(10)
                  .intValue(11)
                  .byte(1)
                  .intValue(12)
                  .byte(2)
                  .intValue(2)
                  .byte(1)
                  .intValue(3)
                  .byte(2)
                  .get(),
              packet.payload());

    // The receiving World knows the players but has no parties for them.
    for (Player* p : {a, b, c})
        world()->getParty(p->getFraction()) != nullptr ? world()->getParty(p->getFraction())->removeMember(p->getId())
                                                       : void();
    // Players are taken out of their parties and reset first, so whatever the read sets afterwards
    // comes from the record alone.
    party->clear();
    a->setFraction(-1);
    b->setFraction(-1);
    c->setCandidateParty(-1);
    Party* read = world()->getParty(2);
    // Reading restores the lists and sets the players' fraction and candidate party back to 2; the
    // first member read, 10, leads.
    ASSERT_TRUE(read->fromString(&packet.in()));
    EXPECT_EQ((std::set<int>{10, 11}), read->getMembers());
    EXPECT_EQ(10, read->getLeader());
    EXPECT_EQ((std::set<int>{12}), read->getCandidates());
    EXPECT_EQ((std::map<int, int>{{2, 1}, {3, 2}}), read->getRelations());
    EXPECT_EQ(2, a->getFraction());
    EXPECT_EQ(2, b->getFraction());
    EXPECT_EQ(2, c->getCandidateParty());

    // Counts beyond the bytes left, or negative, refuse the record.
    for (int count : {100, -1})
    {
        Party other;
        PacketRoundTrip bad;
        bad.out().writeInt(2);
        // The count is written as one char: 100 names more members than the single int that
        // follows, and -1 is negative. Either way fromString refuses the record and adds no one.
        bad.out().writeChar(static_cast<char>(count));
        bad.out().writeInt(10);
        EXPECT_FALSE(other.fromString(&bad.in())) << count;
        EXPECT_TRUE(other.getMembers().empty());
    }
}
