/*
 * Tests a timer that counts milliseconds since either of its two ids last changed and says when a
 * region name may show. update returns true on the first call and whenever the second id changes.
 */
#include "regionnametimer.h"

#include <gtest/gtest.h>

namespace
{
TEST(RegionNameTimer, TheNameShowsFromHalfASecondToThreeSecondsAfterEnteringARegion)
{
    RegionNameTimer timer;
    EXPECT_TRUE(timer.update(5, 0, 20.0f));
    EXPECT_FALSE(timer.isShown(false));
    struct Step
    {
        float ms;
        bool shown;
    };
    // The first update set the count to 0, so these steps bring it to 500, 501, 2999, 3000 and
    // 4000. The name therefore shows only while the count is above 500 and below 3000.
    const Step steps[] = {{500.0f, false}, {1.0f, true}, {2498.0f, true}, {1.0f, false}, {1000.0f, false}};
    for (const Step& step : steps)
    {
        EXPECT_FALSE(timer.update(5, 0, step.ms));
        EXPECT_EQ(timer.isShown(false), step.shown) << timer.getElapsed();
    }
}

TEST(RegionNameTimer, ANewRegionOrAnotherPlayerStartsTheTimeAgainAndOnlyANewRegionChangesTheMusic)
{
    RegionNameTimer timer;
    timer.update(5, 0, 0.0f);
    timer.update(5, 0, 5000.0f);
    EXPECT_TRUE(timer.update(5, 1, 20.0f));
    EXPECT_EQ(timer.getElapsed(), 0.0f);
    timer.update(5, 1, 1000.0f);
    EXPECT_TRUE(timer.isShown(false));
    EXPECT_FALSE(timer.isShown(true)) << "never while the minimap is shown";

    timer.update(5, 1, 5000.0f);
    // Changing only the first id resets the count but does not return true.
    EXPECT_FALSE(timer.update(6, 1, 20.0f));
    EXPECT_EQ(timer.getElapsed(), 0.0f);
    EXPECT_FALSE(timer.update(6, 1, 20.0f));
    EXPECT_EQ(timer.getElapsed(), 20.0f);
}
} // namespace
