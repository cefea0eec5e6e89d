/*
 * Checks renderconfig::rewrite, which rewrites a renderer config file with a chosen render system,
 * a full-screen setting and a video mode, and reports WRITTEN, MISSING or FAILED. Each test gets
 * its own temporary folder. The rewrite goes through a file named after the config with ".tmp"
 * added; that file must be gone after a success, and a folder at its path forces a failure.
 */
#include "renderconfig.h"

#include "logcapture.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Holds both comment styles, blank lines, sections in the opposite order to the rewritten file,
// and a video mode with a double space.
const char* const OLD_CONFIG = "# written by hand\n"
                               "Render System=Direct3D9 Rendering Subsystem\n"
                               "\n"
                               "[OpenGL Rendering Subsystem]\n"
                               "FSAA=0\n"
                               "Full Screen=Yes\n"
                               "RTT Preferred Mode=FBO\n"
                               "Video Mode=1024 x  768\n"
                               "\n"
                               "[Direct3D9 Rendering Subsystem]\n"
                               "@ a second comment\n"
                               "Allow NVPerfHUD=No\n"
                               "Full Screen=Yes\n"
                               "Video Mode=1024 x 768 @ 32-bit colour\n";

/// A folder of its own with "ogre.cfg" in it.
class RenderConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.made()); }

    static std::string read(const std::string& path)
    {
        // Read in binary so that line ends are compared byte for byte.
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempFolder m_folder;
    // Declared after m_folder, so the folder exists when the path is built.
    const std::string m_path = m_folder / "ogre.cfg";
};
} // namespace

TEST_F(RenderConfigTest, SectionsComeBackInOrderWithTheChoicesAndWithoutComments)
{
    ASSERT_TRUE(m_folder.write("ogre.cfg", OLD_CONFIG));
    // The old file stays as it was under a second name: the new one replaces it, it is not rewritten.
    std::filesystem::create_hard_link(m_path, m_folder / "old.cfg");
    EXPECT_EQ(renderconfig::rewrite(m_path, "OpenGL Rendering Subsystem", false, "800 x 600"),
              renderconfig::Result::WRITTEN);
    // Render System comes first, sections follow in order of their names and each ends with a
    // blank line; Full Screen is set in both sections, Video Mode only in the chosen one.
    EXPECT_EQ(read(m_path), "Render System=OpenGL Rendering Subsystem\n"
                            "\n"
                            "[Direct3D9 Rendering Subsystem]\n"
                            "Allow NVPerfHUD=No\n"
                            "Full Screen=No\n"
                            "Video Mode=1024 x 768 @ 32-bit colour\n"
                            "\n"
                            "[OpenGL Rendering Subsystem]\n"
                            "FSAA=0\n"
                            "Full Screen=No\n"
                            "RTT Preferred Mode=FBO\n"
                            "Video Mode=800 x 600\n"
                            "\n");
    EXPECT_EQ(read(m_folder / "old.cfg"), OLD_CONFIG);
    EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));

    // Full screen in every section; a section without an entry gets none.
    ASSERT_TRUE(m_folder.write("ogre.cfg", "[A]\nFull Screen=No\nFull Screen=No\n[B]\nVSync=No\n"));
    EXPECT_EQ(renderconfig::rewrite(m_path, "B", true, "640 x 480"), renderconfig::Result::WRITTEN);
    // Only the first Full Screen of a section changes, B gains no Video Mode, and no Render System
    // line is added where the file had none.
    EXPECT_EQ(read(m_path), "\n[A]\nFull Screen=Yes\nFull Screen=No\n\n[B]\nVSync=No\n\n");
}

TEST_F(RenderConfigTest, AMissingFileIsNotCreated)
{
    EXPECT_EQ(renderconfig::rewrite(m_path, "OpenGL Rendering Subsystem", true, "800 x 600"),
              renderconfig::Result::MISSING);
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(RenderConfigTest, AFailedWriteLogsAnErrorAndKeepsTheOldFile)
{
    ASSERT_TRUE(m_folder.write("ogre.cfg", OLD_CONFIG));
    // The temporary file cannot be made where a folder of its name stands.
    std::filesystem::create_directory(m_path + ".tmp");
    LogCapture log;
    EXPECT_EQ(renderconfig::rewrite(m_path, "OpenGL Rendering Subsystem", false, "800 x 600"),
              renderconfig::Result::FAILED);
    const std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[E] Cannot write config"), lines.end()) << log.text();
    EXPECT_EQ(read(m_path), OLD_CONFIG);
    // The blocking folder is left in place.
    EXPECT_TRUE(std::filesystem::is_directory(m_path + ".tmp"));
}
