#ifndef VELMORA_FILELOCK_H
#define VELMORA_FILELOCK_H

#include <string>

/// A lock on a file that every other holder sees, in other processes and in this one. The
/// system lets go of it when its holder's program ends, however it ends, so a crash never
/// keeps it. The file is made when missing and stays.
class FileLock
{
public:
    enum Result
    {
        TAKEN,
        /// Another holder has the lock.
        BUSY,
        /// The file cannot be made or locked; the reason is in getError.
        FAILED,
    };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Takes the lock of the file without waiting; a lock held before is let go first.
    Result take(const std::string& path);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    /// The file whose lock is held; "" without one.
    const std::string& getPath() const { return m_path; }
    /// The system's message for the last FAILED.
    const std::string& getError() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};

#endif
