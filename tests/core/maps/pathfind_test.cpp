#include "pathfind.h"

#include "logcapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/// A field of 11 x 11 cells of 1 unit around (5.5, 5.5) with the goal in cell (5, 5).
class PathFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_info.create(11);
        m_info.m_center = Vector(5.5f, 5.5f);
        m_info.m_goal = Vector(5.5f, 5.5f);
        m_info.m_baseSize = 1.0f;
        m_info.m_quality = 1;
        m_info.m_block->fill(0);
        m_info.m_pot->fill(-7.0f);
    }

    void compute() { ASSERT_TRUE(SearchField::computeField(&m_info, m_field)); }
    float pot(int x, int y) { return (*m_info.m_pot)(x, y); }
    Vector direction(float x, float y)
    {
        Vector dir;
        SearchField::getGradient(&m_info, Vector(x, y), dir);
        return dir;
    }

    std::unique_ptr<SearchField> m_field;
    PathfindInfo m_info;
};
} // namespace

TEST_F(PathFieldTest, FreeGroundComesCloseToStraightDistances)
{
    compute();
    struct Case
    {
        int dx;
        int dy;
        float pot;
    };
    const Case cases[] = {{0, 0, 0.0f},   {0, 1, 1.0f},   {-1, 0, 1.0f}, {1, 1, 1.5f},
                          {-1, -1, 1.5f}, {2, 1, 2.333f}, {2, 2, 2.833f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.pot, pot(5 + c.dx, 5 + c.dy), 1e-3) << c.dx << " " << c.dy;
}

TEST_F(PathFieldTest, CostlyAndImpassableCellsAreWalkedAround)
{
    (*m_info.m_block)(6, 5) = 9;
    compute();
    EXPECT_NEAR(198.53f, pot(6, 5), 0.01f);
    EXPECT_NEAR(3.5f, pot(7, 5), 1e-3);

    (*m_info.m_block)(6, 5) = PathfindInfo::BLOCK_IMPASSABLE;
    m_info.m_pot->fill(-7.0f);
    compute();
    EXPECT_EQ(-7.0f, pot(6, 5));
    EXPECT_NEAR(3.5f, pot(7, 5), 1e-3);
}

TEST_F(PathFieldTest, GradientDirections)
{
    compute();
    // Outside the square straight at the goal.
    EXPECT_EQ(Vector(-14.5f, 0.0f), direction(20.0f, 5.5f));
    // Along an axis towards the goal; on the goal no way leads down.
    EXPECT_EQ(Vector(-1.0f, 0.0f), direction(7.5f, 5.5f));
    EXPECT_EQ(Vector(0.0f, 0.0f), direction(5.5f, 5.5f));
    // Diagonally from a quadrant whose corner lies lower still.
    Vector diagonal = direction(8.5f, 8.5f);
    EXPECT_LT(diagonal.m_x, 0.0f);
    EXPECT_FLOAT_EQ(diagonal.m_x, diagonal.m_y);
    // The far edges count as outside, the near ones as inside.
    EXPECT_EQ(Vector(-5.5f, 0.0f), direction(11.0f, 5.5f));
    EXPECT_EQ(Vector(0.0f, -5.5f), direction(5.5f, 11.0f));
    EXPECT_EQ(Vector(0.0f, 1.0f), direction(5.5f, 0.0f));
}

TEST_F(PathFieldTest, StandingOnAnImpassableCellLeadsToTheLowestNeighbourButNotTheGoal)
{
    (*m_info.m_block)(6, 5) = PathfindInfo::BLOCK_IMPASSABLE;
    compute();
    LogCapture log;
    EXPECT_EQ(Vector(0.0f, 1.0f), direction(6.5f, 5.5f));
    EXPECT_TRUE(log.contains("blockiertes Feld betreten"));
}

TEST_F(PathFieldTest, GoalOutsideTheFieldComputesNothing)
{
    m_info.m_goal = Vector(30.0f, 5.5f);
    LogCapture log;
    EXPECT_FALSE(SearchField::computeField(&m_info, m_field));
    EXPECT_EQ(-7.0f, pot(5, 5));
}
