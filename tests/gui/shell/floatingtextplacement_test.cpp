#include "floatingtextplacement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(FloatingTextPlacement, TheTextRisesOverItsLifeAndFadesOverTheLastFortyPercent)
{
    struct Case
    {
        float timeLeft;
        float y;
        float alpha;
    };
    // Total time 1000 ms, rise 0.1, projected at (0.5, 0.5).
    const Case cases[] = {
        {1000.0f, 0.5f, 0.9f},   {600.0f, 0.46f, 0.9f},  {400.0f, 0.44f, 0.9f},
        {300.0f, 0.43f, 0.675f}, {200.0f, 0.42f, 0.45f}, {0.0f, 0.4f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const auto p = FloatingTextPlacement::place(0.5f, 0.5f, c.timeLeft, 1000.0f, 0.1f);
        EXPECT_TRUE(p.visible) << c.timeLeft;
        EXPECT_NEAR(p.x, 0.5f, 1e-5f) << c.timeLeft;
        EXPECT_NEAR(p.y, c.y, 1e-5f) << c.timeLeft;
        EXPECT_NEAR(p.alpha, c.alpha, 1e-5f) << c.timeLeft;
    }
}

TEST(FloatingTextPlacement, ATextOffTheScreenIsNotShown)
{
    struct Case
    {
        float sx;
        float sy;
        float timeLeft;
        bool visible;
    };
    const Case cases[] = {
        {-0.01f, 0.5f, 1000.0f, false},
        {1.01f, 0.5f, 1000.0f, false},
        {0.5f, 1.01f, 1000.0f, false},
        // Risen above the top edge.
        {0.5f, 0.05f, 1000.0f, true},
        {0.5f, 0.05f, 0.0f, false},
        {0.0f, 0.0f, 1000.0f, true},
        {1.0f, 1.0f, 1000.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatingTextPlacement::place(c.sx, c.sy, c.timeLeft, 1000.0f, 0.1f).visible, c.visible)
            << c.sx << " " << c.sy << " " << c.timeLeft;
}

TEST(FloatingTextPlacement, ATextWithoutALifeGivesNumbers)
{
    const auto p = FloatingTextPlacement::place(0.5f, 0.5f, 0.0f, 0.0f, 0.1f);
    EXPECT_FALSE(std::isnan(p.y));
    EXPECT_FALSE(std::isnan(p.alpha));
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);
}
} // namespace
