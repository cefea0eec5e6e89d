#include "safefile.h"

#include "logger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{
bool fail(const char* step, const std::string& path)
{
    LOG_ERROR("%s %s failed: %s", step, path.c_str(), std::strerror(errno));
    return false;
}

bool writeAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size())
    {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// Opens the temporary file for this writer alone, empty. Writers of the same file in other
/// processes take turns: each holds the lock from opening to renaming, and one that opened a
/// name renamed away meanwhile opens it afresh. A link or anything but a file under the name
/// (left by a crash, say) is removed first; a folder makes the write fail.
int openTemporary(const std::string& temp)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == ELOOP || errno == ENXIO || errno == EACCES))
        {
            if (::unlink(temp.c_str()) != 0)
                return -1;
            continue;
        }
        if (fd < 0)
            return -1;
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        // A file system without locks writes as before, without the turns.
        if (locked != 0 && (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL))
            locked = 0;
        struct stat opened;
        struct stat named;
        bool same = locked == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
                    opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        if (same && S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) == 0)
            return fd;
        int error = errno;
        if (same && !S_ISREG(opened.st_mode))
            ::unlink(temp.c_str());
        ::close(fd);
        errno = error;
        if (locked != 0)
            return -1;
    }
    errno = EBUSY;
    return -1;
}

/// The rename is only lasting once the folder that holds the name is on the disk.
bool syncFolder(const std::string& path)
{
    std::string folder = folderOf(path);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail("opening the folder of", path);
    // Some file systems cannot sync a folder; they keep the rename anyway.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    int error = errno;
    ::close(fd);
    errno = error;
    return ok || fail("syncing the folder of", path);
}
} // namespace

bool SafeFile::write(const std::string& path, const std::string& content)
{
    if (path.empty())
    {
        LOG_ERROR("no file name given");
        return false;
    }
    // A link stays a link: the file it names gets the content.
    std::string target = path;
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
    {
        target = std::filesystem::canonical(path, error).string();
        if (error)
        {
            LOG_ERROR("following the link %s failed: %s", path.c_str(), error.message().c_str());
            return false;
        }
    }
    const std::string temp = target + ".tmp";
    int fd = openTemporary(temp);
    if (fd < 0)
        return fail("creating", temp);
    // The new file keeps the permissions of the one it replaces.
    struct stat old;
    bool ok = ::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0 ||
              fail("setting the mode of", temp);
    ok = ok && (writeAll(fd, content) || fail("writing", temp));
    ok = ok && (::fsync(fd) == 0 || fail("syncing", temp));
    // Renamed, or removed, while the lock is held: the next writer then finds a new file.
    ok = ok && (std::rename(temp.c_str(), target.c_str()) == 0 || fail("renaming over", target));
    if (!ok)
        ::unlink(temp.c_str());
    ok = (::close(fd) == 0 || fail("closing", temp)) && ok;
    return ok && syncFolder(target);
}
