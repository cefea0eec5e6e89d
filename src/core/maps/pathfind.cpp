/*
 * Builds and reads the potential fields that steer walkers toward a goal. A SearchField runs a
 * wave from the goal cell over a bordered copy of the grid, keeps waiting cells in a one-based
 * binary heap, and writes each finished potential into the record's m_pot. A record and its
 * running wave point at each other, and start, the wave's end, detach and both destructors keep
 * those two links matching. SearchFields hands out a bounded pool of fields ordered by start time.
 * getGradient advances a running wave only as far as it reads, then turns the neighbouring
 * potentials into a direction.
 */
#include "pathfind.h"

#include "logger.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// Values outside 0 to 9, BLOCK_IMPASSABLE among them, cost the same as 9; prepare keeps impassable
// cells out of the wave separately.
float blockCost(char block)
{
    return block >= 0 && block <= 9 ? BLOCK_COSTS[static_cast<int>(block)] : BLOCK_COSTS[9];
}

// Axis directions in the order the wave and the gradient try them.
const int AXIS_X[4] = {0, 1, 0, -1};
const int AXIS_Y[4] = {1, 0, -1, 0};
} // namespace

Vector PathfindInfo::nearestReachable(const Vector& walker, const Vector& point) const
{
    // Without a block grid of the recorded size there is nothing to flood, so the point comes back
    // unchanged.
    if (!m_block || m_block->getXDim() != m_dim || m_block->getYDim() != m_dim)
        return point;
    const float c = getCellSize();
    const Vector min = m_center - Vector(getHalfExtent(), getHalfExtent());
    auto cellOf = [&](const Vector& p)
    {
        // Cells are numbered x * m_dim + y, so with m_dim 4, cell (2, 3) is 11; the negated test
        // also rejects NaN coordinates.
        const float x = (p.m_x - min.m_x) / c;
        const float y = (p.m_y - min.m_y) / c;
        if (!(x >= 0.0f && y >= 0.0f && x < m_dim && y < m_dim))
            return -1;
        return static_cast<int>(x) * m_dim + static_cast<int>(y);
    };
    const int start = cellOf(walker);
    const int target = cellOf(point);
    if (start < 0 || target < 0)
        return point;
    // Inverse of cellOf: cell 11 with m_dim 4 has its centre at min + (2.5c, 3.5c).
    auto centre = [&](int cell) {
        return min +
               Vector((static_cast<float>(cell / m_dim) + 0.5f) * c, (static_cast<float>(cell % m_dim) + 0.5f) * c);
    };

    // A flood from the walker's cell, nearer cells first; the walker may stand on a marked cell.
    std::vector<bool> seen(static_cast<size_t>(m_dim) * m_dim, false);
    // The vector is a breadth-first queue: i walks it while new cells are appended, so cells come
    // in order of steps from the walker.
    std::vector<int> queue{start};
    seen[start] = true;
    int best = start;
    float bestDistance = centre(start).distanceTo(point);
    for (size_t i = 0; i < queue.size(); ++i)
    {
        const int cell = queue[i];
        // The target counts only when dequeued, so a target cell at BLOCK_OBSTACLE or above is
        // never reached and the nearest reached centre is returned instead.
        if (cell == target)
            return point;
        const float distance = centre(cell).distanceTo(point);
        // Strictly smaller, so among equally near cells the first one reached wins.
        if (distance < bestDistance)
        {
            best = cell;
            bestDistance = distance;
        }
        const int x = cell / m_dim;
        const int y = cell % m_dim;
        for (int k = 0; k < 4; ++k)
        {
            const int nx = x + AXIS_X[k];
            const int ny = y + AXIS_Y[k];
            if (nx < 0 || ny < 0 || nx >= m_dim || ny >= m_dim || seen[nx * m_dim + ny])
                continue;
            // BLOCK_IMPASSABLE lies above BLOCK_OBSTACLE.
            if ((*m_block)(nx, ny) >= BLOCK_OBSTACLE)
                continue;
            seen[nx * m_dim + ny] = true;
            queue.push_back(nx * m_dim + ny);
        }
    }
    // A queue of one means no neighbour of the walker's cell could be entered, and the point is
    // returned as it is.
    return queue.size() == 1 ? point : centre(best);
}

// m_side adds one border cell per side so neighbour steps never leave m_cells; the heap has dim *
// dim + 1 entries because position 0 stays unused.
SearchField::SearchField(int dim)
    : m_dim(dim), m_side(dim + 2), m_cells(static_cast<size_t>(m_side) * m_side),
      m_heap(static_cast<size_t>(dim) * dim + 1, Entry{0.0f, 0})
{
}

SearchField::~SearchField()
{
    detach();
}

PathfindInfo::~PathfindInfo()
{
    // Clears the wave's back link so a field outliving this record stops writing into it.
    if (m_wave != nullptr)
        m_wave->m_record = nullptr;
}

void SearchField::detach()
{
    // Clears both directions: the record no longer names this wave, and this wave no longer writes
    // into the record.
    if (m_record != nullptr)
        m_record->m_wave = nullptr;
    m_record = nullptr;
}

void SearchField::place(int k, int cell, float pot)
{
    // Every heap write goes through here, so each cell's heapIndex names its current heap
    // position, which siftUp needs for cells whose potential fell.
    m_heap[k] = Entry{pot, cell};
    m_cells[cell].heapIndex = k;
}

void SearchField::append(int cell)
{
    ++m_heapSize;
    // The cell takes the new last position and rises from there; its pot must already be set.
    m_cells[cell].heapIndex = m_heapSize;
    siftUp(cell);
}

void SearchField::siftUp(int cell)
{
    // The parents move down into the hole until the cell's place is found: the same moves as
    // swapping the cell upwards step by step.
    int k = m_cells[cell].heapIndex;
    const float pot = m_cells[cell].pot;
    // The >= lets the cell pass parents of equal potential: a new 1 below parents 2 and then 1 at
    // the root passes both and becomes the root.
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
    // The root is the minimum; the last entry is lifted out to fill the hole it leaves.
    const int min = m_heap[1].cell;
    const int last = m_heap[m_heapSize].cell;
    const float pot = m_heap[m_heapSize].pot;
    --m_heapSize;
    // The heap held one cell, the one returned, so nothing is left to place.
    if (m_heapSize == 0)
        return min;

    // The last cell sinks from the root while a child is smaller; ties keep it where it is.
    int k = 1;
    while (true)
    {
        int choice = k;
        float best = pot;
        // 2k < size means both children exist; 2k == size means only the left one does. A child
        // replaces the lifted cell only when strictly smaller, and then the smaller child is
        // taken.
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
    // The lifted cell lands in the final hole, with its heapIndex rewritten.
    place(k, last, pot);
    return min;
}

void SearchField::prepare(int cell)
{
    Cell& c = m_cells[cell];
    c.wave = m_wave;
    // Bordered index back to grid coordinates: with m_dim 4 and m_side 6, index 7 is grid cell (0,
    // 0) and index 0 lies in the border.
    const int x = cell / m_side - 1;
    const int y = cell % m_side - 1;
    if (x < 0 || y < 0 || x >= m_dim || y >= m_dim)
    {
        // Border cells get state 3 and are never queued, which stops the wave at the grid edge.
        c.state = 3;
        return;
    }
    const char block = (*m_record->m_block)(x, y);
    c.state = block == PathfindInfo::BLOCK_IMPASSABLE ? 3 : 0;
    c.cost = blockCost(block);
}

SearchField::Cell& SearchField::touch(int cell)
{
    // Cells are prepared lazily: only the first touch in a wave reads the block grid, so starting
    // a wave costs nothing per cell.
    if (m_cells[cell].wave != m_wave)
        prepare(cell);
    return m_cells[cell];
}

bool SearchField::start(PathfindInfo* info)
{
    // Every matrix must match this field's dim, since step writes into m_pot by grid coordinates.
    if (info == nullptr || !info->m_pot || !info->m_block || info->m_dim != m_dim || info->m_pot->getXDim() != m_dim ||
        info->m_pot->getYDim() != m_dim || info->m_block->getXDim() != m_dim || info->m_block->getYDim() != m_dim)
    {
        LOG_ERROR("no potential field of %i cells given", m_dim);
        return false;
    }
    float c = info->getCellSize();
    float h = info->getHalfExtent();
    float gx = (info->m_goal.m_x - info->m_center.m_x + h) / c;
    float gy = (info->m_goal.m_y - info->m_center.m_y + h) / c;
    // Callers centre the grid near the goal; a goal outside it has no cell.
    if (!(gx > -1.0f && gy > -1.0f && gx < m_dim && gy < m_dim))
    {
        LOG_ERROR("goal (%f %f) outside the potential field", info->m_goal.m_x, info->m_goal.m_y);
        return false;
    }
    // This field drops its old record and the record drops its old wave; only then are the two
    // linked both ways.
    detach();
    if (info->m_wave != nullptr)
        info->m_wave->detach();
    m_record = info;
    info->m_wave = this;
    // A new count leaves every cell untouched; when the count comes round, all are made so.
    if (++m_wave == 0)
    {
        // The unsigned short wraps to 0 after 65535 waves; resetting every cell to 0 and
        // restarting at 1 keeps 0 meaning untouched.
        for (Cell& cell : m_cells)
            cell.wave = 0;
        m_wave = 1;
    }
    m_heapSize = 0;
    // Truncation also maps gx in (-1, 0) to 0, so a goal up to one cell before the low edge starts
    // in the first cell.
    const int goal = index(static_cast<int>(gx), static_cast<int>(gy));
    Cell& cell = touch(goal);
    // State and potential are set after touch, so the goal is queued at 0 even when its block
    // value is impassable.
    cell.state = 1;
    cell.pot = 0.0f;
    append(goal);
    return true;
}

bool SearchField::step()
{
    const int q = popMin();
    if (q < 0)
    {
        // An empty heap means every reachable cell is final; letting the record go makes readers
        // use m_pot directly.
        detach();
        return false;
    }
    Cell& done = m_cells[q];
    done.state = 2;
    // The finished potential is copied into the record at once, so m_pot holds every cell this
    // wave has finished.
    const float d = done.pot;
    (*m_record->m_pot)(q / m_side - 1, q % m_side - 1) = d;
    // Neighbours in the order of AXIS_X and AXIS_Y.
    const int steps[4] = {1, m_side, -1, -m_side};
    for (int i = 0; i < 4; ++i)
    {
        // Only grid cells are ever queued, so with the border q plus any step stays inside
        // m_cells.
        const int n = q + steps[i];
        Cell& next = touch(n);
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
                // Example: d 0.5, m 1, t 1 gives a = 2 and a potential of 1 - 1/6, about 0.83,
                // below both t and d + m = 1.5. When t equals d, a is infinite and the potential
                // stays t.
                float a = m / (t - d);
                next.pot = t - 1.0f / (a * (a + 1.0f));
            }
            else
            {
                next.pot = d + m;
            }
            // The potential can only fall here, so rising in the heap restores its order.
            siftUp(n);
        }
    }
    return true;
}

void SearchField::finish()
{
    while (step())
    {
    }
}

void SearchField::reach(int x, int y)
{
    const int target = index(x, y);
    // A cell that is never entered never finishes, so the whole wave runs instead of waiting for
    // it.
    if (touch(target).state == 3)
    {
        finish();
        return;
    }
    while (m_cells[target].state != 2)
    {
        // The wave ended before the target finished; the record now holds every potential.
        if (!step())
            return;
    }
    // Cells of the same potential finish first: each cell still waiting then lies higher.
    const float pot = m_cells[target].pot;
    // Afterwards every waiting cell lies strictly higher than the target, so getGradient may treat
    // unfinished neighbours as higher.
    while (m_record != nullptr && m_heapSize > 0 && !(m_heap[1].pot > pot))
        step();
}

float SearchField::potential(int x, int y) const
{
    const Cell& cell = m_cells[index(x, y)];
    // Cells of an older wave or not yet finished report infinity, which getGradient reads as
    // higher than any finished cell.
    if (cell.wave == m_wave && cell.state == 2)
        return cell.pot;
    return std::numeric_limits<float>::infinity();
}

bool SearchField::computeField(PathfindInfo* info, std::unique_ptr<SearchField>& field)
{
    if (info == nullptr || !info->m_pot || !info->m_block)
    {
        LOG_ERROR("no potential field given");
        return false;
    }
    if (!field || field->getDim() != info->m_dim)
        field = std::make_unique<SearchField>(info->m_dim);
    if (!field->start(info))
        return false;
    // Finishing lets the record go, so its m_wave is null afterwards and m_pot is complete.
    field->finish();
    return true;
}

bool SearchFields::start(PathfindInfo* info)
{
    if (info == nullptr)
        return false;
    // A record whose wave still runs restarts it in the same field.
    SearchField* field = info->m_wave;
    if (field == nullptr)
    {
        // A free field of the size, then any free one, then the one whose wave started first.
        auto chosen = m_fields.end();
        for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        {
            if ((*it)->getRecord() != nullptr)
                continue;
            if ((*it)->getDim() == info->m_dim)
            {
                chosen = it;
                break;
            }
            if (chosen == m_fields.end())
                chosen = it;
        }
        // No free field: the pool grows while it is below m_limit.
        if (chosen == m_fields.end() && m_fields.size() < m_limit)
        {
            m_fields.push_back(std::make_unique<SearchField>(info->m_dim));
            chosen = m_fields.end() - 1;
        }
        if (chosen == m_fields.end())
        {
            // Every field is taken: the first holds the wave that started first, and finishing it
            // completes that record's m_pot and frees the field.
            chosen = m_fields.begin();
            (*chosen)->finish();
        }
        // A free field of the wrong size is replaced; it has no record, so its destructor unlinks
        // nothing.
        if ((*chosen)->getDim() != info->m_dim)
            *chosen = std::make_unique<SearchField>(info->m_dim);
        field = chosen->get();
    }
    // The field goes last: the wave that started first leads.
    auto it = std::find_if(m_fields.begin(), m_fields.end(),
                           [field](const std::unique_ptr<SearchField>& f) { return f.get() == field; });
    // Moving the field to the end keeps m_fields ordered by start time, oldest first.
    if (it != m_fields.end())
        std::rotate(it, it + 1, m_fields.end());
    return field->start(info);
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
        // Outside the grid the walker heads straight for the goal.
        dir = info->m_goal - pos;
        return;
    }
    const Matrix2d<char>& block = *info->m_block;
    // Example: with c 0.5 and h 1 (dim 4), an offset of 0.99 gives (0.99 + 1) / 0.5 = 3.98, which
    // is cell 3.
    int dim = info->m_pot->getXDim();
    // Rounding must not lead one cell past the grid either.
    int i = std::min(dim - 1, static_cast<int>((pos.m_x - info->m_center.m_x + h) / c));
    int j = std::min(dim - 1, static_cast<int>((pos.m_y - info->m_center.m_y + h) / c));
    // A wave still running goes on until the cell is final and every cell still waiting lies
    // higher: what follows compares only lower neighbours.
    if (info->m_wave != nullptr)
        info->m_wave->reach(i, j);
    const SearchField* wave = info->m_wave;
    const Matrix2d<float>& values = *info->m_pot;
    // While a wave runs, unfinished cells read as infinity; once it has ended, m_pot holds the
    // values.
    auto pot = [&](int x, int y) { return wave != nullptr ? wave->potential(x, y) : values(x, y); };
    float p0 = pot(i, j);
    auto passable = [&](int x, int y)
    { return values.contains(x, y) && block(x, y) != PathfindInfo::BLOCK_IMPASSABLE; };

    dir = Vector(0.0f, 0.0f);
    // On an impassable cell the walker steps along the axis toward the neighbour with the smallest
    // nonzero potential below 1000000. Zero and infinite potentials are skipped, and dir stays
    // zero when no neighbour qualifies.
    if (block(i, j) == PathfindInfo::BLOCK_IMPASSABLE)
    {
        LOG_DEBUG("blockiertes Feld betreten");
        float best = 1000000.0f;
        for (int k = 0; k < 4; ++k)
        {
            int x = i + AXIS_X[k];
            int y = j + AXIS_Y[k];
            if (!values.contains(x, y))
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
        // Each k together with the next axis l spans one quadrant: a and b are its two axis
        // neighbours and d is the diagonal between them.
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
        // A quadrant counts when both axis neighbours lie below the cell and the diagonal lies
        // below both; each axis is weighted by its drop. Example: p0 5, pa 4 along (0, 1), pb 3
        // along (1, 0) gives g = (2, 1). A later qualifying quadrant overwrites an earlier one.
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

    // Without a qualifying quadrant the single steepest lower neighbour sets the direction; strict
    // > keeps the first of equal drops, and dir stays zero at a local minimum.
    float bestLength = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        int x = i + AXIS_X[k];
        int y = j + AXIS_Y[k];
        if (!passable(x, y) || pot(x, y) >= p0)
            continue;
        Vector g = Vector(static_cast<float>(AXIS_X[k]), static_cast<float>(AXIS_Y[k])) * (p0 - pot(x, y));
        // g * g is the squared length of the drop vector.
        if (g * g > bestLength)
        {
            bestLength = g * g;
            dir = g;
        }
    }
}
