/*
 * Keeps the sets as trees of parent indices: find walks to the root and flattens the walked path,
 * unite hangs one root below the other by size, and each set's size is kept at its root.
 */
#include "disjointset.h"

DisjointSet::DisjointSet(int n) : m_parent(n > 0 ? n : 0, -1), m_size(n > 0 ? n : 0, 1) {}

int DisjointSet::find(int element)
{
    int root = element;
    while (m_parent[root] != -1)
        root = m_parent[root];
    // Second pass: every element on the walked path now points straight at the root.
    while (element != root)
    {
        int next = m_parent[element];
        m_parent[element] = root;
        element = next;
    }
    return root;
}

void DisjointSet::unite(int a, int b)
{
    int rootA = find(a);
    int rootB = find(b);
    if (rootA == rootB)
        return;
    if (m_size[rootA] > m_size[rootB])
    {
        m_parent[rootB] = rootA;
        m_size[rootA] += m_size[rootB];
    }
    else
    {
        m_parent[rootA] = rootB;
        m_size[rootB] += m_size[rootA];
    }
}

int DisjointSet::getSize(int element)
{
    return m_size[find(element)];
}
