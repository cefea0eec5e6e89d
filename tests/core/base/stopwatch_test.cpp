/*
 * Confirms that StopWatch counts milliseconds since its construction or its last reset, with
 * PlatformHelper::sleep letting time pass.
 */
#include "platformhelper.h"
#include "stopwatch.h"

#include <gtest/gtest.h>

TEST(StopWatchTest, MeasuresMillisecondsSinceReset)
{
    StopWatch watch;
    PlatformHelper::sleep(30);
    const float first = watch.getTime();
    EXPECT_GE(first, 30.0f);
    watch.reset();
    EXPECT_LT(watch.getTime(), first);
    PlatformHelper::sleep(5);
    EXPECT_GE(watch.getTime(), 5.0f);
}
