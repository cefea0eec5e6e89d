/*
 * Tests FileLock on lock files in a temporary folder. A second holder is refused even inside one
 * process, a missing folder fails with the system's error text, and the lock of a killed process
 * becomes free again.
 */
#include "filelock.h"

#include "tempfoldertest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using FileLockTest = TempFolderTest;
} // namespace

TEST_F(FileLockTest, OneHolderAtATimeInThisProcessToo)
{
    const std::string path = m_dir + "/.Anna.sav.lock";
    FileLock first;
    FileLock second;
    EXPECT_EQ(FileLock::TAKEN, first.take(path));
    EXPECT_EQ(path, first.getPath());
    EXPECT_EQ(FileLock::BUSY, second.take(path));
    EXPECT_FALSE(second.isHeld());
    // Another file is another lock; taking it lets go of the first.
    EXPECT_EQ(FileLock::TAKEN, first.take(m_dir + "/.Bert.sav.lock"));
    EXPECT_EQ(FileLock::TAKEN, second.take(path));
    second.release();
    EXPECT_EQ("", second.getPath());
    EXPECT_EQ(FileLock::TAKEN, first.take(path));

    FileLock nowhere;
    EXPECT_EQ(FileLock::FAILED, nowhere.take(m_dir + "/missing/.Anna.sav.lock"));
    EXPECT_EQ("No such file or directory", nowhere.getError());
}

TEST_F(FileLockTest, TheLockOfAKilledProgramIsFree)
{
    const std::string path = m_dir + "/.Anna.sav.lock";
    int ready[2];
    // The pipe makes the parent wait until the child has tried the lock, so the BUSY check cannot
    // run before the child holds it.
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        FileLock lock;
        const char taken = lock.take(path) == FileLock::TAKEN ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1)
            _exit(1);
        // The child holds the lock until it is killed, so the lock is let go only by the process
        // dying.
        pause();
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(1, read(ready[0], &taken, 1));
    EXPECT_EQ('y', taken);
    FileLock lock;
    EXPECT_EQ(FileLock::BUSY, lock.take(path));
    kill(child, SIGKILL);
    // waitpid makes sure the child is gone before the lock is tried again.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(FileLock::TAKEN, lock.take(path));
}
