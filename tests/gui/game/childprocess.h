#ifndef VELMORA_CHILDPROCESS_H
#define VELMORA_CHILDPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

/// A program started by the test, its output in a file; ended by its id. Its input stays open
/// until it ends (a tool that reads commands runs until then).
class ChildProcess
{
public:
    /// environment: entries put before those of the test's own environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, const std::string& output);
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const;
    /// SIGTERM, and SIGKILL when it has not ended 5 s later.
    void stop();

private:
    pid_t m_pid = -1;
    int m_input = -1;
};

/// The program at the path, a hard link to it where the file system allows, else a copy (a program
/// finds its share and user folder beside itself); whether it is there.
bool placeProgram(const std::string& program, const std::string& path);

/// A UDP port of the loopback that is free now; 0 when none was found.
int freePort();

bool fileContains(const std::string& path, const std::string& part);

#endif
