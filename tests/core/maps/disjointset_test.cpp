/*
 * Tests the union-find set: unite must hang the smaller tree under the larger root, with ties
 * going to the second argument, and find must point every node it walks straight at the root.
 */
#include "disjointset.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
struct UniteCase
{
    const char* name;
    std::vector<std::pair<int, int>> unions;
    /// The root every element of 0 to 5 ends under.
    std::vector<int> roots;
    std::vector<int> sizes;
};

TEST(DisjointSetTest, UniteKeepsTheLargerRootAndOnTiesTheSecond)
{
    // In "larger a stays root", {0,1} and {2,3} give roots 1 and 3 of size 2; {3,4} grows 3's set
    // to 3; {3,1} then joins size 3 with size 2, so 3 stays root, all five report size 5, and 5
    // stays alone.
    const UniteCase cases[] = {
        {"alone", {}, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
        {"equal sizes: b stays root", {{0, 1}}, {1, 1, 2, 3, 4, 5}, {2, 2, 1, 1, 1, 1}},
        {"reversed", {{1, 0}}, {0, 0, 2, 3, 4, 5}, {2, 2, 1, 1, 1, 1}},
        {"smaller goes below larger whatever the order",
         {{0, 1}, {1, 2}, {3, 2}},
         {1, 1, 1, 1, 4, 5},
         {4, 4, 4, 4, 1, 1}},
        {"larger a stays root", {{0, 1}, {2, 3}, {3, 4}, {3, 1}}, {3, 3, 3, 3, 3, 5}, {5, 5, 5, 5, 5, 1}},
        {"same set twice changes nothing", {{0, 1}, {1, 0}, {0, 1}}, {1, 1, 2, 3, 4, 5}, {2, 2, 1, 1, 1, 1}},
    };
    for (const UniteCase& c : cases)
    {
        DisjointSet set(6);
        for (const auto& u : c.unions)
            set.unite(u.first, u.second);
        for (int e = 0; e < 6; ++e)
        {
            EXPECT_EQ(set.find(e), c.roots[e]) << c.name << " element " << e;
            // getSize is asked of every element, not just roots, so it must give the size of the
            // whole set the element is in.
            EXPECT_EQ(set.getSize(e), c.sizes[e]) << c.name << " element " << e;
        }
    }
}

TEST(DisjointSetTest, FindPointsTheWholePathAtTheRoot)
{
    // Unions of equal sizes stack the trees: 0 -> 1 -> 3 -> 7.
    DisjointSet set(8);
    for (const auto& u : std::vector<std::pair<int, int>>{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {1, 3}, {5, 7}, {3, 7}})
        set.unite(u.first, u.second);
    // The parents are read before any find, so they show the chain exactly as unite built it; -1
    // marks a root.
    ASSERT_EQ(set.getParent(0), 1);
    ASSERT_EQ(set.getParent(1), 3);
    ASSERT_EQ(set.getParent(3), 7);
    EXPECT_EQ(set.getParent(7), -1);

    EXPECT_EQ(set.find(0), 7);
    EXPECT_EQ(set.getParent(0), 7);
    EXPECT_EQ(set.getParent(1), 7);
    EXPECT_EQ(set.getParent(3), 7);
    // Off the path: untouched.
    EXPECT_EQ(set.getParent(2), 3);
    EXPECT_EQ(set.getSize(2), 8);
}
} // namespace
