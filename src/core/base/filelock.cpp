#include "filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FileLock::Result FileLock::take(const std::string& path)
{
    release();
    // flock, not fcntl: its lock belongs to the open file, so two holders in one process exclude
    // each other as well.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        m_error = std::strerror(errno);
        return FAILED;
    }
    int locked = 0;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0)
    {
        m_fd = fd;
        m_path = path;
        return TAKEN;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return BUSY;
    m_error = std::strerror(error);
    return FAILED;
}

void FileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
