#ifndef VELMORA_MATRIX2D_H
#define VELMORA_MATRIX2D_H

#include <vector>

/// A rectangle of cells laid out x-major: cell (x, y) is element x * ydim + y.
template <class T> class Matrix2d
{
public:
    Matrix2d(int xdim, int ydim) : m_xdim(xdim > 0 ? xdim : 0), m_ydim(ydim > 0 ? ydim : 0), m_cells(m_xdim * m_ydim) {}

    T& operator()(int x, int y) { return m_cells[x * m_ydim + y]; }
    const T& operator()(int x, int y) const { return m_cells[x * m_ydim + y]; }

    int getXDim() const { return m_xdim; }
    int getYDim() const { return m_ydim; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_xdim && y < m_ydim; }

    void fill(const T& value)
    {
        for (T& cell : m_cells)
            cell = value;
    }

private:
    int m_xdim;
    int m_ydim;
    std::vector<T> m_cells;
};

#endif
