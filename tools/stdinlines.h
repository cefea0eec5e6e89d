#ifndef VELMORA_STDINLINES_H
#define VELMORA_STDINLINES_H

// Non-blocking line input of the tools that tests drive through a pipe.

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

/// Reads the complete lines that are waiting on standard input; false at end of input.
inline bool readLines(std::string& pending, std::vector<std::string>& lines)
{
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0)
    {
        char buffer[4096];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        pending.append(buffer, n);
    }
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos)
    {
        lines.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    return true;
}

#endif
