#ifndef VELMORA_BASEMAPTESTUTIL_H
#define VELMORA_BASEMAPTESTUTIL_H

// Pieces of the map tests: base maps written as text and the shapes of placed groups.

#include "basemap.h"
#include "geometry.h"

#include <string>
#include <vector>

namespace maptest
{
/// A base map from lines, one per j, as basemap::toText writes them ('.' free, '+' reserved, '#' border, else outside).
inline BaseMap fromText(const std::vector<std::string>& lines)
{
    BaseMap map(lines.empty() ? 0 : static_cast<int>(lines[0].size()), static_cast<int>(lines.size()));
    for (int j = 0; j < map.getYDim(); ++j)
    {
        for (int i = 0; i < map.getXDim() && i < static_cast<int>(lines[j].size()); ++i)
        {
            char c = lines[j][i];
            map(i, j) = c == '.'   ? basemap::FREE
                        : c == '+' ? basemap::RESERVED
                        : c == '#' ? basemap::BORDER
                                   : basemap::OUTSIDE;
        }
    }
    return map;
}

inline Shape circle(float radius)
{
    Shape shape;
    shape.m_type = Shape::CIRCLE;
    shape.m_radius = radius;
    return shape;
}

inline Shape rect(float ex, float ey, float angle = 0.0f)
{
    Shape shape;
    shape.m_type = Shape::RECT;
    shape.m_extent = Vector(ex, ey);
    shape.m_angle = angle;
    return shape;
}

} // namespace maptest

#endif
