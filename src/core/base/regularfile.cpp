/*
 * Opens a path without blocking and refuses anything fstat does not report as a regular file. It
 * then reads in 64 KiB chunks until end of file or maxBytes.
 */
#include "regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool RegularFile::read(const std::string& path, std::string& content, std::string& error, size_t maxBytes)
{
    content.clear();
    // Opening a FIFO for reading waits for a writer unless it does not block.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    struct stat status;
    const bool statted = ::fstat(fd, &status) == 0;
    // The check uses the descriptor already opened, so it judges the very file that will be read.
    if (!statted || !S_ISREG(status.st_mode))
    {
        error = statted ? "not a regular file" : std::strerror(errno);
        ::close(fd);
        return false;
    }
    char buffer[65536];
    while (content.size() < maxBytes)
    {
        // Each read asks for no more than remains under maxBytes, so content never grows past it.
        const size_t wanted = std::min(sizeof(buffer), maxBytes - content.size());
        ssize_t n = ::read(fd, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = std::strerror(errno);
            ::close(fd);
            content.clear();
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}
