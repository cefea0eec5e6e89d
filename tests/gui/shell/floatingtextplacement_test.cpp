/*
 * Checks FloatingTextPlacement with tables of cases. place turns a projected screen point and the
 * time left into a position, an alpha and visibility; separate lifts overlapping boxes apart.
 */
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
        // With timeLeft 600 of 1000, 0.4 of the life has passed, so y is 0.5 - 0.1 * 0.4 = 0.46.
        // Alpha holds at 0.9 until 400 ms remain and then falls linearly: at 300 it is 0.9 * 300 /
        // 400 = 0.675.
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
    // Screen coordinates 0 and 1 still count as on the screen. A text starting at y 0.05 rises by
    // 0.1 to -0.05 by its end, which takes it off the top.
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
    // A total time of zero must not yield NaN; the text stays at its projected height.
    const auto p = FloatingTextPlacement::place(0.5f, 0.5f, 0.0f, 0.0f, 0.1f);
    EXPECT_FALSE(std::isnan(p.y));
    EXPECT_FALSE(std::isnan(p.alpha));
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);
}

TEST(FloatingTextPlacement, TextsMadeTogetherStackAboveTheNewestInsteadOfCoveringIt)
{
    using Box = FloatingTextPlacement::Box;
    struct Case
    {
        const char* what;
        std::vector<Box> boxes;
        std::vector<float> tops;
    };
    // Boxes are left, top, width, height. In the last case, 90..110 overlaps 100..120 and is
    // lifted to 80. The third box then spans 70..90, overlapping 80..100, so it is lifted to 60.
    const Case cases[] = {
        {"three misses at one place", {{100, 200, 40, 20}, {100, 200, 40, 20}, {102, 195, 40, 20}}, {200, 180, 160}},
        {"side by side stay", {{100, 200, 40, 20}, {150, 200, 40, 20}}, {200, 200}},
        {"touching edges stay", {{100, 200, 40, 20}, {100, 180, 40, 20}}, {200, 180}},
        {"an older text already above stays", {{100, 200, 40, 20}, {100, 150, 40, 20}}, {200, 150}},
        {"a lifted text clears a third one above", {{0, 100, 50, 20}, {0, 90, 50, 20}, {0, 70, 50, 20}}, {100, 80, 60}},
    };
    for (const Case& c : cases)
    {
        std::vector<Box> boxes = c.boxes;
        FloatingTextPlacement::separate(boxes);
        ASSERT_EQ(c.tops.size(), boxes.size()) << c.what;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            EXPECT_FLOAT_EQ(c.tops[i], boxes[i].top) << c.what << " box " << i;
            // Only tops move; left edges are never changed.
            EXPECT_FLOAT_EQ(c.boxes[i].left, boxes[i].left) << c.what << " box " << i;
        }
    }
}

TEST(FloatingTextPlacement, ALiftedTextDoesNotMeetTheOneBelowAgainThroughRounding)
{
    // Lifting onto the edge rounds: top - height + height can come out above top.
    for (int step = 0; step < 2000; ++step)
    {
        const float top = 100.0f + step * 0.37f;
        const float height = 17.3f + (step % 7) * 1.13f;
        std::vector<FloatingTextPlacement::Box> boxes = {{400, top, 60, height}, {400, top, 60, height}};
        FloatingTextPlacement::separate(boxes);
        // Each lifted box must land at top - height within 1e-3, across 2000 fractional tops and
        // heights.
        ASSERT_NEAR(top - height, boxes[1].top, 1e-3f) << top << " " << height;
    }
}
} // namespace
