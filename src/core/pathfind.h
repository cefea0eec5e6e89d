#ifndef VELMORA_PATHFIND_H
#define VELMORA_PATHFIND_H

#include "geometry.h"
#include "matrix2d.h"

#include <memory>

/// One potential field of a walking creature: a square grid around a point
/// with a block value per cell (0 to 9 a cost class, BLOCK_IMPASSABLE never
/// entered) and the cost of the way to the goal per cell.
struct PathfindInfo
{
    static constexpr char BLOCK_IMPASSABLE = 'X';

    /// Makes both matrices side x side.
    void create(int side);
    /// Deletes both matrices.
    void destroy();

    float getCellSize() const { return m_baseSize / m_quality; }
    /// Half the side length of the covered square, world units.
    float getHalfExtent() const { return getCellSize() * 0.5f * m_dim; }

    std::unique_ptr<Matrix2d<float>> m_pot;
    std::unique_ptr<Matrix2d<char>> m_block;
    Vector m_goal;
    Vector m_center;
    int m_dim = 0;
    short m_layer = 0;
    short m_region = -1;
    /// Size of the walker; half of it is the radius of the obstacle probe.
    float m_baseSize = 1.0f;
    /// Cells per walker size.
    int m_quality = 1;
    int m_id = 0;
    float m_timer = 0.0f;
};

#endif
