/*
 * Tests SafeFile::write, which replaces a file's content as a whole by way of a companion file
 * with the ".tmp" suffix: the new bytes, kept permissions, a symbolic link at the name, a leftover
 * temporary file, failures that must keep the old content and log an error naming the path, and
 * several processes writing one file. Every test runs in a TempFolderTest folder, and readFile and
 * exists only inspect the results.
 */
#include "safefile.h"

#include "logcapture.h"
#include "tempfoldertest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace
{
// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

using SafeFileTest = TempFolderTest;
} // namespace

TEST_F(SafeFileTest, WritesANewFileAndReplacesAnOldOneWhole)
{
    const std::string file = path("hero.sav");
    // Bytes of every value, a NUL among them, go through unchanged.
    const std::string first("line\n\0\xff end", 11);
    ASSERT_TRUE(SafeFile::write(file, first));
    EXPECT_EQ(first, readFile(file));
    ASSERT_TRUE(SafeFile::write(file, "short"));
    EXPECT_EQ("short", readFile(file));
    // An empty content is a valid write and leaves an empty file, not the previous one.
    ASSERT_TRUE(SafeFile::write(file, ""));
    EXPECT_EQ("", readFile(file));
    EXPECT_FALSE(exists(file + ".tmp"));
}

TEST_F(SafeFileTest, TheFileKeepsItsPermissionsAndALinkStaysALink)
{
    const std::string file = path("quest.lua");
    ASSERT_TRUE(SafeFile::write(file, "old"));
    ASSERT_EQ(0, chmod(file.c_str(), 0640));
    const std::string link = path("link.lua");
    ASSERT_EQ(0, symlink(file.c_str(), link.c_str()));

    // Writing through the link must change its target rather than replace the link with a plain
    // file, and the 0640 set by chmod must survive the replacement.
    ASSERT_TRUE(SafeFile::write(link, "through the link"));
    struct stat info;
    ASSERT_EQ(0, lstat(link.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ("through the link", readFile(file));
    ASSERT_EQ(0, stat(file.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777);
    EXPECT_FALSE(exists(file + ".tmp"));
    EXPECT_FALSE(exists(link + ".tmp"));
}

TEST_F(SafeFileTest, AStaleTemporaryFileOfACrashIsReplaced)
{
    const std::string file = path("options.xml");
    // The stale file is longer than "new", so reading exactly "new" shows its tail was not kept.
    std::ofstream(file + ".tmp") << "left by a crash, longer than the new content";
    ASSERT_TRUE(SafeFile::write(file, "new"));
    EXPECT_EQ("new", readFile(file));
    EXPECT_FALSE(exists(file + ".tmp"));
}

TEST_F(SafeFileTest, AFailedWriteKeepsTheOldContentAndLeavesNoTemporaryFile)
{
    // Each way blocks another step; folders in the way bind root too.
    struct Case
    {
        const char* name;
        bool needsNonRoot;
        std::function<void(const std::string& file)> block;
    };
    const Case cases[] = {
        {"read-only folder", true, [&](const std::string&) { chmod(m_dir.c_str(), 0500); }},
        {"temporary name taken by a folder", false,
         [](const std::string& file) { mkdir((file + ".tmp").c_str(), 0700); }},
    };
    for (const Case& c : cases)
    {
        // Root passes folder permission checks, so the read-only case could not make the write
        // fail for it.
        if (c.needsNonRoot && geteuid() == 0)
            continue;
        const std::string file = path(std::string(c.name) + ".txt");
        ASSERT_TRUE(SafeFile::write(file, "old")) << c.name;
        c.block(file);
        {
            LogCapture log;
            EXPECT_FALSE(SafeFile::write(file, "new")) << c.name;
            EXPECT_TRUE(log.contains("[E] ")) << c.name << ": " << log.text();
            EXPECT_TRUE(log.contains(file)) << c.name << ": " << log.text();
        }
        // Restores write access before the reads and the next case; in the second case the
        // folder's mode never changed.
        chmod(m_dir.c_str(), 0700);
        EXPECT_EQ("old", readFile(file)) << c.name;
        struct stat info;
        // Only the blocking folder may stand at the ".tmp" name; a regular file there would be a
        // temporary file left by the failed write.
        bool blocker = stat((file + ".tmp").c_str(), &info) == 0;
        EXPECT_TRUE(!blocker || S_ISDIR(info.st_mode)) << c.name << ": the temporary file stays";
    }
}

TEST_F(SafeFileTest, ANameThatCannotBeAFileFails)
{
    // A folder in the place of the file, a missing folder, no name.
    mkdir(path("folder").c_str(), 0700);
    std::ofstream(path("folder/keep")) << "kept";
    for (const std::string& file : {path("folder"), path("missing/hero.sav"), std::string()})
    {
        LogCapture log;
        EXPECT_FALSE(SafeFile::write(file, "new")) << file;
        EXPECT_TRUE(log.contains("[E] ")) << file;
        EXPECT_FALSE(exists(file + ".tmp")) << file;
    }
    // The folder's content survives, so the failed write neither replaced nor emptied it.
    EXPECT_EQ("kept", readFile(path("folder/keep")));
}

TEST_F(SafeFileTest, WritersInSeveralProcessesTakeTurns)
{
    // Each writer's content is whole or absent in every version of the file, as with several
    // game processes writing one options file.
    const std::string file = path("options.xml");
    // The four contents differ in length (5000, 6000, 7000 and 8000 bytes) and letter, so any mix
    // or cut of two writes matches none of them.
    const int writers = 4;
    std::vector<std::string> contents;
    for (int i = 0; i < writers; ++i)
        contents.push_back(std::string(5000 + 1000 * i, static_cast<char>('a' + i)));
    std::vector<pid_t> children;
    for (int i = 0; i < writers; ++i)
    {
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0)
        {
            bool ok = true;
            for (int round = 0; round < 25; ++round)
            {
                // The write comes first in each && so it runs in every round even after a failure,
                // while ok stays false once any check fails.
                ok = SafeFile::write(file, contents[i]) && ok;
                std::string now = readFile(file);
                ok = std::find(contents.begin(), contents.end(), now) != contents.end() && ok;
            }
            // _exit ends the forked copy without exit handlers or static destructors, so it does
            // not report or clean up as the test runner; only its exit code carries the result.
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed or the file was torn";
    }
    // Any of the four contents may be the last one, since the order of the children's writes is
    // not fixed.
    EXPECT_NE(contents.end(), std::find(contents.begin(), contents.end(), readFile(file)));
    EXPECT_FALSE(exists(file + ".tmp"));
}
