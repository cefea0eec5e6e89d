/*
 * Checks the text helpers behind the editor without any widgets. toEditText and toFileText must
 * give back every file byte for byte. isUtf8 accepts well-formed UTF-8 only, and titleOf drops the
 * folders. writeFile either replaces a file in place, keeping its mode and links, or fails, logs
 * an error and leaves the old file as it was. Each conversion case goes one way with toEditText,
 * then back with the flags it returned.
 */
#include "textfile.h"

#include "devtoolstest.h"
#include "logcapture.h"

#include <sys/stat.h>

using devtoolstest::readBytes;
using devtoolstest::writeBytes;

namespace
{
// The string the editor shows in place of a tab.
const std::string DOTS = textfile::TAB_MARKER;

struct RoundTrip
{
    const char* what;
    std::string file;
    std::string shown;
};
} // namespace

TEST(TextFile, EveryFileComesBackAsItWasAndTabsShowAsThreeDots)
{
    // Each case gives a label, the file bytes and the editor text. The flags returned with the
    // text let toFileText restore what the editor changes. For instance, "first\nlast" is shown
    // with an added final "\n", and m_finalNewline false drops it on the way back.
    const RoundTrip cases[] = {
        {"tab between words", "local a =\t1\nreturn a\n", "local a =" + DOTS + "1\nreturn a\n"},
        {"no final line break", "first\nlast", "first\nlast\n"},
        {"empty file", "", "\n"},
        {"only a line break", "\n", "\n"},
        {"empty lines at the end", "x\n\n\n", "x\n\n\n"},
        {"text beyond ASCII", "-- caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x89\n",
         "-- caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x89\n"},
        {"line ends of another system", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"the marker itself keeps the tabs", "a" + DOTS + "b\tc\n", "a" + DOTS + "b\tc\n"},
    };
    for (const RoundTrip& c : cases)
    {
        textfile::EditText edit = textfile::toEditText(c.file);
        EXPECT_EQ(edit.m_text, c.shown) << c.what;
        // Going back with the returned flags must give back the original bytes.
        EXPECT_EQ(textfile::toFileText(edit.m_text, edit.m_finalNewline, edit.m_tabsMarked), c.file) << c.what;
    }
    // A tab typed as a marker is saved as a tab; so is one that was loaded.
    EXPECT_EQ(textfile::toFileText("if x then" + DOTS + DOTS + "y()\n", true, true), "if x then\t\ty()\n");
    // A new file gets its final line break.
    EXPECT_EQ(textfile::toFileText("print(1)\n", true, true), "print(1)\n");
}

TEST(TextFile, OnlyUtf8TextCounts)
{
    // Each pair gives bytes and whether they count as UTF-8; every rejected case is named by its
    // label.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x89", true},
        {"latin-1 caf\xE9", false},
        {"cut off \xE2\x82", false},
        {"overlong \xC0\xAF", false},
        {"surrogate \xED\xA0\x80", false},
        {"beyond Unicode \xF4\x90\x80\x80", false},
        {"stray continuation \x80", false},
    };
    for (const auto& [bytes, utf8] : cases)
        EXPECT_EQ(textfile::isUtf8(bytes), utf8) << bytes;
}

TEST(TextFile, TheTitleIsTheFileNameWithoutItsFolders)
{
    EXPECT_EQ(textfile::titleOf("/home/dev/velmora/data/lua/debug.lua"), "debug.lua");
    EXPECT_EQ(textfile::titleOf("debug.lua"), "debug.lua");
    // A backslash is not taken as a folder separator.
    EXPECT_EQ(textfile::titleOf("scripts\\debug.lua"), "scripts\\debug.lua");
}

TEST(TextFile, WritingReplacesTheFileWholeAndKeepsItsPermissions)
{
    TempFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder / "quest.lua";
    writeBytes(path, "old text that is longer than the new one\n");
    // A mode other than the default, so that the check below shows the mode survives the write.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    // The new text is shorter, so leftover old bytes would show if the file were not replaced
    // whole.
    ASSERT_TRUE(textfile::writeFile(path, "new\n"));
    EXPECT_EQ(readBytes(path), "new\n");
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // A link keeps pointing at the file, which gets the text.
    const std::string link = folder / "link.lua";
    std::filesystem::create_symlink(path, link);
    ASSERT_TRUE(textfile::writeFile(link, "through the link\n"));
    // The link itself is still a link after the write.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(path), "through the link\n");
}

TEST(TextFile, AFailedWriteLeavesTheOldFileAndSaysSo)
{
    TempFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder / "kept.lua";
    writeBytes(path, "kept\n");
    std::filesystem::create_directory(folder / "sub");
    const std::pair<std::string, const char*> failures[] = {
        {folder / "missing/file.lua", "in a folder that does not exist"},
        {folder / "sub", "over a folder"},
    };
    for (const auto& [target, what] : failures)
    {
        LogCapture log;
        // Both targets must fail with false and an error logged.
        EXPECT_FALSE(textfile::writeFile(target, "text\n")) << what;
        EXPECT_TRUE(log.contains("[E] ")) << what;
    }
    // A folder that may not be written keeps the old file.
    if (::geteuid() != 0)
    {
        // The folder loses its write permission while kept.lua itself stays writable.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
        LogCapture log;
        EXPECT_FALSE(textfile::writeFile(path, "lost?\n"));
        EXPECT_TRUE(log.contains("[E] "));
        ::chmod(folder.path().c_str(), 0755);
    }
    EXPECT_EQ(readBytes(path), "kept\n");
    // Only kept.lua and sub remain in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}
