#ifndef VELMORA_DISJOINTSET_H
#define VELMORA_DISJOINTSET_H

#include <vector>

/// Union-find over the elements 0 to n - 1, each starting in a set of its own.
class DisjointSet
{
public:
    explicit DisjointSet(int n);

    /// The root of the element's set; points every element on the way directly at it.
    int find(int element);
    /// Joins the two sets: the root of the smaller one goes below the other; on equal sizes b's root stays root.
    void unite(int a, int b);
    /// The number of elements in the element's set.
    int getSize(int element);
    /// The element's parent; -1 for a root.
    int getParent(int element) const { return m_parent[element]; }

private:
    /// -1 for a root.
    std::vector<int> m_parent;
    /// Valid at the roots.
    std::vector<int> m_size;
};

#endif
