#ifndef VELMORA_TEMPLATEMAP_H
#define VELMORA_TEMPLATEMAP_H

#include "basemap.h"
#include "geometry.h"
#include "matrix2d.h"

#include <map>
#include <utility>
#include <vector>

/// Free squares of a region's 4 x 4 unit grid, for placing object groups
/// without overlap. Each cell holds -1 (blocked or taken) or the side of the
/// largest free square whose lowest row and column it is; the cells are also
/// listed by that size. Sizes above taken cells are repaired lazily, when a
/// search runs into them.
class TemplateMap
{
public:
    TemplateMap(int rows, int columns);

    /// Free and reserved base-map cells become free squares; the last row and column stay blocked.
    void init(const BaseMap& baseMap);
    /// Takes a random free block the shape's box fits into and returns its centre; false when none is left.
    bool findPlace(const Shape& shape, Vector& position);
    /// Recomputes the size of the cell from its neighbours below and to the right.
    void updateCell(int row, int column);
    /// Stores the value and keeps the size lists current; a blocked cell never changes.
    void setCell(int row, int column, int value);

    int getCell(int row, int column) const { return m_cells(row, column); }
    int getRows() const { return m_cells.getXDim(); }
    int getColumns() const { return m_cells.getYDim(); }
    /// The cells (row, column) listed under each size.
    const std::map<int, std::vector<std::pair<int, int>>>& getSizeLists() const { return m_bySize; }

private:
    Matrix2d<int> m_cells;
    std::map<int, std::vector<std::pair<int, int>>> m_bySize;
    /// Each listed cell's index in its size's list.
    Matrix2d<int> m_listIndex;
};

#endif
