/*
 * Runs a program for a test with posix_spawnp and ends it with stop(). The child gets the given
 * environment entries followed by the inherited environment. Its stdout and stderr go to one
 * output file, and its stdin is a pipe whose write end the object keeps in m_input. stop() closes
 * that pipe first, asks the child to end, and kills it if it is still running after about five
 * seconds. Free functions place a program file by hard link or copy, pick a free loopback port,
 * and search a file's text.
 */
#include "childprocess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::string& output)
{
    int input[2] = {-1, -1};
    // If the pipe cannot be made, the constructor returns before m_input is set and nothing is
    // spawned.
    if (pipe(input) != 0)
        return;
    m_input = input[1];
    // The given entries come first, then every inherited entry.
    std::vector<std::string> env(environment);
    for (char** entry = environ; *entry != nullptr; ++entry)
        env.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout is opened on the file first; dup2 then points stderr at it, so both streams land in
    // one file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // Both pipe ends are closed in the child after the dup2. Closing m_input in the parent then
    // gives the child end-of-file.
    posix_spawn_file_actions_addclose(&actions, input[0]);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    if (posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end.
    close(input[0]);
}

bool ChildProcess::running() const
{
    // WNOHANG makes waitpid return 0 while the child runs; once the child has ended and been
    // reaped, it returns non-zero.
    return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
}

void ChildProcess::stop()
{
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Up to 50 checks, 100 ms apart, give the child about five seconds to end after SIGTERM.
    for (int i = 0; i < 50 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
        usleep(100000);
    if (waitpid(m_pid, nullptr, WNOHANG) == 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

bool placeProgram(const std::string& program, const std::string& path)
{
    // A hard link fails across file systems; the file is then copied.
    if (link(program.c_str(), path.c_str()) == 0)
        return true;
    std::error_code error;
    return std::filesystem::copy_file(program, path, error);
}

int freePort()
{
    // Binding port 0 lets the kernel pick a port, which getsockname reads back. Any failure
    // returns 0.
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(sock);
    return port;
}

bool fileContains(const std::string& path, const std::string& part)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str().find(part) != std::string::npos;
}
