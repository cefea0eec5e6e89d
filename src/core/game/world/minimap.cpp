/*
 * Keeps and merges a party's record of which cells of a region it has seen, one bit per cell,
 * bytes rounded up: 10 x 10 cells take 13 bytes.
 */
#include "minimap.h"

#include "logger.h"

#include <algorithm>

Minimap::Minimap(short width, short height)
    : m_bits((std::max(0, width * height) + 7) / 8, 0), m_width(width), m_height(height)
{
}

void Minimap::markExplored(float x, float y)
{
    // A quarter of the position gives the 4-unit cell, truncated: x 37.5 gives cell 9 and columns
    // 5 to 13. A position past the edge makes x1 smaller than x0, so nothing is set.
    int cx = static_cast<short>(x * 0.25f);
    int cy = static_cast<short>(y * 0.25f);
    int x0 = std::max(0, cx - 4);
    int x1 = std::min(cx + 4, m_width - 1);
    int y0 = std::max(0, cy - 4);
    int y1 = std::min(cy + 4, m_height - 1);
    for (int j = y0; j <= y1; ++j)
    {
        for (int i = x0; i <= x1; ++i)
        {
            int bit = i + j * m_width;
            m_bits[bit / 8] |= static_cast<unsigned char>(1 << (bit % 8));
        }
    }
}

void Minimap::merge(const Minimap& other)
{
    if (other.m_width != m_width || other.m_height != m_height)
    {
        LOG_ERROR("Dimension mismatch");
        return;
    }
    for (size_t i = 0; i < m_bits.size(); ++i)
        m_bits[i] |= other.m_bits[i];
}

bool Minimap::isExplored(int cx, int cy) const
{
    if (cx < 0 || cy < 0 || cx >= m_width || cy >= m_height)
        return false;
    int bit = cx + cy * m_width;
    return (m_bits[bit / 8] & (1 << (bit % 8))) != 0;
}
