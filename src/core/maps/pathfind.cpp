#include "pathfind.h"

#include "logger.h"

#include <algorithm>
#include <cmath>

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

namespace
{
// Cost of entering a cell, by its block value.
const float BLOCK_COSTS[10] = {1.0f, 1.2f, 1.5f, 2.0f, 3.0f, 5.0f, 10.0f, 20.0f, 40.0f, 200.0f};

float blockCost(char block)
{
    return block >= 0 && block <= 9 ? BLOCK_COSTS[static_cast<int>(block)] : BLOCK_COSTS[9];
}

// Axis directions in the order the wave and the gradient try them.
const int AXIS_X[4] = {0, 1, 0, -1};
const int AXIS_Y[4] = {1, 0, -1, 0};
} // namespace

SearchField::SearchField(int dim)
    : m_dim(dim), m_side(dim + 2), m_cells(static_cast<size_t>(m_side) * m_side),
      m_heap(static_cast<size_t>(dim) * dim + 1, Entry{0.0f, 0})
{
}

void SearchField::place(int k, int cell, float pot)
{
    m_heap[k] = Entry{pot, cell};
    m_cells[cell].heapIndex = k;
}

void SearchField::append(int cell)
{
    ++m_heapSize;
    m_cells[cell].heapIndex = m_heapSize;
    siftUp(cell);
}

void SearchField::siftUp(int cell)
{
    // The parents move down into the hole until the cell's place is found: the same moves as
    // swapping the cell upwards step by step.
    int k = m_cells[cell].heapIndex;
    const float pot = m_cells[cell].pot;
    while (k > 1 && m_heap[k / 2].pot >= pot)
    {
        place(k, m_heap[k / 2].cell, m_heap[k / 2].pot);
        k /= 2;
    }
    place(k, cell, pot);
}

int SearchField::popMin()
{
    if (m_heapSize == 0)
        return -1;
    const int min = m_heap[1].cell;
    const int last = m_heap[m_heapSize].cell;
    const float pot = m_heap[m_heapSize].pot;
    --m_heapSize;
    if (m_heapSize == 0)
        return min;

    // The last cell sinks from the root while a child is smaller; ties keep it where it is.
    int k = 1;
    while (true)
    {
        int choice = k;
        float best = pot;
        if (2 * k < m_heapSize)
        {
            if (m_heap[2 * k].pot < best)
            {
                choice = 2 * k;
                best = m_heap[2 * k].pot;
            }
            if (m_heap[2 * k + 1].pot < best)
                choice = 2 * k + 1;
        }
        else if (2 * k == m_heapSize)
        {
            if (m_heap[2 * k].pot < best)
                choice = 2 * k;
        }
        if (choice == k)
            break;
        place(k, m_heap[choice].cell, m_heap[choice].pot);
        k = choice;
    }
    place(k, last, pot);
    return min;
}

void SearchField::init(Matrix2d<float>* pot, Matrix2d<char>* block)
{
    m_pot = pot;
    m_block = block;
}

void SearchField::createPotential(int goalX, int goalY)
{
    if (m_pot == nullptr || m_block == nullptr || goalX < 0 || goalY < 0 || goalX >= m_dim || goalY >= m_dim ||
        m_pot->getXDim() != m_dim || m_pot->getYDim() != m_dim || m_block->getXDim() != m_dim ||
        m_block->getYDim() != m_dim)
    {
        LOG_ERROR("goal cell %i %i outside the field", goalX, goalY);
        return;
    }
    runWave(*m_block, *m_pot, goalX, goalY);
}

void SearchField::runWave(const Matrix2d<char>& block, Matrix2d<float>& pot, int goalX, int goalY)
{
    for (Cell& cell : m_cells)
        cell.state = 3;
    for (int x = 0; x < m_dim; ++x)
    {
        for (int y = 0; y < m_dim; ++y)
        {
            char b = block(x, y);
            Cell& cell = m_cells[index(x, y)];
            cell.state = b == PathfindInfo::BLOCK_IMPASSABLE ? 3 : 0;
            cell.cost = blockCost(b);
        }
    }
    m_heapSize = 0;

    // Neighbours in the order of AXIS_X and AXIS_Y.
    const int step[4] = {1, m_side, -1, -m_side};
    const int goal = index(goalX, goalY);
    m_cells[goal].state = 1;
    m_cells[goal].pot = 0.0f;
    append(goal);
    for (int q = popMin(); q >= 0; q = popMin())
    {
        const float d = m_cells[q].pot;
        for (int i = 0; i < 4; ++i)
        {
            const int n = q + step[i];
            Cell& next = m_cells[n];
            if (next.state == 0)
            {
                next.state = 1;
                next.pot = d + next.cost;
                append(n);
            }
            else if (next.state == 1)
            {
                const float m = next.cost;
                const float t = next.pot;
                // A second way in lowers the potential below the cheaper of the two.
                if (t <= d + m)
                {
                    float a = m / (t - d);
                    next.pot = t - 1.0f / (a * (a + 1.0f));
                }
                else
                {
                    next.pot = d + m;
                }
                siftUp(n);
            }
        }
        m_cells[q].state = 2;
    }

    for (int x = 0; x < m_dim; ++x)
    {
        for (int y = 0; y < m_dim; ++y)
        {
            const Cell& cell = m_cells[index(x, y)];
            if (cell.state == 2)
                pot(x, y) = cell.pot;
        }
    }
}

bool SearchField::computeField(PathfindInfo* info, std::unique_ptr<SearchField>& field)
{
    if (info == nullptr || !info->m_pot || !info->m_block)
    {
        LOG_ERROR("no potential field given");
        return false;
    }
    float c = info->getCellSize();
    float h = info->getHalfExtent();
    if (!field || field->getDim() != info->m_dim)
        field = std::make_unique<SearchField>(info->m_dim);
    float gx = (info->m_goal.m_x - info->m_center.m_x + h) / c;
    float gy = (info->m_goal.m_y - info->m_center.m_y + h) / c;
    // Callers centre the grid near the goal; a goal outside it has no cell.
    if (!(gx > -1.0f && gy > -1.0f && gx < info->m_dim && gy < info->m_dim))
    {
        LOG_ERROR("goal (%f %f) outside the potential field", info->m_goal.m_x, info->m_goal.m_y);
        return false;
    }
    field->init(info->m_pot.get(), info->m_block.get());
    field->createPotential(static_cast<int>(gx), static_cast<int>(gy));
    return true;
}

void SearchField::getGradient(const PathfindInfo* info, const Vector& pos, Vector& dir)
{
    float c = info->getCellSize();
    float h = info->getHalfExtent();
    float offsetX = pos.m_x - info->m_center.m_x;
    float offsetY = pos.m_y - info->m_center.m_y;
    // The far edge itself maps to one cell past the grid: it counts as outside.
    if (offsetX < -h || offsetX >= h || offsetY < -h || offsetY >= h || !info->m_pot || !info->m_block)
    {
        dir = info->m_goal - pos;
        return;
    }
    const Matrix2d<float>& pot = *info->m_pot;
    const Matrix2d<char>& block = *info->m_block;
    int dim = pot.getXDim();
    // Rounding must not lead one cell past the grid either.
    int i = std::min(dim - 1, static_cast<int>((pos.m_x - info->m_center.m_x + h) / c));
    int j = std::min(dim - 1, static_cast<int>((pos.m_y - info->m_center.m_y + h) / c));
    float p0 = pot(i, j);
    auto passable = [&](int x, int y) { return pot.contains(x, y) && block(x, y) != PathfindInfo::BLOCK_IMPASSABLE; };

    dir = Vector(0.0f, 0.0f);
    if (block(i, j) == PathfindInfo::BLOCK_IMPASSABLE)
    {
        LOG_DEBUG("blockiertes Feld betreten");
        float best = 1000000.0f;
        for (int k = 0; k < 4; ++k)
        {
            int x = i + AXIS_X[k];
            int y = j + AXIS_Y[k];
            if (!pot.contains(x, y))
                continue;
            float p = std::fabs(pot(x, y));
            if (p != 0.0f && p < best)
            {
                best = p;
                dir = Vector(static_cast<float>(AXIS_X[k]), static_cast<float>(AXIS_Y[k]));
            }
        }
        return;
    }

    bool qualified = false;
    for (int k = 0; k < 4; ++k)
    {
        int l = (k + 1) % 4;
        int ax = i + AXIS_X[k];
        int ay = j + AXIS_Y[k];
        int bx = i + AXIS_X[l];
        int by = j + AXIS_Y[l];
        int dx = ax + AXIS_X[l];
        int dy = ay + AXIS_Y[l];
        if (!passable(ax, ay) || !passable(bx, by) || !passable(dx, dy))
            continue;
        float pa = pot(ax, ay);
        float pb = pot(bx, by);
        float pd = pot(dx, dy);
        if (pa < p0 && pb < p0 && pd < pa && pd < pb)
        {
            qualified = true;
            Vector g = Vector(static_cast<float>(AXIS_X[k]), static_cast<float>(AXIS_Y[k])) * (p0 - pa) +
                       Vector(static_cast<float>(AXIS_X[l]), static_cast<float>(AXIS_Y[l])) * (p0 - pb);
            if (g.m_x != 0.0f || g.m_y != 0.0f)
                dir = g;
        }
    }
    if (qualified)
        return;

    float bestLength = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        int x = i + AXIS_X[k];
        int y = j + AXIS_Y[k];
        if (!passable(x, y) || pot(x, y) >= p0)
            continue;
        Vector g = Vector(static_cast<float>(AXIS_X[k]), static_cast<float>(AXIS_Y[k])) * (p0 - pot(x, y));
        if (g * g > bestLength)
        {
            bestLength = g * g;
            dir = g;
        }
    }
}
