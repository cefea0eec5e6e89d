// Server and clients in separate processes (one transport host per process),
// driven through tools/netpeer on 127.0.0.1.

#include "charconv.h"
#include "clientcommand.h"
#include "packetheader.h"
#include "packettestutil.h"

#include "peerprocess.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string hex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes)
        text += std::string{digits[b >> 4], digits[b & 0xF]};
    return text;
}

} // namespace

/// Starts a server with two slots and learns its port.
class NetworkLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, access(VELMORA_TOOL_NETPEER, X_OK))
            << "the test program " VELMORA_TOOL_NETPEER " is missing: build the target netpeer";
        ASSERT_TRUE(server.started());
        int line = server.waitFor("port ");
        ASSERT_GE(line, 0) << server.output();
        port = server.line(line).substr(5);
    }

    Peer server{VELMORA_TOOL_NETPEER, {"server", "2"}};
    std::string port;
};

TEST_F(NetworkLoopbackTest, SlotsLoginsCommandsAndDisconnects)
{

    Peer first(VELMORA_TOOL_NETPEER, {"client", port});
    ASSERT_GE(first.waitFor("status 1"), 0) << first.output();
    ASSERT_GE(server.waitFor("login 0"), 0) << server.output();
    Peer second(VELMORA_TOOL_NETPEER, {"client", port});
    ASSERT_GE(second.waitFor("status 1"), 0) << second.output();
    ASSERT_GE(server.waitFor("login 1"), 0) << server.output();

    // No slot left: the third client is turned away and sees its connection end.
    Peer third(VELMORA_TOOL_NETPEER, {"client", port});
    EXPECT_GE(third.waitFor("status -3"), 0) << third.output();
    EXPECT_GE(third.waitFor("connection timed out"), 0);

    // A reliable command arrives byte for byte.
    ClientCommand click(COMMAND_GAMEFIELD_CLICK);
    click.m_action = "attack";
    click.m_goal = Vector(1.5f, -2.0f);
    click.m_id = 7;
    std::string command = hex(packetBody(
        [&](CharConv& cv)
        {
            PacketHeader(PACKET_CLIENT_COMMAND, 1).toString(&cv);
            click.toString(&cv);
        }));
    first.command("send 1 " + command);
    EXPECT_GE(server.waitFor("recv 0 " + command), 0) << server.output();

    // A datagram that claims the connect id makes no slot; data after it is still served.
    first.command("forge 1");
    first.command("send 2 aa");
    EXPECT_GE(server.waitFor("unknown id: 1"), 0) << server.output();
    EXPECT_GE(server.waitFor("recv 0 aa"), 0) << server.output();

    server.command("send 1 3 bb");
    EXPECT_GE(server.waitFor("invalid value for reliability"), 0) << server.output();
    server.command("send 1 0 cc");
    EXPECT_GE(second.waitFor("recv 0 cc"), 0) << second.output();
    EXPECT_FALSE(second.saw("recv 0 bb"));

    // A client that closes is gone at once, and the other one is still served.
    first.command("quit");
    EXPECT_GE(server.waitFor("slot 0 disconnected", std::chrono::milliseconds(1500)), 0) << server.output();
    server.command("send 1 1 dd");
    EXPECT_GE(second.waitFor("recv 0 dd"), 0) << second.output();

    // A kicked client is disconnected too.
    server.command("kick 1");
    EXPECT_GE(second.waitFor("status -3"), 0) << second.output();
    server.command("getstatus 1");
    EXPECT_GE(server.waitFor("getstatus 1 -1"), 0);

    server.drain(std::chrono::milliseconds(100));
    EXPECT_FALSE(server.saw("login 2")) << server.output();
    EXPECT_FALSE(server.saw("Received message from unknown sender")) << server.output();
    server.command("quit");
}

TEST_F(NetworkLoopbackTest, RefusedSlotGetsNoMoreData)
{
    Peer client(VELMORA_TOOL_NETPEER, {"client", port});
    ASSERT_GE(server.waitFor("login 0"), 0) << server.output();
    ASSERT_GE(client.waitFor("status 1"), 0) << client.output();

    server.command("status 0 -4");
    int first = server.waitFor("getstatus 0 ");
    ASSERT_GE(first, 0) << server.output();
    EXPECT_EQ("getstatus 0 -1", server.line(first));
    // A second change has no effect on a slot that left status 1.
    server.command("status 0 1");
    int second = server.waitFor("getstatus 0 ", std::chrono::seconds(5), first + 1);
    ASSERT_GE(second, 0) << server.output();
    EXPECT_EQ("getstatus 0 -1", server.line(second));

    client.command("send 1 ee");
    EXPECT_GE(server.waitFor("data for slot 0 with status -4 dropped"), 0) << server.output();
    server.command("send 0 1 ff");
    client.drain(std::chrono::milliseconds(300));
    EXPECT_FALSE(client.saw("recv 0 ff"));
    EXPECT_FALSE(server.saw("recv 0 ee"));
    server.command("quit");
    // The server's shutdown reaches the client at once.
    EXPECT_GE(client.waitFor("status -3", std::chrono::milliseconds(1500)), 0) << client.output();
}
