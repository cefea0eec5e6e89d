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
    : m_dim(dim), m_cells(dim, dim), m_heap(static_cast<size_t>(dim) * dim + 1, nullptr),
      m_heapPot(static_cast<size_t>(dim) * dim + 1, 0.0f)
{
    for (int x = 0; x < dim; ++x)
    {
        for (int y = 0; y < dim; ++y)
        {
            m_cells(x, y).m_x = x;
            m_cells(x, y).m_y = y;
        }
    }
}

void SearchField::init(Matrix2d<float>* pot, Matrix2d<char>* block)
{
    m_pot = pot;
    m_block = block;
}

void SearchField::swap(int a, int b)
{
    std::swap(m_heap[a], m_heap[b]);
    std::swap(m_heapPot[a], m_heapPot[b]);
    m_heap[a]->m_heapIndex = a;
    m_heap[b]->m_heapIndex = b;
}

void SearchField::append(SearchCell* cell)
{
    ++m_heapSize;
    m_heap[m_heapSize] = cell;
    m_heapPot[m_heapSize] = cell->m_pot;
    cell->m_heapIndex = m_heapSize;
    siftUp(cell);
}

void SearchField::siftUp(SearchCell* cell)
{
    int k = cell->m_heapIndex;
    m_heapPot[k] = cell->m_pot;
    while (k > 1 && m_heapPot[k / 2] >= cell->m_pot)
    {
        swap(k, k / 2);
        k /= 2;
    }
}

SearchCell* SearchField::popMin()
{
    if (m_heapSize == 0)
        return nullptr;
    SearchCell* min = m_heap[1];
    min->m_heapIndex = 0;
    if (m_heapSize > 1)
    {
        m_heap[1] = m_heap[m_heapSize];
        m_heapPot[1] = m_heapPot[m_heapSize];
        m_heap[1]->m_heapIndex = 1;
    }
    --m_heapSize;

    int k = 1;
    while (true)
    {
        int choice = k;
        if (2 * k < m_heapSize)
        {
            if (m_heapPot[2 * k] < m_heapPot[k])
                choice = 2 * k;
            if (m_heapPot[2 * k + 1] < m_heapPot[choice])
                choice = 2 * k + 1;
        }
        else if (2 * k == m_heapSize)
        {
            if (m_heapPot[2 * k] < m_heapPot[k])
                choice = 2 * k;
        }
        if (choice == k)
            break;
        swap(k, choice);
        k = choice;
    }
    return min;
}

void SearchField::createPotential(int goalX, int goalY)
{
    if (m_pot == nullptr || m_block == nullptr || !m_cells.contains(goalX, goalY))
    {
        LOG_ERROR("goal cell %i %i outside the field", goalX, goalY);
        return;
    }
    m_heap[0] = nullptr;
    m_heapSize = 0;
    for (int x = 0; x < m_dim; ++x)
    {
        for (int y = 0; y < m_dim; ++y)
        {
            m_cells(x, y).m_state = 0;
            m_cells(x, y).m_heapIndex = 0;
        }
    }

    SearchCell* goal = &m_cells(goalX, goalY);
    goal->m_state = 1;
    goal->m_pot = 0.0f;
    append(goal);
    while (SearchCell* q = popMin())
    {
        for (int i = 0; i < 4; ++i)
        {
            int nx = q->m_x + AXIS_X[i];
            int ny = q->m_y + AXIS_Y[i];
            if (!m_cells.contains(nx, ny) || (*m_block)(nx, ny) == PathfindInfo::BLOCK_IMPASSABLE)
                continue;
            SearchCell* n = &m_cells(nx, ny);
            float m = blockCost((*m_block)(nx, ny));
            if (n->m_state == 0)
            {
                n->m_state = 1;
                n->m_pot = q->m_pot + m;
                append(n);
            }
            else if (n->m_state == 1)
            {
                float t = n->m_pot;
                float d = q->m_pot;
                // A second way in lowers the potential below the cheaper of the two.
                if (t <= d + m)
                {
                    float a = m / (t - d);
                    n->m_pot = t - 1.0f / (a * (a + 1.0f));
                }
                else
                {
                    n->m_pot = d + m;
                }
                siftUp(n);
            }
        }
        q->m_state = 2;
        (*m_pot)(q->m_x, q->m_y) = q->m_pot;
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
    field->init(info->m_pot.get(), info->m_block.get());
    float gx = (info->m_goal.m_x - info->m_center.m_x + h) / c;
    float gy = (info->m_goal.m_y - info->m_center.m_y + h) / c;
    // Callers centre the grid near the goal; a goal outside it has no cell.
    if (!(gx > -1.0f && gy > -1.0f && gx < info->m_dim && gy < info->m_dim))
    {
        LOG_ERROR("goal (%f %f) outside the potential field", info->m_goal.m_x, info->m_goal.m_y);
        return false;
    }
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
