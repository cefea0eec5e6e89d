#ifndef VELMORA_MINIMAP_H
#define VELMORA_MINIMAP_H

#include <vector>

/// The explored cells of one region for one party: one bit per grid cell of
/// 4 x 4 units, cell (cx, cy) at bit cx + cy * width, least significant bit first.
class Minimap
{
public:
    Minimap(short width, short height);

    /// Sets the 9 x 9 cells around the cell of the position, cut at the edges.
    void markExplored(float x, float y);
    /// ORs the other map's bits in; maps of another size change nothing (Error).
    void merge(const Minimap& other);
    bool isExplored(int cx, int cy) const;

    const std::vector<unsigned char>& getBits() const { return m_bits; }
    short getWidth() const { return m_width; }
    short getHeight() const { return m_height; }

private:
    std::vector<unsigned char> m_bits;
    short m_width;
    short m_height;
};

#endif
