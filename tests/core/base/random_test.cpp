/*
 * Pins the Random generator: a fixed first sequence for seed 1, repeatability for any seed, the
 * full range 0 to Random::MAX over a million draws, and the bounds of the scaled draws randi and
 * randomFloat. Each test seeds first, because the generator's state is shared by all callers.
 */
#include "random.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RandomTest, SequenceIsPinned)
{
    // Savegames, region seeds and replays depend on this exact sequence.
    Random::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(value, Random::rand());
}

TEST(RandomTest, SameSeedGivesTheSameSequence)
{
    Random::srand(987654321u);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i)
        first.push_back(Random::rand());
    Random::srand(987654321u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(first[i], Random::rand()) << "draw " << i;
}

TEST(RandomTest, MillionDrawsStayInRange)
{
    Random::srand(42);
    // The extremes start at the opposite ends, so the final checks pass only if the loop actually
    // drew both 0 and Random::MAX.
    int lowest = Random::MAX;
    int highest = 0;
    for (int i = 0; i < 1000000; ++i)
    {
        int r = Random::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, Random::MAX);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_EQ(0, lowest);
    EXPECT_EQ(Random::MAX, highest);
}

TEST(RandomTest, ScaledDraws)
{
    Random::srand(7);
    for (int i = 0; i < 100000; ++i)
    {
        // randi(n) gives 0 to n-1, so randi(1) can only give 0.
        ASSERT_EQ(0, Random::randi(1));
        int r = Random::randi(10);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 9);
        float f = Random::randomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}
