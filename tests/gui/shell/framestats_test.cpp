/*
 * Tests FrameStats through its static helpers and through a running instance. capSleep works out
 * the sleep needed to reach a minimum frame time. The instance writes a report to the log every
 * INTERVAL frames. minFrameFromEnvironment reads VELMORA_FRAME_MS. LogCapture gathers the logged
 * lines so the tests can compare their text. Each frame the tests call intervalEnds first, then
 * tell addFrame whether to report, then add step times with addStep.
 */
#include "framestats.h"
#include "logcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(FrameStats, TheCapSleepsTheMissingWholeMilliseconds)
{
    // With the default minimum of 20 ms, a 12.7 ms frame misses 7.3 ms and sleeps the whole 7. A
    // 19.9 ms frame misses 0.1 ms and sleeps 0. Frames of 20 ms or longer miss nothing.
    const std::pair<float, int> cases[] = {{12.7f, 7}, {0, 20}, {19.9f, 0}, {20, 0}, {35, 0}};
    for (const auto& [frame, sleep] : cases)
        EXPECT_EQ(FrameStats::capSleep(frame), sleep) << frame;
}

TEST(FrameStats, EveryHundredthFrameReportsEightLinesOfAveragesOverExactlyThoseFrames)
{
    LogCapture log;
    FrameStats stats;
    for (int frame = 1; frame <= 2 * FrameStats::INTERVAL; ++frame)
    {
        bool report = stats.intervalEnds();
        // The report's first line shows an INTERVAL of 100, so only frames 100 and 200 report.
        EXPECT_EQ(report, frame % FrameStats::INTERVAL == 0) << frame;
        // The first interval's frames take 10 ms, the second's 40 ms.
        float ms = frame <= FrameStats::INTERVAL ? 10.0f : 40.0f;
        // addFrame returns whether it wrote a report, which here is exactly what it was asked to
        // do.
        EXPECT_EQ(stats.addFrame(ms, report), report) << frame;
        stats.addStep(FrameStats::RENDER, ms / 2);
    }
    // The last line of a report ends in a line break of its own.
    std::vector<std::string> lines;
    for (const std::string& line : log.lines())
    {
        if (!line.empty())
            lines.push_back(line);
    }
    // Two reports of eight lines each, once the empty lines left by the closing line breaks are
    // dropped.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "[D] average stats over 100 frames");
    // An average of 10 ms per frame gives 1000 / 10 = 100 fps.
    EXPECT_EQ(lines[1], "[D] frame time: 10.000000 (100.000000 fps)");
    EXPECT_EQ(lines[2], "[D] app update time: 0.000000");
    // A frame's steps come after its count: a report's step sums run from the
    // last reporting frame to the one before this, here 99 frames of 5 ms, then 5 + 99 x 20 ms.
    EXPECT_EQ(lines[7], "[D] ogre  time: 4.950000 ");
    // The second report covers only the 40 ms frames: 1000 / 40 = 25 fps.
    EXPECT_EQ(lines[9], "[D] frame time: 40.000000 (25.000000 fps)");
    // The sum of 5 + 1980 = 1985 ms over 100 frames averages 19.85.
    EXPECT_EQ(lines[15], "[D] ogre  time: 19.850000 ");
}

TEST(FrameStats, WithoutReportsNothingIsLoggedAndTheSumsStillStartAgain)
{
    LogCapture log;
    FrameStats stats;
    for (int frame = 0; frame < FrameStats::INTERVAL; ++frame)
        stats.addFrame(50, false);
    // Only the last of these 200 frames reports. If the 50 ms frames were still in the sums, the
    // average would read 30 rather than 10.
    for (int frame = 0; frame < FrameStats::INTERVAL; ++frame)
        stats.addFrame(10, frame == FrameStats::INTERVAL - 1);
    EXPECT_EQ(log.count("average stats"), 1u);
    EXPECT_TRUE(log.contains("frame time: 10.000000"));
}

TEST(FrameStats, ATestProgramMayAskForLongerFramesButNotForShorterOnes)
{
    // The variable's value is kept so that the test can leave the environment as it found it.
    const char* before = std::getenv("VELMORA_FRAME_MS");
    const std::string kept = before != nullptr ? before : "";
    struct Case
    {
        const char* value;
        float minFrame;
        bool warned;
    };
    // Whole values from 20 to 100 are accepted. Anything else falls back to 20 and logs the
    // warning, including values out of that range, a letter in the number, an empty string and a
    // negative number.
    const Case cases[] = {{nullptr, 20, false}, {"40", 40, false}, {"100", 100, false},
                          {"20", 20, false},    {"19", 20, true},  {"101", 20, true},
                          {"4O", 20, true},     {"", 20, true},    {"-50", 20, true}};
    for (const Case& c : cases)
    {
        if (c.value != nullptr)
            setenv("VELMORA_FRAME_MS", c.value, 1);
        else
            unsetenv("VELMORA_FRAME_MS");
        LogCapture log;
        EXPECT_EQ(FrameStats::minFrameFromEnvironment(), c.minFrame) << (c.value ? c.value : "unset");
        EXPECT_EQ(log.contains("VELMORA_FRAME_MS must be"), c.warned) << (c.value ? c.value : "unset");
    }
    // The two-argument form takes the minimum from the caller: 50 - 12.7 = 37.3, so it sleeps 37.
    EXPECT_EQ(FrameStats::capSleep(12.7f, 50), 37);
    if (before != nullptr)
        setenv("VELMORA_FRAME_MS", kept.c_str(), 1);
    else
        unsetenv("VELMORA_FRAME_MS");
}
