#include "instancelock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
/// The number of the copy this program is; 0 while it holds no lock.
int s_ownNumber = 0;
} // namespace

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
        const FileLock::Result result = m_lock.take(folder + "/" + numberedName("velmora.lock", number));
        if (result == FileLock::TAKEN)
        {
            m_number = number;
            s_ownNumber = number;
            return;
        }
        if (result == FileLock::FAILED)
        {
            m_error = m_lock.getError();
            return;
        }
    }
    m_error = std::to_string(MAX_COPIES) + " copies of the program use the folder";
}

InstanceLock::~InstanceLock()
{
    if (m_number > 0 && s_ownNumber == m_number)
        s_ownNumber = 0;
}

std::string InstanceLock::ownFileName(const std::string& name)
{
    return numberedName(name, s_ownNumber);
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
