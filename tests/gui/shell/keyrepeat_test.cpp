#include "keyrepeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// The times (ms since the press) at which the character comes again while
/// the key is held for holdMs, in frames of frameMs after the frame whose input
/// held the press.
std::vector<int> repeatTimes(KeyRepeat& repeat, float frameMs, int holdMs)
{
    std::vector<int> times;
    EXPECT_EQ(0u, repeat.update(frameMs));
    float now = 0.0f;
    while (now + frameMs <= static_cast<float>(holdMs))
    {
        now += frameMs;
        if (repeat.update(frameMs) != 0)
            times.push_back(static_cast<int>(now + 0.5f));
    }
    return times;
}

TEST(KeyRepeat, AHeldChatCharacterComesAgainAfterTheDelayThenAtEveryInterval)
{
    struct Case
    {
        float frameMs;
        int holdMs;
        std::vector<int> times;
    };
    const Case cases[] = {
        {10.0f, 399, {}},
        {10.0f, 400, {400}},
        {10.0f, 600, {400, 460, 520, 580}},
        // Long frames: at most one character per frame, the interval counts from it.
        {100.0f, 700, {400, 500, 600, 700}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.frameMs) + " ms frames, held " + std::to_string(c.holdMs));
        KeyRepeat repeat;
        repeat.press('a', true);
        EXPECT_EQ(c.times, repeatTimes(repeat, c.frameMs, c.holdMs));
    }
}

TEST(KeyRepeat, OnlyCharactersOfTheShownChatLineRepeatUntilAnyRelease)
{
    KeyRepeat repeat;
    repeat.press('a', false);
    EXPECT_TRUE(repeatTimes(repeat, 10.0f, 1000).empty());
    repeat.press(0, true);
    EXPECT_TRUE(repeatTimes(repeat, 10.0f, 1000).empty());

    // A second key restarts the delay with its character.
    repeat.press(0x20AC, true);
    repeatTimes(repeat, 10.0f, 300);
    repeat.press(KeyRepeat::BACKSPACE, true);
    EXPECT_EQ(0u, repeat.update(10.0f));
    EXPECT_EQ(0u, repeat.update(350.0f));
    EXPECT_EQ(KeyRepeat::BACKSPACE, repeat.update(50.0f));

    repeat.release();
    EXPECT_TRUE(repeatTimes(repeat, 10.0f, 1000).empty());
}

TEST(KeyRepeat, TheFrameWhoseInputHeldThePressCountsNoneOfItsTime)
{
    // A slow frame read the press: its time passed before the key came down.
    KeyRepeat repeat;
    repeat.press('a', true);
    EXPECT_EQ(0u, repeat.update(900.0f));
    EXPECT_EQ(0u, repeat.update(390.0f));
    EXPECT_EQ(uint32_t('a'), repeat.update(10.0f));
}
} // namespace
