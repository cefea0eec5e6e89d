// The game's own data played over the network: a host and two clients on 127.0.0.1
// (tools/worldpeer in its game mode), both clients in the host's party, both take and
// finish the goblin quest and trade; their savegames bring it all into the next game.

#include "peerprocess.h"
#include "platformhelper.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

const std::string DATA = VELMORA_GAME_DATA;
/// The host World's seed.
const int SEED = 20;

class PlayThroughPeersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, access(VELMORA_TOOL_WORLDPEER, X_OK))
            << "the test program " VELMORA_TOOL_WORLDPEER " is missing: build the target worldpeer";
        // Names of this process only, so that runs in parallel never share a savegame.
        const std::string tag = std::to_string(getpid());
        m_names = {"Host-" + tag, "Anna-" + tag, "Bob-" + tag};
        removeSavegames();
    }

    void TearDown() override
    {
        m_clients.clear();
        m_host.reset();
        removeSavegames();
    }

    /// The worldpeer writes below its own folder.
    static std::string savePath(const std::string& name)
    {
        std::string tool = VELMORA_TOOL_WORLDPEER;
        return tool.substr(0, tool.rfind('/') + 1) + PlatformHelper::getSaveDirectory() + "/" + name + ".sav";
    }

    void removeSavegames()
    {
        for (const std::string& name : m_names)
        {
            std::remove(savePath(name).c_str());
            std::remove((savePath(name) + ".tmp").c_str());
        }
    }

    std::vector<Peer*> all()
    {
        std::vector<Peer*> peers{m_host.get()};
        for (auto& client : m_clients)
            peers.push_back(client.get());
        return peers;
    }

    /// Reads every peer's output (a peer not read would block on its pipe) until the condition
    /// holds or the time is up; polls, never just sleeps.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit)
    {
        auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline)
        {
            for (Peer* peer : all())
                peer->drain(std::chrono::milliseconds(20));
            if (done())
                return true;
        }
        return done();
    }

    std::string outputs()
    {
        std::string text;
        for (Peer* peer : all())
            text += "----\n" + peer->output();
        return text;
    }

    /// A host and both clients in the start region of a game.
    void startGame()
    {
        m_clients.clear();
        // One forest every run: the seed of the time of day would make a new one each time.
        m_host.reset(new Peer(VELMORA_TOOL_WORLDPEER, {"host", "3", DATA, m_names[0], std::to_string(SEED)}));
        ASSERT_TRUE(m_host->started());
        ASSERT_TRUE(pumpUntil([this] { return m_host->saw("port "); }, std::chrono::seconds(60))) << outputs();
        std::string port = m_host->lastLine("port ").substr(5);
        for (int i = 1; i <= 2; ++i)
        {
            m_clients.emplace_back(new Peer(VELMORA_TOOL_WORLDPEER, {"client", port, m_names[i], DATA}));
            ASSERT_TRUE(m_clients.back()->started());
            // One after the other: the host places one newcomer at a time.
            Peer* client = m_clients.back().get();
            ASSERT_TRUE(pumpUntil([client] { return client->saw("placed town"); }, std::chrono::seconds(90)))
                << outputs();
        }
    }

    /// Both clients and the host in party 0 of three.
    void expectOneParty()
    {
        EXPECT_TRUE(pumpUntil(
            [this] {
                return m_clients[0]->lastLine("party ") == "party 0 3" &&
                       m_clients[1]->lastLine("party ") == "party 0 3";
            },
            std::chrono::seconds(30)))
            << outputs();
        for (int i = 1; i <= 2; ++i)
            EXPECT_TRUE(m_host->saw("member " + m_names[i] + " 0")) << m_host->output();
    }

    /// Saves and quits every peer, clients first.
    void endGame()
    {
        for (auto& client : m_clients)
            client->command("quit");
        EXPECT_TRUE(pumpUntil([this] { return m_clients[0]->saw("ended") && m_clients[1]->saw("ended"); },
                              std::chrono::seconds(60)))
            << outputs();
        m_host->command("quit");
        EXPECT_TRUE(pumpUntil([this] { return m_host->saw("ended"); }, std::chrono::seconds(60))) << outputs();
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(0, access(savePath(m_names[i]).c_str(), R_OK)) << savePath(m_names[i]);
    }

    std::vector<std::string> m_names;
    std::unique_ptr<Peer> m_host;
    std::vector<std::unique_ptr<Peer>> m_clients;
};

TEST_F(PlayThroughPeersTest, TwoClientsInOnePartyFinishTheQuestTradeAndKeepItInTheirSavegames)
{
    startGame();
    if (HasFatalFailure())
        return;
    expectOneParty();

    // The host knows where the exits lie; each client's person sees them on the screen.
    size_t forwarded = 0;
    auto forwardExits = [this, &forwarded]
    {
        std::vector<std::string> exits = m_host->linesStartingWith("exit ");
        for (; forwarded < exits.size(); ++forwarded)
            for (auto& client : m_clients)
                client->command(exits[forwarded]);
    };
    forwardExits();
    for (auto& client : m_clients)
        client->command("play");
    bool done = pumpUntil(
        [&]
        {
            forwardExits();
            return m_clients[0]->saw("phase done") && m_clients[1]->saw("phase done");
        },
        std::chrono::minutes(8));
    ASSERT_TRUE(done) << outputs();

    // Each took the quest, saw it finished, sold and bought; the last inventory line is the one after the trade.
    std::vector<std::string> carried;
    std::vector<std::string> finished;
    for (auto& client : m_clients)
    {
        EXPECT_TRUE(client->saw("quest 1 0")) << client->output();
        // Finished with five kills or more: goblins that die on the way back count too.
        std::string quest = client->lastLine("quest ");
        EXPECT_EQ(0u, quest.find("quest 2 ")) << client->output();
        EXPECT_LE(5, std::atoi(quest.c_str() + 8)) << client->output();
        finished.push_back(quest);
        EXPECT_TRUE(client->saw("sell ")) << client->output();
        EXPECT_TRUE(client->saw("buy small_heal")) << client->output();
        carried.push_back(client->lastLine("inventory "));
    }
    // Every player has a quest of its own: the host's player took none.
    EXPECT_EQ("quest 0 0", m_host->lastLine("quest ")) << m_host->output();
    endGame();

    // The next game: the savegames bring quest, party and inventory back.
    startGame();
    if (HasFatalFailure())
        return;
    expectOneParty();
    for (size_t i = 0; i < m_clients.size(); ++i)
    {
        Peer* client = m_clients[i].get();
        const std::string quest = finished[i];
        EXPECT_TRUE(
            pumpUntil([client, quest] { return client->lastLine("quest ") == quest; }, std::chrono::seconds(30)))
            << quest << "\n"
            << client->output();
        int before = client->count("inventory ");
        client->command("inventory");
        EXPECT_TRUE(
            pumpUntil([client, before] { return client->count("inventory ") > before; }, std::chrono::seconds(30)));
        EXPECT_EQ(carried[i], client->lastLine("inventory ")) << client->output();
    }
    endGame();
}
} // namespace
