// A host and its clients as processes of their own (tools/worldpeer) on 127.0.0.1.

#include "peerprocess.h"
#include "protocolversion.h"

#include <cstdlib>
#include <string>

namespace
{
const std::chrono::seconds WAIT(10);

/// A host of the given player count, its port learnt.
class WorldPeerTest : public ::testing::Test
{
protected:
    void startHost(const std::string& players)
    {
        ASSERT_EQ(0, access(VELMORA_TOOL_WORLDPEER, X_OK))
            << "the test program " VELMORA_TOOL_WORLDPEER " is missing: build the target worldpeer";
        m_host.reset(new Peer(VELMORA_TOOL_WORLDPEER, {"host", players}));
        ASSERT_TRUE(m_host->started());
        int line = m_host->waitFor("port ");
        ASSERT_GE(line, 0) << m_host->output();
        m_port = m_host->line(line).substr(5);
    }

    /// A host or client started while this lives reports the protocol version, as a build of it would.
    class ReportedVersion
    {
    public:
        explicit ReportedVersion(int version)
        {
            setenv("VELMORA_REPORTED_VERSION", std::to_string(version).c_str(), 1);
        }
        ~ReportedVersion() { unsetenv("VELMORA_REPORTED_VERSION"); }
        ReportedVersion(const ReportedVersion&) = delete;
        ReportedVersion& operator=(const ReportedVersion&) = delete;
    };

    std::unique_ptr<Peer> join(const std::string& name)
    {
        std::unique_ptr<Peer> client(new Peer(VELMORA_TOOL_WORLDPEER, {"client", m_port, name}));
        EXPECT_TRUE(client->started());
        return client;
    }

    std::unique_ptr<Peer> m_host;
    std::string m_port;
};
} // namespace

TEST_F(WorldPeerTest, ClientsJoinChatAndLeave)
{
    startHost("3");
    std::unique_ptr<Peer> anna = join("anna");
    int placed = anna->waitFor("placed 1", WAIT);
    ASSERT_GE(placed, 0) << anna->output();
    // Region change, then the id at the server, then the other players, then the snapshot.
    int change = anna->waitFor("region change to 1");
    int id = anna->waitFor("ID at server");
    int players = anna->waitFor("got data for player");
    int region = anna->waitFor("got data for region 1");
    EXPECT_LT(change, id);
    EXPECT_LT(id, players);
    EXPECT_LT(players, region);
    EXPECT_LT(region, placed);

    std::unique_ptr<Peer> bob = join("bob");
    ASSERT_GE(bob->waitFor("placed 1", WAIT), 0) << bob->output();
    bob->command("chat hello");
    EXPECT_GE(anna->waitFor("message <bob> hello", WAIT), 0) << anna->output();
    EXPECT_GE(m_host->waitFor("message <bob> hello", WAIT), 0) << m_host->output();

    ASSERT_TRUE(bob->terminate());
    EXPECT_GE(m_host->waitFor("has quit", WAIT), 0) << m_host->output();
    EXPECT_GE(anna->waitFor("left the game", WAIT), 0) << anna->output();
}

TEST_F(WorldPeerTest, RefusedAndForgedRequestsShowInTheLogs)
{
    startHost("2");
    std::unique_ptr<Peer> anna = join("anna");
    ASSERT_GE(anna->waitFor("placed 1", WAIT), 0) << anna->output();
    std::unique_ptr<Peer> bob = join("bob");
    EXPECT_GE(bob->waitFor("rejected the Savegame", WAIT), 0) << bob->output();
    EXPECT_GE(bob->waitFor("status -4", WAIT), 0) << bob->output();
    EXPECT_GE(m_host->waitFor("Rejected Savegame from Slot 1", WAIT), 0) << m_host->output();
    EXPECT_FALSE(bob->saw("placed"));

    // A snapshot of a region not its own, and a "$" line as a command: neither is served.
    anna->command("forge 7");
    EXPECT_GE(m_host->waitFor("region data request of slot 0 for region 7 ignored", WAIT), 0) << m_host->output();
    // Run as a console line, it would show "ranhere" to the host's player.
    anna->command("rawchat $return 'ran' .. 'here'");
    EXPECT_GE(m_host->waitFor("message <anna> $return 'ran' .. 'here'", WAIT), 0) << m_host->output();
    EXPECT_FALSE(m_host->saw("message ranhere"));
    // The host's own "$" line runs.
    m_host->command("chat $return 'host' .. 'line'");
    EXPECT_GE(m_host->waitFor("message hostline", WAIT), 0) << m_host->output();
}

TEST_F(WorldPeerTest, PeersOfOtherVersionsRefuseEachOtherAndSaySo)
{
    const std::string current = std::to_string(protocolversion::CURRENT);
    for (bool otherHost : {true, false})
    {
        SCOPED_TRACE(otherHost ? "the host of another version" : "a client of another version");
        {
            std::unique_ptr<ReportedVersion> other(otherHost ? new ReportedVersion(9) : nullptr);
            startHost("2");
        }
        std::unique_ptr<Peer> anna;
        {
            std::unique_ptr<ReportedVersion> other(otherHost ? nullptr : new ReportedVersion(9));
            anna = join("anna");
        }
        const std::string hostVersion = otherHost ? "9" : current;
        const std::string clientVersion = otherHost ? current : "9";
        // Both sides know at once, long before a connection would time out.
        EXPECT_GE(anna->waitFor("status -5", WAIT), 0) << anna->output();
        EXPECT_GE(anna->waitFor("the host runs version " + hostVersion + "; this is version " + clientVersion), 0)
            << anna->output();
        EXPECT_GE(m_host->waitFor("a client of version " + clientVersion + " was refused: this host runs version " +
                                  hostVersion),
                  0)
            << m_host->output();
        EXPECT_FALSE(anna->saw("placed"));
        EXPECT_FALSE(m_host->saw("got savegame"));
        anna.reset();
        m_host.reset();
    }
}
