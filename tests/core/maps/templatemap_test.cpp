/*
 * Tests TemplateMap against a brute-force reference in which each base cell covers 2 x 2 template
 * cells and a template cell is free when its base cell is inside the map. init must store, for
 * every free cell, the side of the largest free square starting there, and keep size lists that
 * index the cells by that value. findPlace must put shapes only on free cells, never twice on one
 * cell, until every free cell is used, and blocked cells must resist later changes.
 */
#include "templatemap.h"

#include "basemaptestutil.h"
#include "random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using maptest::circle;
using maptest::fromText;
using maptest::rect;

namespace
{
/// Template cells that a base map leaves free: inside base cells, not in the last row or column.
Matrix2d<char> freeCells(const BaseMap& base, int rows, int columns)
{
    Matrix2d<char> free(rows, columns);
    // The loops stop one short of the last row and column, so those cells are never marked free.
    for (int r = 0; r < rows - 1; ++r)
    {
        for (int c = 0; c < columns - 1; ++c)
            free(r, c) = base.contains(r / 2, c / 2) && basemap::isInside(base(r / 2, c / 2));
    }
    return free;
}

/// The side of the largest free square whose lowest row and column is (r, c); -1 for a cell that is not free.
int largestSquare(const Matrix2d<char>& free, int r, int c)
{
    if (!free(r, c))
        return -1;
    int k = 1;
    while (true)
    {
        // Each round grows the square by one and checks only the new row r + k and column c + k.
        // For a 3 x 3 free block at (0, 0) whose other neighbours are blocked, k = 1 and k = 2
        // pass and k = 3 fails at (3, 0), giving 3.
        for (int i = 0; i <= k; ++i)
        {
            if (!free.contains(r + k, c + i) || !free(r + k, c + i) || !free.contains(r + i, c + k) ||
                !free(r + i, c + k))
                return k;
        }
        ++k;
    }
}

/// Every listed cell holds its list's size, and every cell above 0 is listed once.
void expectListsMatchCells(const TemplateMap& map)
{
    std::set<std::pair<int, int>> listed;
    for (const auto& entry : map.getSizeLists())
    {
        for (const auto& cell : entry.second)
        {
            EXPECT_EQ(map.getCell(cell.first, cell.second), entry.first) << cell.first << "," << cell.second;
            EXPECT_TRUE(listed.insert(cell).second) << "listed twice: " << cell.first << "," << cell.second;
        }
    }
    for (int r = 0; r < map.getRows(); ++r)
    {
        for (int c = 0; c < map.getColumns(); ++c)
        {
            if (map.getCell(r, c) > 0)
            {
                EXPECT_EQ(listed.count(std::make_pair(r, c)), 1u) << r << "," << c;
            }
        }
    }
}

const std::vector<std::vector<std::string>> BASE_MAPS = {
    {"...."},
    {"....", "....", "....", "...."},
    {"#######", "#.....#", "#..#..#", "#.....#", "#######"},
    {"  ###   ", " #...## ", "#.+...+#", "#..##..#", "#......#", " ###### "},
};

TEST(TemplateMapTest, InitStoresTheLargestFreeSquareOfEveryCell)
{
    for (const auto& lines : BASE_MAPS)
    {
        BaseMap base = fromText(lines);
        // An odd row count leaves the last row uncovered by the base map.
        for (int extra : {0, 1})
        {
            int rows = 2 * base.getXDim() + extra;
            int columns = 2 * base.getYDim();
            TemplateMap map(rows, columns);
            map.init(base);
            Matrix2d<char> free = freeCells(base, rows, columns);
            for (int r = 0; r < rows; ++r)
            {
                for (int c = 0; c < columns; ++c)
                    EXPECT_EQ(map.getCell(r, c), largestSquare(free, r, c)) << lines[0] << " " << r << "," << c;
            }
            expectListsMatchCells(map);
        }
    }
}

TEST(TemplateMapTest, BlocksStayOnFreeCellsNeverOverlapAndRunOut)
{
    const std::vector<Shape> shapes = {circle(2.0f), rect(6.0f, 2.0f), circle(4.0f), rect(2.0f, 9.0f, 0.3f),
                                       circle(7.5f)};
    for (const auto& lines : BASE_MAPS)
    {
        for (unsigned seed : {1u, 2u, 3u})
        {
            Random::srand(seed);
            BaseMap base = fromText(lines);
            int rows = 2 * base.getXDim();
            int columns = 2 * base.getYDim();
            TemplateMap map(rows, columns);
            map.init(base);
            Matrix2d<char> free = freeCells(base, rows, columns);
            int freeCount = 0;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    freeCount += free(r, c) ? 1 : 0;

            // Mixed sizes first, so the large ones meet sizes that are stale, then single cells until none is left.
            int taken = 0;
            // The first 40 tries cycle through the mixed shapes and a failure just moves on; after
            // that, the first failure of the small circle ends the loop, and the 10000 cap only
            // bounds it.
            for (int n = 0; n < 10000; ++n)
            {
                Shape shape = n < 40 ? shapes[n % shapes.size()] : circle(2.0f);
                Vector position;
                if (!map.findPlace(shape, position))
                {
                    if (n >= 40)
                        break;
                    continue;
                }
                Vector extent = shape.getAxisExtent();
                int nx = static_cast<int>(std::ceil(extent.m_x * 0.5f));
                int ny = static_cast<int>(std::ceil(extent.m_y * 0.5f));
                // A shape needing nx by ny cells is centred on a block with low corner (e, f),
                // each cell 4 units wide. An extent of 6 by 2 gives nx 3 and ny 1, so a block at e
                // = 2, f = 5 must sit at (4*2 + 6, 4*5 + 2) = (14, 22).
                int e = static_cast<int>(position.m_x - 2.0f * nx) / 4;
                int f = static_cast<int>(position.m_y - 2.0f * ny) / 4;
                ASSERT_FLOAT_EQ(position.m_x, 4.0f * e + 2.0f * nx);
                ASSERT_FLOAT_EQ(position.m_y, 4.0f * f + 2.0f * ny);
                for (int r = e; r < e + nx; ++r)
                {
                    for (int c = f; c < f + ny; ++c)
                    {
                        ASSERT_TRUE(free.contains(r, c) && free(r, c)) << lines[0] << " block cell " << r << "," << c;
                        // Zeroing each covered cell makes any later overlap fail the assertion
                        // above.
                        free(r, c) = 0;
                        ++taken;
                    }
                }
            }
            EXPECT_EQ(taken, freeCount) << lines[0] << " seed " << seed;
            // With every free cell taken, no size list may remain, not even an empty one.
            EXPECT_TRUE(map.getSizeLists().empty());
            expectListsMatchCells(map);
        }
    }
}

TEST(TemplateMapTest, ABlockedCellNeverChanges)
{
    TemplateMap map(4, 4);
    map.init(fromText({"..", ".."}));
    map.setCell(0, 0, -1);
    // Setting a value on a cell at -1 is ignored, and so is updateCell below.
    map.setCell(0, 0, 3);
    EXPECT_EQ(map.getCell(0, 0), -1);
    map.updateCell(0, 0);
    EXPECT_EQ(map.getCell(0, 0), -1);
    // The last row and column stay blocked.
    map.setCell(3, 1, 2);
    EXPECT_EQ(map.getCell(3, 1), -1);
    expectListsMatchCells(map);
}
} // namespace
