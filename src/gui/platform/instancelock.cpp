#include "instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InstanceLock::InstanceLock(const std::string& folder)
{
    // Old lock and log files may still be writable in a folder that is not.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
    {
        m_error = std::strerror(errno);
        return;
    }
    for (int number = 1; number <= MAX_COPIES; ++number)
    {
        const std::string path = folder + "/" + numberedName("velmora.lock", number);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            m_error = std::strerror(errno);
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            m_fd = fd;
            m_number = number;
            return;
        }
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK)
        {
            m_error = std::strerror(error);
            return;
        }
    }
    m_error = std::to_string(MAX_COPIES) + " copies of the program use the folder";
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::string InstanceLock::numberedName(const std::string& name, int number)
{
    if (number <= 1)
        return name;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        dot = name.size();
    return name.substr(0, dot) + "-" + std::to_string(number) + name.substr(dot);
}
