#ifndef VELMORA_PLAYROUTE_H
#define VELMORA_PLAYROUTE_H

// Ways across a whole region for the play-through, as a person finds them on the
// screen: the World's own obstacle grid laid over the region, with what stands
// fixed in it closed, and a wave from one point to every place a walker can reach
// from there. A walk far off then goes from one near point of the way to the next
// (the game walks straight at a point more than 16 units away, into a grove as
// readily as round it).

#include "pathfind.h"
#include "region.h"
#include "world.h"
#include "worldobject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class PlayRoute
{
public:
    /// Side of a cell, world units.
    static constexpr float CELL = 0.5f;

    /// The wave from the origin over the whole region, round its fixed objects (creatures only cost),
    /// for a walker of that size whose own figure is no obstacle; false without a World or region.
    bool compute(const Region* region, const Vector& origin, int walkerId, float walkerSize)
    {
        World* world = World::getWorld();
        if (world == nullptr || region == nullptr)
            return false;
        const float size = 4.0f * std::max(region->getDimX(), region->getDimY());
        const int quality = std::max(1, static_cast<int>(std::lround(walkerSize / CELL)));
        const int dim = static_cast<int>(std::ceil(size * quality / walkerSize)) + 1;
        if (m_info.m_dim != dim || !m_field)
        {
            m_info.create(dim);
            m_field = std::make_unique<SearchField>(dim);
        }
        m_info.m_layer = WorldObject::LAYER_NORMAL;
        m_info.m_region = region->getId();
        m_info.m_baseSize = walkerSize;
        m_info.m_quality = quality;
        m_info.m_id = walkerId;
        m_info.m_center = Vector(size * 0.5f, size * 0.5f);
        m_info.m_goal = origin;
        if (!world->buildBlockGrid(&m_info))
            return false;
        // The grid's dearest class is what stands fixed (and the land outside the region): closed.
        Matrix2d<char>& block = *m_info.m_block;
        for (int x = 0; x < dim; ++x)
            for (int y = 0; y < dim; ++y)
                if (block(x, y) >= MAX_BLOCK)
                    block(x, y) = PathfindInfo::BLOCK_IMPASSABLE;
        // Where the walker stands is open, however near it stands to a tree.
        int ox = cellOf(origin.m_x - m_info.m_center.m_x);
        int oy = cellOf(origin.m_y - m_info.m_center.m_y);
        for (int x = ox - 1; x <= ox + 1; ++x)
            for (int y = oy - 1; y <= oy + 1; ++y)
                if (block.contains(x, y) && block(x, y) == PathfindInfo::BLOCK_IMPASSABLE)
                    block(x, y) = MAX_BLOCK - 1;
        m_info.m_pot->fill(-1.0f);
        return SearchField::computeField(&m_info, m_field);
    }

    bool valid() const { return m_field != nullptr; }
    const Vector& getOrigin() const { return m_info.m_goal; }
    short getRegionId() const { return m_info.m_region; }

    /// The cost of the way from the point to the origin; negative when none leads there.
    float cost(const Vector& at) const
    {
        int x = 0;
        int y = 0;
        return reachedCell(at, x, y) ? (*m_info.m_pot)(x, y) : -1.0f;
    }

    /// The way from the point to the origin, a cell centre per step, its own cell first; empty when none.
    std::vector<Vector> way(const Vector& at) const
    {
        std::vector<Vector> steps;
        int x = 0;
        int y = 0;
        if (!reachedCell(at, x, y))
            return steps;
        const Matrix2d<float>& pot = *m_info.m_pot;
        auto reached = [&pot](int cx, int cy) { return pot.contains(cx, cy) && pot(cx, cy) >= 0.0f; };
        steps.push_back(centre(x, y));
        // Each reached cell but the origin has a neighbour of a lower cost: the wave came from there.
        while (pot(x, y) > 0.0f && steps.size() < static_cast<size_t>(m_info.m_dim) * m_info.m_dim)
        {
            int bestX = x;
            int bestY = y;
            for (int dx = -1; dx <= 1; ++dx)
            {
                for (int dy = -1; dy <= 1; ++dy)
                {
                    // A diagonal step only where both cells beside it are open: not through a corner.
                    if ((dx == 0 && dy == 0) || !reached(x + dx, y + dy) ||
                        (dx != 0 && dy != 0 && (!reached(x + dx, y) || !reached(x, y + dy))))
                        continue;
                    if (pot(x + dx, y + dy) < pot(bestX, bestY))
                    {
                        bestX = x + dx;
                        bestY = y + dy;
                    }
                }
            }
            if (bestX == x && bestY == y)
                break;
            x = bestX;
            y = bestY;
            steps.push_back(centre(x, y));
        }
        return steps;
    }

    /// The point a walk of that length along the steps leads to; the last one when they are shorter.
    static Vector along(const std::vector<Vector>& steps, float length)
    {
        for (size_t i = 1; i < steps.size(); ++i)
        {
            length -= steps[i - 1].distanceTo(steps[i]);
            if (length <= 0.0f)
                return steps[i];
        }
        return steps.empty() ? Vector() : steps.back();
    }

    /// The length of the steps.
    static float length(const std::vector<Vector>& steps)
    {
        float sum = 0.0f;
        for (size_t i = 1; i < steps.size(); ++i)
            sum += steps[i - 1].distanceTo(steps[i]);
        return sum;
    }

private:
    /// The block class the World gives what stands fixed.
    static constexpr char MAX_BLOCK = 9;

    float cellSize() const { return m_info.getCellSize(); }

    int cellOf(float offset) const
    {
        return static_cast<int>(std::floor((offset + m_info.getHalfExtent()) / cellSize()));
    }

    Vector centre(int x, int y) const
    {
        const float h = m_info.getHalfExtent();
        return Vector(m_info.m_center.m_x - h + (x + 0.5f) * cellSize(),
                      m_info.m_center.m_y - h + (y + 0.5f) * cellSize());
    }

    /// The reached cell of the point, else the reached one nearest to it within a walker's size.
    bool reachedCell(const Vector& at, int& x, int& y) const
    {
        if (!m_field)
            return false;
        const Matrix2d<float>& pot = *m_info.m_pot;
        const int cx = cellOf(at.m_x - m_info.m_center.m_x);
        const int cy = cellOf(at.m_y - m_info.m_center.m_y);
        const int reach = std::max(1, m_info.m_quality);
        float best = -1.0f;
        for (int dx = -reach; dx <= reach; ++dx)
        {
            for (int dy = -reach; dy <= reach; ++dy)
            {
                if (!pot.contains(cx + dx, cy + dy) || pot(cx + dx, cy + dy) < 0.0f)
                    continue;
                float distance = centre(cx + dx, cy + dy).distanceTo(at);
                if (best < 0.0f || distance < best)
                {
                    best = distance;
                    x = cx + dx;
                    y = cy + dy;
                }
            }
        }
        return best >= 0.0f;
    }

    PathfindInfo m_info;
    std::unique_ptr<SearchField> m_field;
};

#endif
