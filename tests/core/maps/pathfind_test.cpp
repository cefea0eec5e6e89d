#include "pathfind.h"

#include "logcapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

/// The wave as plainly as it can be written: of all reached cells the cheapest finishes next,
/// found by looking at every cell; each neighbour it reaches is entered or, reached a second
/// time, lowered. Cells the wave does not reach keep the value given.
Matrix2d<float> plainWave(const Matrix2d<char>& block, int goalX, int goalY, float unreached)
{
    const float costs[10] = {1.0f, 1.2f, 1.5f, 2.0f, 3.0f, 5.0f, 10.0f, 20.0f, 40.0f, 200.0f};
    const int dim = block.getXDim();
    Matrix2d<float> pot(dim, dim);
    pot.fill(unreached);
    // 0 not reached, 1 reached, 2 done.
    std::vector<int> state(static_cast<size_t>(dim) * dim, 0);
    auto at = [dim](int x, int y) { return static_cast<size_t>(x) * dim + y; };
    state[at(goalX, goalY)] = 1;
    pot(goalX, goalY) = 0.0f;
    const int dx[4] = {0, 1, 0, -1};
    const int dy[4] = {1, 0, -1, 0};
    while (true)
    {
        int bx = -1;
        int by = -1;
        for (int x = 0; x < dim; ++x)
            for (int y = 0; y < dim; ++y)
                if (state[at(x, y)] == 1 && (bx < 0 || pot(x, y) < pot(bx, by)))
                {
                    bx = x;
                    by = y;
                }
        if (bx < 0)
            return pot;
        const float d = pot(bx, by);
        for (int i = 0; i < 4; ++i)
        {
            const int x = bx + dx[i];
            const int y = by + dy[i];
            if (!block.contains(x, y) || block(x, y) == PathfindInfo::BLOCK_IMPASSABLE || state[at(x, y)] == 2)
                continue;
            const float m = costs[static_cast<int>(block(x, y))];
            if (state[at(x, y)] == 0)
            {
                state[at(x, y)] = 1;
                pot(x, y) = d + m;
            }
            else if (pot(x, y) <= d + m)
            {
                const float a = m / (pot(x, y) - d);
                pot(x, y) = pot(x, y) - 1.0f / (a * (a + 1.0f));
            }
            else
            {
                pot(x, y) = d + m;
            }
        }
        state[at(bx, by)] = 2;
    }
}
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

TEST_F(PathFieldTest, TheNearestReachablePointStaysOutOfObstaclesAndWhatTheyEnclose)
{
    // A wall of obstacle cells down column 6 that ends before the last two rows, a ring round the
    // free cell (2, 8) and a creature standing on cell (8, 8).
    Matrix2d<char>& block = *m_info.m_block;
    for (int y = 0; y <= 8; ++y)
        block(6, y) = PathfindInfo::BLOCK_OBSTACLE;
    for (int x = 1; x <= 3; ++x)
        for (int y = 7; y <= 9; ++y)
            block(x, y) = x == 2 && y == 8 ? 0 : PathfindInfo::BLOCK_OBSTACLE;
    block(8, 8) = 6;
    const struct
    {
        const char* what;
        Vector walker;
        Vector point;
        Vector reached;
    } cases[] = {
        {"free ground", Vector(4.5f, 4.5f), Vector(1.2f, 3.7f), Vector(1.2f, 3.7f)},
        {"round the end of the wall", Vector(4.5f, 4.5f), Vector(8.3f, 2.5f), Vector(8.3f, 2.5f)},
        {"where a creature stands", Vector(4.5f, 4.5f), Vector(8.5f, 8.5f), Vector(8.5f, 8.5f)},
        // Of the cells as near beyond the wall and before it, the one the walker reaches first.
        {"on the wall", Vector(4.5f, 4.5f), Vector(6.5f, 4.5f), Vector(5.5f, 4.5f)},
        {"inside the ring", Vector(4.5f, 4.5f), Vector(2.8f, 8.5f), Vector(4.5f, 8.5f)},
        {"from inside the ring", Vector(2.5f, 8.5f), Vector(8.5f, 2.5f), Vector(8.5f, 2.5f)},
        {"beyond the grid", Vector(4.5f, 4.5f), Vector(20.0f, 4.5f), Vector(20.0f, 4.5f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reached, m_info.nearestReachable(c.walker, c.point)) << c.what;
}

TEST_F(PathFieldTest, GoalOutsideTheFieldComputesNothing)
{
    m_info.m_goal = Vector(30.0f, 5.5f);
    LogCapture log;
    EXPECT_FALSE(SearchField::computeField(&m_info, m_field));
    EXPECT_EQ(-7.0f, pot(5, 5));
}

namespace
{
/// A grid of dim cells of 1 unit with scattered costs and a wall that closes off pockets, the goal
/// cell kept open; unreached cells hold -3.
void randomGrid(PathfindInfo& info, int dim, int round, unsigned& random, int goalX, int goalY)
{
    info.create(dim);
    info.m_baseSize = 1.0f;
    info.m_quality = 1;
    info.m_center = Vector(dim * 0.5f, dim * 0.5f);
    for (int x = 0; x < dim; ++x)
    {
        for (int y = 0; y < dim; ++y)
        {
            random = random * 1103515245u + 12345u;
            const unsigned roll = (random >> 16) % 100;
            char block = 0;
            if (static_cast<int>(roll) < 10 + 3 * round || (x == dim / 3 && y > 2))
                block = PathfindInfo::BLOCK_IMPASSABLE;
            else if (roll < 40)
                block = static_cast<char>(roll % 10);
            (*info.m_block)(x, y) = block;
        }
    }
    (*info.m_block)(goalX, goalY) = 0;
    info.m_goal = Vector(goalX + 0.5f, goalY + 0.5f);
    info.m_pot->fill(-3.0f);
}

Vector gradient(const PathfindInfo& info, const Vector& at)
{
    Vector dir;
    SearchField::getGradient(&info, at, dir);
    return dir;
}
} // namespace

TEST(PathFieldWaveTest, EveryCellIsWhatThePlainWaveGives)
{
    // Walls that close off pockets, the goal inside and at the border; one work field serves
    // every grid in turn, as the World's do.
    std::unique_ptr<SearchField> field;
    unsigned random = 11;
    for (int round = 0; round < 6; ++round)
    {
        const int dim = round % 2 == 0 ? 33 : 25;
        const int goalX = round == 5 ? 0 : dim / 2 + round;
        const int goalY = round == 5 ? dim - 1 : dim / 2;
        PathfindInfo info;
        randomGrid(info, dim, round, random, goalX, goalY);
        ASSERT_TRUE(SearchField::computeField(&info, field));
        const Matrix2d<float> expected = plainWave(*info.m_block, goalX, goalY, -3.0f);
        for (int x = 0; x < dim; ++x)
            for (int y = 0; y < dim; ++y)
                ASSERT_EQ(expected(x, y), (*info.m_pot)(x, y)) << "round " << round << " cell " << x << " " << y;
    }
}

TEST(PathFieldWaveTest, AWaveThatRunsAsFarAsItIsReadGivesTheWholeFieldsDirections)
{
    // Two waves in work fields of their own, read in turn at scattered points; a third wave takes the
    // field of the one that started first, which then runs to its end.
    unsigned random = 5;
    for (int round = 0; round < 4; ++round)
    {
        const int dim = 31;
        unsigned grid = random;
        PathfindInfo whole[3];
        PathfindInfo partial[3];
        const int goals[3][2] = {{15, 15}, {3 + round, 20}, {dim - 1, 0}};
        for (int i = 0; i < 3; ++i)
        {
            unsigned same = grid;
            randomGrid(whole[i], dim, round, same, goals[i][0], goals[i][1]);
            same = grid;
            randomGrid(partial[i], dim, round, same, goals[i][0], goals[i][1]);
        }
        random = grid * 7 + 1;
        std::unique_ptr<SearchField> field;
        SearchFields fields(2);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(SearchField::computeField(&whole[i], field));
            ASSERT_TRUE(fields.start(&partial[i]));
            ASSERT_NE(nullptr, partial[i].m_wave);
        }
        unsigned order = 3;
        for (int read = 0; read < 400; ++read)
        {
            order = order * 1103515245u + 12345u;
            const Vector at((order >> 8) % (dim * 4) * 0.25f + 0.1f, (order >> 20) % (dim * 4) * 0.25f + 0.1f);
            for (int i = 0; i < 2; ++i)
                ASSERT_EQ(gradient(whole[i], at), gradient(partial[i], at))
                    << "round " << round << " wave " << i << " at " << at.m_x << " " << at.m_y;
        }
        ASSERT_TRUE(SearchField::computeField(&whole[2], field));
        ASSERT_TRUE(fields.start(&partial[2]));
        EXPECT_EQ(nullptr, partial[0].m_wave);
        for (int x = 0; x < dim; ++x)
            for (int y = 0; y < dim; ++y)
                ASSERT_EQ((*whole[0].m_pot)(x, y), (*partial[0].m_pot)(x, y)) << x << " " << y;
        for (int x = 0; x < dim; ++x)
            for (int y = 0; y < dim; ++y)
                ASSERT_EQ(gradient(whole[2], Vector(x + 0.5f, y + 0.5f)),
                          gradient(partial[2], Vector(x + 0.5f, y + 0.5f)));
    }
}

TEST(PathFieldWaveTest, ARecordAndTheWorkFieldsOfItsWaveMayGoInEitherOrder)
{
    unsigned random = 9;
    auto fields = std::make_unique<SearchFields>(1);
    {
        PathfindInfo gone;
        randomGrid(gone, 21, 0, random, 10, 10);
        ASSERT_TRUE(fields->start(&gone));
    }
    PathfindInfo kept;
    randomGrid(kept, 21, 0, random, 10, 10);
    ASSERT_TRUE(fields->start(&kept));
    gradient(kept, Vector(11.5f, 10.5f));
    fields.reset();
    EXPECT_EQ(nullptr, kept.m_wave);
    // What the wave finished before its field went stays readable.
    EXPECT_EQ(0.0f, (*kept.m_pot)(10, 10));
    gradient(kept, Vector(3.5f, 3.5f));
}
