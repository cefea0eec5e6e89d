/*
 * Tests how sound files are looked up by group. A name goes to the finder only when it is a bare
 * file name, and each refused name is logged once. Each group searches its own folders in the
 * order they were added. TearDown clears the finder and the folder list, because both outlive a
 * single test.
 */
#include "soundfiles.h"

#include "logcapture.h"
#include "soundtestutil.h"

#include <gtest/gtest.h>

namespace
{
class SoundFilesTest : public ::testing::Test
{
protected:
    // The finder and the folders are reached through static calls, so they would carry over into
    // the next test if they were left set here.
    void TearDown() override
    {
        SoundFiles::setFinder(nullptr);
        SoundFiles::clearFolders();
    }
};

TEST_F(SoundFilesTest, OnlyPlainFileNamesAreLookedUp)
{
    const struct
    {
        const char* name;
        bool plain;
    } cases[] = {
        {"tune_mono.ogg", true},
        {"main title.ogg", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../tune_mono.ogg", false},
        {"music/tune_mono.ogg", false},
        {"/etc/passwd", false},
        {"..\\tune_mono.ogg", false},
        {"*.ogg", false},
        {"tune?mono.ogg", false},
        {"tune[_]mono.ogg", false},
    };
    // Each name is judged on its own. Paths with either kind of separator, the dot names, the
    // empty name and the wildcard characters * ? [ ] are all expected to be refused.
    for (const auto& c : cases)
        EXPECT_EQ(c.plain, SoundFiles::isPlainFileName(c.name)) << c.name;

    // The finder of the application never sees a refused name.
    int calls = 0;
    SoundFiles::setFinder(
        [&calls](const std::string&, const std::string& name)
        {
            ++calls;
            return std::vector<std::string>{"/found/" + name};
        });
    LogCapture log;
    for (const auto& c : cases)
    {
        std::vector<std::string> found = SoundFiles::find("music", c.name);
        EXPECT_EQ(c.plain ? 1u : 0u, found.size()) << c.name;
    }
    // Only the two plain names reach the finder; the other ten cases are stopped before it, so the
    // count is 2.
    EXPECT_EQ(2, calls);
    EXPECT_TRUE(log.contains("refused file name ../tune_mono.ogg in group music"));

    // The view asks again every frame; the log says it once.
    LogCapture frames;
    for (int frame = 0; frame < 3; ++frame)
        SoundFiles::find("music", "*.wav");
    EXPECT_EQ(1u, frames.count("refused file name *.wav"));
}

TEST_F(SoundFilesTest, FoldersAreSearchedPerGroupInOrder)
{
    std::string second = soundtest::writeFile("beep_mono.wav", "x");
    // Cuts the file name off the written path, which leaves the test's own output folder as a
    // second sound folder.
    std::string secondFolder = second.substr(0, second.rfind('/'));
    SoundFiles::addFolder("sound", VELMORA_SOUND_FIXTURES);
    SoundFiles::addFolder("sound", secondFolder);
    SoundFiles::addFolder("music", VELMORA_SOUND_FIXTURES);

    // The fixtures folder was added first, so its match comes before the one in the second folder.
    EXPECT_EQ((std::vector<std::string>{soundtest::fixture("beep_mono.wav"), second}),
              SoundFiles::find("sound", "beep_mono.wav"));
    EXPECT_EQ(std::vector<std::string>{soundtest::fixture("tune_mono.ogg")},
              SoundFiles::find("music", "tune_mono.ogg"));
    EXPECT_TRUE(SoundFiles::find("sound", "missing.wav").empty());
    // A group with no folders finds nothing, even though a file of that name exists in the folders
    // of another group.
    EXPECT_TRUE(SoundFiles::find("sounddata", "beep_mono.wav").empty());
}
} // namespace
