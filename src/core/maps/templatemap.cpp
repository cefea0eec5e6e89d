/*
 * Tracks where object groups can still be placed on a grid of 4 x 4 unit cells. init turns each
 * base-map cell into a 2 x 2 block and, working from the bottom-right, computes the side of the
 * largest free square starting at each cell. setCell keeps a list of cells per size and removes
 * entries by swap-and-pop. findPlace draws a random cell from the lists of large enough sizes,
 * repairs stale sizes it runs into, retries, and marks the taken block as -1.
 */
#include "templatemap.h"

#include "random.h"

#include <algorithm>
#include <cmath>

TemplateMap::TemplateMap(int rows, int columns) : m_cells(rows, columns), m_listIndex(rows, columns)
{
    m_cells.fill(-1);
    m_listIndex.fill(-1);
}

void TemplateMap::init(const BaseMap& baseMap)
{
    for (int i = 0; i < baseMap.getXDim(); ++i)
    {
        for (int j = 0; j < baseMap.getYDim(); ++j)
        {
            int value = basemap::isInside(baseMap(i, j)) ? 0 : -1;
            // Base cell (i, j) covers template rows 2i to 2i + 1 and columns 2j to 2j + 1;
            // contains clips the block at the map's edge.
            for (int r = 2 * i; r < 2 * i + 2; ++r)
            {
                for (int c = 2 * j; c < 2 * j + 2; ++c)
                {
                    if (m_cells.contains(r, c))
                        m_cells(r, c) = value;
                }
            }
        }
    }
    int rows = getRows();
    int columns = getColumns();
    for (int c = 0; c < columns; ++c)
        m_cells(rows - 1, c) = -1;
    for (int r = 0; r < rows; ++r)
        m_cells(r, columns - 1) = -1;
    // Working upward from the bottom-right corner means each cell's neighbours below and to the
    // right are final when it is computed.
    for (int r = rows - 2; r >= 0; --r)
    {
        for (int c = columns - 2; c >= 0; --c)
            updateCell(r, c);
    }
}

void TemplateMap::updateCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= getRows() - 1 || column >= getColumns() - 1 || m_cells(row, column) == -1)
        return;
    int m = std::min(std::min(m_cells(row + 1, column), m_cells(row, column + 1)), m_cells(row + 1, column + 1));
    // Largest-square rule: one more than the smallest of the three neighbours, a blocked neighbour
    // counting as 0; neighbours 2, 3 and 2 give 3.
    setCell(row, column, m == -1 ? 1 : m + 1);
}

void TemplateMap::setCell(int row, int column, int value)
{
    int old = m_cells(row, column);
    if (old == value || old == -1)
        return;
    if (old > 0)
    {
        std::vector<std::pair<int, int>>& list = m_bySize[old];
        int index = m_listIndex(row, column);
        // Swap-and-pop: the list's last cell fills the hole, and its stored index is updated.
        list[index] = list.back();
        m_listIndex(list[index].first, list[index].second) = index;
        list.pop_back();
        if (list.empty())
            m_bySize.erase(old);
    }
    m_cells(row, column) = value;
    // This reset must come after the swap: when the cell was the list's last entry, the swap wrote
    // its own index back.
    m_listIndex(row, column) = -1;
    if (value > 0)
    {
        std::vector<std::pair<int, int>>& list = m_bySize[value];
        m_listIndex(row, column) = static_cast<int>(list.size());
        list.push_back(std::make_pair(row, column));
    }
}

bool TemplateMap::findPlace(const Shape& shape, Vector& position)
{
    Vector extent = shape.getAxisExtent();
    // Example: an extent of (5, 2) needs nx 3 and ny 1 cells, so only cells of size 3 or more
    // qualify.
    int nx = static_cast<int>(std::ceil(extent.m_x * 0.5f));
    int ny = static_cast<int>(std::ceil(extent.m_y * 0.5f));
    int k = std::max(nx, ny);
    while (true)
    {
        int count = 0;
        for (auto it = m_bySize.lower_bound(k); it != m_bySize.end(); ++it)
            count += static_cast<int>(it->second.size());
        if (count == 0)
            return false;

        // The draw is clamped to count - 1, then walked through the lists in ascending size order.
        int idx = std::min(Random::randi(count), count - 1);
        std::pair<int, int> cell;
        for (auto it = m_bySize.lower_bound(k); it != m_bySize.end(); ++it)
        {
            int size = static_cast<int>(it->second.size());
            if (idx < size)
            {
                cell = it->second[idx];
                break;
            }
            idx -= size;
        }
        int e = cell.first;
        int f = cell.second;

        // A stored size may predate blocks taken below or right of it: repair the cells the blocked one spoils.
        bool blocked = false;
        for (int r = e; r < e + nx && !blocked; ++r)
        {
            for (int c = f; c < f + ny && !blocked; ++c)
            {
                if (m_cells(r, c) >= 0)
                    continue;
                blocked = true;
                // Only the first blocked cell found is repaired: every cell up to k - 1 above and
                // to its left, bottom-right first, which includes the drawn cell.
                for (int ur = r; ur >= std::max(r - k + 1, 0); --ur)
                {
                    for (int uc = c; uc >= std::max(c - k + 1, 0); --uc)
                        updateCell(ur, uc);
                }
            }
        }
        if (blocked)
            continue;

        for (int r = e; r < e + nx; ++r)
        {
            for (int c = f; c < f + ny; ++c)
                setCell(r, c, -1);
        }
        // Centre of the taken block in world units: row 10 with nx 3 spans 40 to 52, giving 46.
        position = Vector(4.0f * e + 2.0f * nx, 4.0f * f + 2.0f * ny);
        return true;
    }
}
