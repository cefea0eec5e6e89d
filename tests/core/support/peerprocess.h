/*
 * Runs a tool as a child process and talks to it through pipes. posix_spawn connects one pipe to
 * the child's standard input and another to its standard output. command writes lines to the
 * child. waitFor and drain poll the non-blocking read end and split what arrives into m_lines,
 * which the query methods search. On destruction the child's input is closed, and the child gets
 * three seconds to exit before it is killed.
 */
#ifndef VELMORA_PEERPROCESS_H
#define VELMORA_PEERPROCESS_H

// A program of tools/ run as a child process, driven through its standard
// input and read line by line from its standard output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// posix_spawn hands this environment to the child.
extern char** environ;

/// A tool's child process with pipes on its standard input and output.
class Peer
{
public:
    using Clock = std::chrono::steady_clock;

    /// Starts the program (a path) with the arguments.
    Peer(const std::string& program, const std::vector<std::string>& args)
    {
        // With SIGPIPE ignored, writing to a child that has exited fails with an error instead of
        // killing the test process.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        // If a pipe cannot be made, m_pid stays -1, so started() is false.
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The child keeps only the duplicated standard input and output. Any other copy of in[1]
        // left open would keep the child from ever seeing end of input.
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::string path = program;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A failed spawn leaves m_pid at -1, but the pipes are still kept below.
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends of the pipes. Without this, read would never return 0
        // after the child exits.
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        // poll decides when to read, and non-blocking mode keeps the read itself from stalling.
        fcntl(m_out, F_SETFL, O_NONBLOCK);
    }

    ~Peer()
    {
        // Closing the child's input first lets a tool that reads until end of input exit by itself
        // before SIGKILL is needed.
        close(m_in);
        if (m_pid > 0 && !waitExit(std::chrono::seconds(3)))
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
    }

    bool started() const { return m_pid > 0; }

    /// Asks the process to end (SIGTERM) and waits for it.
    bool terminate()
    {
        // Returns false if the child never started or an earlier terminate already reaped it.
        if (m_pid <= 0 || kill(m_pid, SIGTERM) != 0)
            return false;
        bool ended = waitExit(std::chrono::seconds(3));
        // The reaped pid is cleared so the destructor does not wait for it or kill it again.
        if (ended)
            m_pid = -1;
        return ended;
    }

    void command(const std::string& line)
    {
        std::string text = line + "\n";
        // A short or failed write fails the test. The assertion returns only from this method.
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(m_in, text.data(), text.size()));
    }

    /// Waits until a line from index `from` on contains the text; returns its index or -1.
    int waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5), size_t from = 0)
    {
        auto deadline = Clock::now() + timeout;
        while (true)
        {
            // Each pass rescans from `from`, so lines already read count. To find a later match,
            // pass the previous index plus one.
            for (size_t i = from; i < m_lines.size(); ++i)
                if (m_lines[i].find(text) != std::string::npos)
                    return static_cast<int>(i);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Returns -1 once the time is used up, or once readSome sees the end of the child's
            // output.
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

    // at() throws for a bad index, including the -1 that waitFor returns on a timeout.
    const std::string& line(int index) const { return m_lines.at(index); }

    /// The last line that starts with the text, "" when none.
    std::string lastLine(const std::string& start) const
    {
        // Searches backwards from the newest line. An empty start matches every line, here and in
        // count and linesStartingWith.
        for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
            if (it->compare(0, start.size(), start) == 0)
                return *it;
        return "";
    }

    /// Lines that start with the text.
    int count(const std::string& start) const
    {
        int n = 0;
        for (const std::string& line : m_lines)
            if (line.compare(0, start.size(), start) == 0)
                ++n;
        return n;
    }

    /// Every line that starts with the text, in order.
    std::vector<std::string> linesStartingWith(const std::string& start) const
    {
        std::vector<std::string> found;
        for (const std::string& line : m_lines)
            if (line.compare(0, start.size(), start) == 0)
                found.push_back(line);
        return found;
    }

    std::string output() const
    {
        std::string all;
        for (const std::string& line : m_lines)
            all += line + "\n";
        return all;
    }

private:
    // A poll that times out or fails returns true. Only a read of 0 bytes or an error returns
    // false, which ends the caller's loop.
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
        // For example, pending "ab\ncd" gives the line "ab" and leaves "cd" waiting for its
        // newline. A last line with no newline never reaches m_lines.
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
            // Checks every 10 ms without blocking. A successful waitpid also reaps the child.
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
    // Every complete line read, in order; never cleared.
    std::vector<std::string> m_lines;
};

#endif
