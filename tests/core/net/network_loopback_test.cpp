// Server and clients in separate processes (one transport host per process),
// driven through tools/netpeer on 127.0.0.1.

#include "charconv.h"
#include "clientcommand.h"
#include "packetheader.h"
#include "packettestutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

/// A netpeer child with pipes on its standard input and output.
class Peer
{
public:
    explicit Peer(const std::vector<std::string>& args)
    {
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::string path = VELMORA_TOOL_NETPEER;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        fcntl(m_out, F_SETFL, O_NONBLOCK);
    }

    ~Peer()
    {
        close(m_in);
        if (m_pid > 0 && !waitExit(std::chrono::seconds(3)))
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
    }

    bool started() const { return m_pid > 0; }

    void command(const std::string& line)
    {
        std::string text = line + "\n";
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(m_in, text.data(), text.size()));
    }

    /// Waits until a line from index `from` on contains the text; returns its index or -1.
    int waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5), size_t from = 0)
    {
        auto deadline = Clock::now() + timeout;
        while (true)
        {
            for (size_t i = from; i < m_lines.size(); ++i)
                if (m_lines[i].find(text) != std::string::npos)
                    return static_cast<int>(i);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !readSome(left))
                return -1;
        }
    }

    /// Reads what arrives for the given time.
    void drain(std::chrono::milliseconds time)
    {
        auto deadline = Clock::now() + time;
        for (auto left = time; left.count() > 0;
             left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))
            if (!readSome(left))
                break;
    }

    bool saw(const std::string& text) const
    {
        for (const std::string& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    const std::string& line(int index) const { return m_lines.at(index); }

    std::string output() const
    {
        std::string all;
        for (const std::string& line : m_lines)
            all += line + "\n";
        return all;
    }

private:
    bool readSome(std::chrono::milliseconds timeout)
    {
        pollfd fd{m_out, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
            return true;
        char buffer[4096];
        ssize_t n = read(m_out, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        m_pending.append(buffer, n);
        for (size_t end; (end = m_pending.find('\n')) != std::string::npos;)
        {
            m_lines.push_back(m_pending.substr(0, end));
            m_pending.erase(0, end + 1);
        }
        return true;
    }

    bool waitExit(std::chrono::seconds timeout)
    {
        auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline)
        {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return true;
            usleep(10000);
        }
        return false;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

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

    Peer server{{"server", "2"}};
    std::string port;
};

TEST_F(NetworkLoopbackTest, SlotsLoginsCommandsAndDisconnects)
{

    Peer first({"client", port});
    ASSERT_GE(first.waitFor("status 1"), 0) << first.output();
    ASSERT_GE(server.waitFor("login 0"), 0) << server.output();
    Peer second({"client", port});
    ASSERT_GE(second.waitFor("status 1"), 0) << second.output();
    ASSERT_GE(server.waitFor("login 1"), 0) << server.output();

    // No slot left: the third client is turned away and sees its connection end.
    Peer third({"client", port});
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
    Peer client({"client", port});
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
