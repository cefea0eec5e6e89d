/*
 * Tests ItemLabelLayout, which places item labels in rows of a screen label area. Each item's
 * ground position is mapped through a GroundFrame of five ground points into label coordinates.
 * Its label is centred over it, then moved along the row or to another row when it overlaps, and
 * left out when the item is off screen or no row has room. The helpers build a view straight down,
 * in which label coordinates are simple linear functions of ground coordinates, so the expected
 * places can be worked out by hand.
 */
#include "itemlabellayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Tolerance for comparing label coordinates.
const float EPS = 1e-4f;

/// A view straight down on the ground: screen x 0..1 covers ground x 0..10 and the
/// label area's y 0..0.9 covers ground y from 7.2 down to 0, shifted by offset along y.
ItemLabelLayout::GroundFrame topDownFrame(float offset = 0.0f)
{
    // The lambda maps its own screen fractions to ground points. These fractions are not the label
    // coordinates that at() uses.
    auto ground = [offset](float sx, float sy) { return Vector(10.0f * sx, 9.0f * (0.9f - sy) + offset); };
    // With offset 0 the points are (5, 7.2), (5, 0), (0, 0), (10, 3.6) and (0, 3.6). The first is
    // the frame's top.
    return {ground(0.5f, 0.1f), ground(0.5f, 0.9f), ground(0.0f, 0.9f), ground(1.0f, 0.5f), ground(0.0f, 0.5f)};
}

/// The ground point at label coordinates (x, y) of topDownFrame(0).
Vector at(float x, float y)
{
    // Label y 0 is ground y 7.2 and label y 0.9 is ground y 0, which is 8 ground units per label
    // unit. For example, at(0.5, 0.46) is (5, 3.52).
    return Vector(10.0f * x, 8.0f * (0.9f - y));
}

ItemLabelLayout::Item item(int id, float x, float y, float width)
{
    return {id, at(x, y), width};
}

/// The row fully taken by one label.
ItemLabelLayout::Item fullRow(int id, int row)
{
    // Centred on the row's middle, with a width that makes text plus spacing fill the whole width
    // of 1.
    return item(id, 0.5f, (static_cast<float>(row) + 0.5f) * ItemLabelLayout::ROW_HEIGHT,
                1.0f - ItemLabelLayout::LABEL_SPACING);
}

TEST(ItemLabelLayout, ALabelStandsCentredOverItsItemOnItsOwnRow)
{
    ItemLabelLayout layout;
    const auto labels = layout.layout(topDownFrame(), {item(7, 0.5f, 0.46f, 0.1f)});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].id, 7);
    // A label takes its text width plus LABEL_SPACING, here 0.1 + 0.008 = 0.108, centred on x 0.5.
    // That puts its left edge at 0.5 - 0.054.
    EXPECT_NEAR(labels[0].left, 0.5f - 0.054f, EPS);
    // The item at y 0.46 lies in row 15 of the 0.03-high rows (0.46 / 0.03 = 15.3), so its top is
    // 0.45.
    EXPECT_NEAR(labels[0].top, 15 * 0.03f, EPS);
    EXPECT_NEAR(labels[0].textWidth, 0.1f, EPS);
}

TEST(ItemLabelLayout, AnOverlappingLabelMovesToTheCheapestNeighbouringPlace)
{
    struct Case
    {
        const char* what;
        float secondX;
        float expectedLeft;
        float expectedTop;
    };
    // The first label takes [0.446, 0.554] of row 15 (top 0.45).
    const Case cases[] = {
        {"overlap by 0.008 on the right: pushed right on the row", 0.6f, 0.554f, 0.45f},
        {"overlap by 0.008 on the left: pushed left on the row", 0.4f, 0.338f, 0.45f},
        {"nearly on top: the row above (ties keep the earlier row)", 0.52f, 0.466f, 0.42f},
    };
    for (const Case& c : cases)
    {
        ItemLabelLayout layout;
        const auto labels =
            layout.layout(topDownFrame(), {item(1, 0.5f, 0.46f, 0.1f), item(2, c.secondX, 0.46f, 0.1f)});
        ASSERT_EQ(labels.size(), 2u) << c.what;
        EXPECT_NEAR(labels[0].left, 0.446f, EPS) << c.what;
        EXPECT_NEAR(labels[1].left, c.expectedLeft, EPS) << c.what;
        EXPECT_NEAR(labels[1].top, c.expectedTop, EPS) << c.what;
    }
}

TEST(ItemLabelLayout, ManyItemsGetLabelsThatNeverOverlapAndStayInTheArea)
{
    std::vector<ItemLabelLayout::Item> items;
    // A fixed linear congruential sequence makes the scattered items the same on every run. next()
    // takes 16 bits of the seed and scales them to 0..1.
    unsigned int seed = 12345;
    auto next = [&seed]()
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 150; ++i)
        items.push_back(item(i, 0.3f + 0.4f * next(), 0.3f + 0.3f * next(), 0.05f + 0.1f * next()));
    ItemLabelLayout layout;
    const auto labels = layout.layout(topDownFrame(), items);
    // Not all 150 crowded items need to get a place, but more than 100 must.
    EXPECT_GT(labels.size(), 100u);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const auto& a = labels[i];
        EXPECT_GE(a.left, 0.0f);
        // The right edge, spacing included, stays within the screen width of 1.
        EXPECT_LE(a.left + a.textWidth + ItemLabelLayout::LABEL_SPACING, 1.0f + EPS);
        EXPECT_GE(a.top, 0.0f);
        EXPECT_LE(a.top + ItemLabelLayout::ROW_HEIGHT, ItemLabelLayout::AREA_BOTTOM + EPS);
        for (size_t j = 0; j < i; ++j)
        {
            const auto& b = labels[j];
            // Only labels on the same row can overlap, so labels with different tops are skipped.
            if (std::abs(a.top - b.top) > EPS)
                continue;
            const bool apart = a.left + a.textWidth + ItemLabelLayout::LABEL_SPACING <= b.left + EPS ||
                               b.left + b.textWidth + ItemLabelLayout::LABEL_SPACING <= a.left + EPS;
            EXPECT_TRUE(apart) << "labels " << a.id << " and " << b.id;
        }
    }
}

TEST(ItemLabelLayout, ItemsOffTheScreenAreSkipped)
{
    ItemLabelLayout layout;
    // Items just outside x 0..1 or label y 0..0.9 are dropped. Only the one in the middle keeps
    // its label.
    const auto labels = layout.layout(topDownFrame(), {item(1, -0.01f, 0.5f, 0.05f), item(2, 1.01f, 0.5f, 0.05f),
                                                       item(3, 0.5f, -0.01f, 0.05f), item(4, 0.5f, 0.91f, 0.05f),
                                                       item(5, 0.5f, 0.5f, 0.05f)});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].id, 5);
}

TEST(ItemLabelLayout, ALabelAtAScreenEdgeIsPushedOntoTheScreen)
{
    ItemLabelLayout layout;
    const auto labels = layout.layout(topDownFrame(), {item(1, 0.99f, 0.5f, 0.1f), item(2, 0.01f, 0.5f, 0.1f)});
    ASSERT_EQ(labels.size(), 2u);
    // The item at 0.99 would give left 0.936 and end past 1, so the label is shifted until its
    // edge plus spacing ends at 1, giving 1 - 0.108. The item at 0.01 would give a negative left,
    // so its label starts at 0.
    EXPECT_NEAR(labels[0].left, 1.0f - 0.108f, EPS);
    EXPECT_NEAR(labels[1].left, 0.0f, EPS);
}

TEST(ItemLabelLayout, AFullRowSendsTheLabelToTheNearestFreeRowAndFullRowsLeaveItWithout)
{
    std::vector<ItemLabelLayout::Item> items;
    // Rows 1 to ROWS - 1 each get one label that fills the row; 0.88 / 0.03 puts item 100 in row
    // 29, the last.
    for (int row = 1; row < ItemLabelLayout::ROWS; ++row)
        items.push_back(fullRow(row, row));
    // Its own row is the last one: only the far top row is free, 29 rows away.
    items.push_back(item(100, 0.5f, 0.88f, 0.1f));
    ItemLabelLayout layout;
    auto labels = layout.layout(topDownFrame(), items);
    ASSERT_EQ(labels.size(), static_cast<size_t>(ItemLabelLayout::ROWS));
    EXPECT_EQ(labels.back().id, 100);
    // Row 0 has top 0. The label is still centred over its item, at 0.5 - 0.054.
    EXPECT_NEAR(labels.back().top, 0.0f, EPS);
    EXPECT_NEAR(labels.back().left, 0.446f, EPS);

    // With row 0 filled as well, no row is left for item 100, so it alone gets no label.
    items.insert(items.begin(), fullRow(0, 0));
    labels = layout.layout(topDownFrame(), items);
    ASSERT_EQ(labels.size(), static_cast<size_t>(ItemLabelLayout::ROWS));
    for (const auto& label : labels)
        EXPECT_NE(label.id, 100);
}

TEST(ItemLabelLayout, TheRowsAreFixedOnTheGroundSoLabelsFollowTheirItemsWhenTheViewMoves)
{
    ItemLabelLayout layout;
    const Vector position = at(0.5f, 0.46f);
    const auto before = layout.layout(topDownFrame(), {{1, position, 0.1f}});
    // A quarter of a row (0.24 ground units per row): the item moves 0.0075 down the screen.
    const auto after = layout.layout(topDownFrame(0.06f), {{1, position, 0.1f}});
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    // Row tops are fixed on the ground, not on the screen. The label therefore moves the same
    // 0.0075 as its item, instead of staying on a screen row 0.03 high.
    EXPECT_NEAR(after[0].top - before[0].top, 0.0075f, EPS);
}

TEST(ItemLabelLayout, ASmallTurnOfTheViewKeepsTheVerticalAxis)
{
    ItemLabelLayout layout;
    layout.layout(topDownFrame(), {});
    // The vertical axis is the frame's top point minus its second point: 7.2 - 0 in y.
    const Vector axis = layout.getVerticalAxis();
    EXPECT_NEAR(axis.m_y, 7.2f, EPS);

    ItemLabelLayout::GroundFrame turned = topDownFrame();
    // A shift of 0.005 is too small to change the stored axis.
    turned.top.m_x += 0.005f;
    layout.layout(turned, {});
    EXPECT_EQ(layout.getVerticalAxis(), axis);

    turned.top.m_x += 0.5f;
    layout.layout(turned, {});
    // After a total shift of 0.505 the axis is taken from the new frame, and its x becomes that
    // shift.
    EXPECT_NEAR(layout.getVerticalAxis().m_x, 0.505f, EPS);
}

TEST(ItemLabelLayout, ADegenerateViewGivesNoLabels)
{
    ItemLabelLayout layout;
    // All five points are at the origin, so the frame spans no area.
    ItemLabelLayout::GroundFrame flat{};
    EXPECT_TRUE(layout.layout(flat, {item(1, 0.5f, 0.5f, 0.1f)}).empty());
}
} // namespace
