#ifndef VELMORA_BASEMAP_H
#define VELMORA_BASEMAP_H

#include "matrix2d.h"

#include <string>

/// The coarse walkable area of a generated region: dimx / 2 by dimy / 2
/// cells of 8 x 8 units; cell (i, j) has its centre at (8i + 4, 8j + 4).
typedef Matrix2d<unsigned char> BaseMap;

namespace basemap
{
enum Cell : unsigned char
{
    OUTSIDE = 0,
    FREE = 1,
    /// Walkable but kept clear: exits, placed groups, corridors.
    RESERVED = 2,
    BORDER = 255,
};

/// Free and reserved cells; border and outside cells are not.
inline bool isInside(unsigned char cell)
{
    return cell == FREE || cell == RESERVED;
}

/// One line per j, one character per i: ' ' outside, '.' free, '+' reserved, '#' border.
inline std::string toText(const BaseMap& map)
{
    std::string text;
    for (int j = 0; j < map.getYDim(); ++j)
    {
        for (int i = 0; i < map.getXDim(); ++i)
        {
            unsigned char cell = map(i, j);
            text += cell == FREE ? '.' : cell == RESERVED ? '+' : cell == BORDER ? '#' : ' ';
        }
        text += '\n';
    }
    return text;
}
} // namespace basemap

#endif
