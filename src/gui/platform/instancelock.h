#ifndef VELMORA_INSTANCELOCK_H
#define VELMORA_INSTANCELOCK_H

#include "filelock.h"

#include <string>

/// Tells copies of the program that share a user folder apart, so that they do
/// not write over each other's logs. The first copy holds the lock file
/// "velmora.lock" in the folder, the n-th one "velmora-<n>.lock"; each names its
/// log files after its number. The system lets go of a lock when its program
/// ends, however it ends.
class InstanceLock
{
public:
    /// Copies beyond this many in one folder get no lock.
    static constexpr int MAX_COPIES = 16;

    /// Takes the first free lock in the folder.
    explicit InstanceLock(const std::string& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool isHeld() const { return m_number > 0; }
    /// 1 for the first copy, 2 for the second, ...; 0 without a lock.
    int getNumber() const { return m_number; }
    /// Why no lock was taken: the system's message (a folder that cannot be
    /// written says so here).
    const std::string& getError() const { return m_error; }
    /// The name of one of this copy's files: the first copy keeps the name
    /// ("velmora.log"), the n-th puts its number before the extension ("velmora-2.log").
    std::string fileName(const std::string& name) const { return numberedName(name, m_number); }

    static std::string numberedName(const std::string& name, int number);
    /// The name of one of the files of the copy this program is, whoever holds its lock (the
    /// benchmark log, read by the developer tools): the first copy's name while none is held.
    static std::string ownFileName(const std::string& name);

private:
    FileLock m_lock;
    int m_number = 0;
    std::string m_error;
};

#endif
