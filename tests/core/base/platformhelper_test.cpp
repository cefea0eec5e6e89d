/*
 * Checks PlatformHelper's video-mode text parsing and formatting, the desktop mode it reports
 * before and after being told one, and the file and folder names it derives. The desktop-mode test
 * changes state shared by every later caller and sets it back at its end. The last test starts
 * PhysFS only when nothing else has started it.
 */
#include "platformhelper.h"

#include <gtest/gtest.h>

#include <physfs.h>

TEST(PlatformHelperTest, ParseVideoMode)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int width;
        int height;
    };
    const Case cases[] = {
        {"800 x 600 @ 16-bit colour", true, 800, 600},
        {"1920 x 1080", true, 1920, 1080},
        {"800 x 6", true, 800, 6},
        // short or blank-less texts leave the outputs alone
        {"800x600", false, -1, -2},
        {"", false, -1, -2},
        {"800 ", false, -1, -2},
        {"800 x", false, -1, -2},
        {"800 x ", false, -1, -2},
        // no number: 0, as atoi gives; a huge one saturates
        {"wide x tall", true, 0, 0},
        {"99999999999 x 5", true, 2147483647, 5},
    };
    for (const Case& c : cases)
    {
        // The outputs start at -1 and -2 so a failing case can show they were left untouched; a
        // successful parse must overwrite both, as "wide x tall" giving 0 and 0 shows.
        int width = -1;
        int height = -2;
        EXPECT_EQ(c.parsed, PlatformHelper::parseVideoMode(c.text, width, height)) << c.text;
        EXPECT_EQ(c.width, width) << c.text;
        EXPECT_EQ(c.height, height) << c.text;
    }
}

TEST(PlatformHelperTest, FormatVideoMode)
{
    // Each pair is an input mode and what formatVideoMode makes of it with 1024 x 768: the leading
    // numbers are replaced and a tail such as " @ 16-bit colour" is kept, while every input that
    // parseVideoMode refuses gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"800 x 600 @ 16-bit colour", "1024 x 768 @ 16-bit colour"},
        {"800 x 600", "1024 x 768"},
        {"800x600", ""},
        {"800 ", ""},
        {"800 x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, PlatformHelper::formatVideoMode(c.first, 1024, 768)) << c.first;
}

TEST(PlatformHelperTest, DesktopModeFallsBackAndCanBeTold)
{
    // Before any setDesktopMode call the fallback 1024 x 768 at 32 bits is reported, split into a
    // resolution text and a colour-depth text that join into the full mode.
    EXPECT_EQ("1024 x 768", PlatformHelper::getDesktopResolution());
    EXPECT_EQ(" @ 32-bit colour", PlatformHelper::getDesktopColourDepth());
    PlatformHelper::setDesktopMode(1920, 1080, 24);
    EXPECT_EQ("1920 x 1080 @ 24-bit colour",
              PlatformHelper::getDesktopResolution() + PlatformHelper::getDesktopColourDepth());
    // A call with zero and negative values leaves the mode told before unchanged.
    PlatformHelper::setDesktopMode(0, -1, 0);
    EXPECT_EQ("1920 x 1080 @ 24-bit colour",
              PlatformHelper::getDesktopResolution() + PlatformHelper::getDesktopColourDepth());
    // Puts back the values the test started with, since the desktop mode lives in PlatformHelper's
    // static state and later tests in the process see it.
    PlatformHelper::setDesktopMode(1024, 768, 32);
}

TEST(PlatformHelperTest, FoldersAndFiles)
{
    EXPECT_EQ("vlpreload.cfg", PlatformHelper::getPreloadFileName());
    EXPECT_EQ(".velmora", PlatformHelper::getUserDirectoryName());
    EXPECT_EQ(".velmora/save", PlatformHelper::getSaveDirectory());

    // The test binary must be named base_tests and run by an absolute path; the executable
    // directory keeps its trailing slash.
    const std::string exe = PlatformHelper::getExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ('/', exe[0]);
    EXPECT_EQ("base_tests", exe.substr(exe.rfind('/') + 1));
    const std::string folder = exe.substr(0, exe.rfind('/') + 1);
    EXPECT_EQ(folder, PlatformHelper::getExecutableDirectory());

    // before PhysFS starts the executable's folder stands in; PhysFS then agrees
    EXPECT_EQ(folder, PlatformHelper::getBaseDirectory());
    // PHYSFS_init returns nonzero on success; the block runs only when PhysFS is not yet started,
    // and the deinit leaves it as it was found.
    if (!PHYSFS_isInit())
    {
        ASSERT_NE(0, PHYSFS_init(exe.c_str()));
        EXPECT_EQ(folder, PlatformHelper::getBaseDirectory());
        PHYSFS_deinit();
        EXPECT_EQ(folder, PlatformHelper::getBaseDirectory());
    }
}
