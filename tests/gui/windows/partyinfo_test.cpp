#include "itemwindowfixture.h"
#include "partyinfo.h"

#include "party.h"

#include <functional>

using namespace itemwindowtest;

namespace
{
const char* const BUTTONS[] = {"AcceptMemberButton", "RejectMemberButton", "ApplyButton",     "KickMemberButton",
                               "LeavePartyButton",   "PeaceButton",        "DeclareWarButton"};

/// The party window over a hosted World of its own players, each alone in a party
/// of his own at first; the first player is the local one.
class PartyInfoTest : public ItemWindowFixture
{
protected:
    void SetUp() override
    {
        ItemWindowFixture::SetUp();
        m_window = std::make_unique<PartyInfo>(&m_document);
        m_sheet->addChild(m_window->getCEGUIWindow());
    }

    void TearDown() override
    {
        m_window.reset();
        ItemWindowFixture::TearDown();
    }

    /// A new World of n players named P0, P1 ...; the fixture's player goes with the old one.
    void newGame(int n, bool oneParty = false)
    {
        World::deleteWorld();
        m_player = nullptr;
        m_region = nullptr;
        World::createWorld(true, 0, oneParty, 8);
        m_players.clear();
        for (int i = 0; i < n; ++i)
        {
            auto* player = new Player(World::newObjectId(), "warrior");
            player->setName(TranslatableString("P" + std::to_string(i), ""));
            World::getWorld()->insertPlayer(std::unique_ptr<Player>(player), i - 1);
            m_players.push_back(player);
        }
        World::getWorld()->setLocalPlayer(m_players.front());
    }

public:
    // Arranging a situation, also from the cases' functions.
    Party* partyOf(int player) const { return World::getWorld()->getParty(m_players[player]->getFraction()); }

    /// Player a applies to the party of player b.
    void apply(int a, int b)
    {
        partyOf(b)->addCandidate(m_players[a]->getId());
        m_players[a]->setCandidateParty(partyOf(b)->getId());
    }

    /// Player a joins the party of player b.
    void join(int a, int b)
    {
        partyOf(a)->removeMember(m_players[a]->getId());
        partyOf(b)->addMember(m_players[a]->getId());
    }

    static void relate(Party* a, Party* b, int relation)
    {
        a->setRelation(b->getId(), relation);
        b->setRelation(a->getId(), relation);
    }

protected:
    /// The buttons shown on a row, by their first letter ("" none).
    static std::string buttonsOf(int row)
    {
        std::string shown;
        for (const char* button : BUTTONS)
        {
            if (widgetregistry::get(button + std::to_string(row))->isVisible())
                shown += widgetregistry::get(button + std::to_string(row))->getText().c_str();
        }
        return shown;
    }

    std::vector<std::string> buttonsPerRow()
    {
        m_window->update();
        std::vector<std::string> rows;
        for (size_t r = 0; r < m_players.size(); ++r)
            rows.push_back(buttonsOf(static_cast<int>(r)));
        return rows;
    }

    std::unique_ptr<PartyInfo> m_window;
    std::vector<Player*> m_players;
};
} // namespace

TEST_F(PartyInfoTest, ASinglePlayerGameShowsOneRowWithoutButtons)
{
    newGame(1, true);
    m_window->update();
    EXPECT_EQ(widgetregistry::get("PlayerName0")->getText(), "P0");
    EXPECT_EQ(widgetregistry::get("PlayerLevel0")->getText(), "1");
    EXPECT_EQ(widgetregistry::get("PlayerClass0")->getText(), "");
    EXPECT_EQ(buttonsOf(0), "");
    EXPECT_EQ(m_window->getRowPlayer(0), m_players[0]->getId());
    for (const char* widget : {"PlayerImage1", "PlayerName1", "PlayerLevel1", "PlayerClass1", "ApplyButton1"})
        EXPECT_FALSE(widgetregistry::get(widget)->isVisible()) << widget;
}

TEST_F(PartyInfoTest, EachRowShowsItsPlayersLevelWhateverHisParty)
{
    newGame(3, true);
    m_players[1]->getBaseAttr().m_level = 7;
    m_players[2]->getBaseAttr().m_level = 12;
    m_window->update();
    EXPECT_EQ(widgetregistry::get("PlayerLevel0")->getText(), "1");
    EXPECT_EQ(widgetregistry::get("PlayerLevel1")->getText(), "7");
    EXPECT_EQ(widgetregistry::get("PlayerLevel2")->getText(), "12");
}

TEST_F(PartyInfoTest, EachRowOffersWhatAppliesBetweenTheLocalPlayerAndItsPlayer)
{
    // Rows in player order; A accept, R reject, C apply, K kick, L leave, P peace, W war.
    const struct
    {
        const char* situation;
        std::function<void(PartyInfoTest&)> arrange;
        std::vector<std::string> rows;
    } cases[] = {
        {"strangers", [](PartyInfoTest&) {}, {"", "CW", "CW"}},
        {"the local player applied to 1", [](PartyInfoTest& t) { t.apply(0, 1); }, {"", "L", "W"}},
        {"1 applied to the local player", [](PartyInfoTest& t) { t.apply(1, 0); }, {"", "AR", "CW"}},
        {"leading 1 and 2",
         [](PartyInfoTest& t)
         {
             t.join(1, 0);
             t.join(2, 0);
         },
         {"L", "K", "K"}},
        {"member of the party 1 leads",
         [](PartyInfoTest& t)
         {
             t.join(0, 1);
             t.join(2, 1);
         },
         {"", "L", ""}},
        {"at war with 1, neutral with 2",
         [](PartyInfoTest& t) { relate(t.partyOf(0), t.partyOf(1), 2); },
         {"", "P", "CW"}},
        {"allied with 1", [](PartyInfoTest& t) { relate(t.partyOf(0), t.partyOf(1), 1); }, {"", "", "CW"}},
        {"the local player applied to the party of 1 and 2",
         [](PartyInfoTest& t)
         {
             t.join(2, 1);
             t.apply(0, 1);
         },
         {"", "L", "L"}},
    };
    for (const auto& c : cases)
    {
        newGame(3);
        c.arrange(*this);
        EXPECT_EQ(buttonsPerRow(), c.rows) << c.situation;
    }

    // With one party for all, kicking and leaving never show.
    newGame(3, true);
    EXPECT_EQ(buttonsPerRow(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(PartyInfoTest, EveryPlayerHasARowAndTheRowsFollowThePlayers)
{
    EXPECT_EQ(m_window->getRowCount(), PartyInfo::MIN_ROWS);
    newGame(8);
    m_window->update();
    EXPECT_EQ(widgetregistry::get("PlayerName7")->getText(), "P7");
    EXPECT_TRUE(widgetregistry::get("PlayerName7")->isVisible());

    // A ninth player (a host is never asked for one, but a World may hold one) gets a row of his own.
    auto* ninth = new Player(World::newObjectId(), "warrior");
    ninth->setName(TranslatableString("[ninth]", ""));
    World::getWorld()->insertPlayer(std::unique_ptr<Player>(ninth), 8);
    m_window->update();
    EXPECT_EQ(m_window->getRowCount(), 9);
    EXPECT_EQ(widgetregistry::get("PlayerName8")->getText(), "\\[ninth]") << "names from peers show as they are";
    EXPECT_LE(widgetregistry::get("PlayerName8")->getPosition().d_y.d_scale + 0.1f, 1.0f) << "inside the frame";

    // P2 leaves: the rows after him move up, the last is hidden.
    World::getWorld()->deletePlayer(m_players[2]);
    m_window->update();
    EXPECT_EQ(widgetregistry::get("PlayerName2")->getText(), "P3");
    EXPECT_EQ(m_window->getRowPlayer(2), m_players[3]->getId());
    for (const char* widget : {"PlayerImage", "PlayerLevel", "PlayerName", "PlayerClass", "ApplyButton"})
        EXPECT_FALSE(widgetregistry::get(widget + std::to_string(8))->isVisible()) << widget;
}

TEST_F(PartyInfoTest, AButtonSendsItsCommandForThePlayerOfItsRow)
{
    newGame(2);
    m_window->update();
    ASSERT_EQ(buttonsOf(1), "CW");
    click("ApplyButton1");
    EXPECT_EQ(m_players[0]->getCandidateParty(), partyOf(1)->getId());
    EXPECT_EQ(partyOf(1)->getCandidates().count(m_players[0]->getId()), 1u);
    m_window->update();
    EXPECT_EQ(buttonsOf(1), "L");
    click("LeavePartyButton1");
    EXPECT_EQ(m_players[0]->getCandidateParty(), -1) << "the application is withdrawn";
}
