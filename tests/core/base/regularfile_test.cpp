/*
 * Verifies that RegularFile::read returns the bytes of a regular file, or of a symbolic link to
 * one, cut to maxBytes, and refuses FIFOs, folders, devices and missing paths with a reason in the
 * error string. Each file is made through the TempFolderTest fixture's path().
 */
#include "regularfile.h"

#include "tempfoldertest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace
{
using RegularFileTest = TempFolderTest;
} // namespace

TEST_F(RegularFileTest, ReadsAFileOrItsStartAndRefusesEverythingElseWithoutWaiting)
{
    std::ofstream(path("save.sav"), std::ios::binary) << std::string("0ab\0cd", 6);
    ASSERT_EQ(0, symlink(path("save.sav").c_str(), path("link.sav").c_str()));
    // Nobody ever writes into the FIFO: opening it must not wait for a writer.
    ASSERT_EQ(0, mkfifo(path("fifo.sav").c_str(), 0600));
    ASSERT_EQ(0, mkdir(path("folder.sav").c_str(), 0700));
    struct Case
    {
        std::string file;
        size_t maxBytes;
        bool read;
        std::string content; // or the reason
    };
    // With maxBytes 2 only "0a" comes back and with 0 an empty string, both counted as successful
    // reads; a full read keeps the embedded NUL.
    const Case cases[] = {
        {path("save.sav"), 1000, true, std::string("0ab\0cd", 6)},
        {path("save.sav"), 2, true, "0a"},
        {path("save.sav"), 0, true, ""},
        {path("link.sav"), 1000, true, std::string("0ab\0cd", 6)},
        {path("fifo.sav"), 1000, false, "not a regular file"},
        {path("folder.sav"), 1000, false, "not a regular file"},
        {"/dev/zero", 1000, false, "not a regular file"},
        {path("missing.sav"), 1000, false, "No such file or directory"},
    };
    for (const Case& c : cases)
    {
        // content starts as "stale" so each refusal proves read empties it instead of leaving the
        // old text.
        std::string content = "stale";
        std::string error;
        EXPECT_EQ(c.read, RegularFile::read(c.file, content, error, c.maxBytes)) << c.file;
        EXPECT_EQ(c.content, c.read ? content : error) << c.file;
        if (!c.read)
        {
            EXPECT_EQ("", content) << c.file;
        }
    }
}
