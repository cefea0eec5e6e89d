/*
 * Allocates and frees the two side x side grids of a PathfindInfo; create replaces any grids held
 * before.
 */
#include "pathfind.h"

void PathfindInfo::create(int side)
{
    m_dim = side;
    m_pot = std::make_unique<Matrix2d<float>>(side, side);
    m_block = std::make_unique<Matrix2d<char>>(side, side);
}

void PathfindInfo::destroy()
{
    m_pot.reset();
    m_block.reset();
}
