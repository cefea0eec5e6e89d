#ifndef VELMORA_PATHFIND_H
#define VELMORA_PATHFIND_H

#include "geometry.h"
#include "matrix2d.h"

#include <memory>
#include <vector>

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

/// Computes a potential field: a wave from the goal cell over the block
/// grid, cheapest cells first (a binary heap), each cell's cost of entry
/// given by its block value.
class SearchField
{
public:
    explicit SearchField(int dim);
    int getDim() const { return m_dim; }

    SearchField(const SearchField&) = delete;
    SearchField& operator=(const SearchField&) = delete;

    /// The matrices to work on; they stay with their owner.
    void init(Matrix2d<float>* pot, Matrix2d<char>* block);
    /// Fills the potential of every cell the wave from the goal cell reaches; others keep their value.
    /// Does nothing (an Error line) without matrices or for a goal outside the grid.
    void createPotential(int goalX, int goalY);

    /// Runs the potential wave from the record's goal over its block grid in the work field, which
    /// is made anew when missing or of another size; false (an Error line) without matrices or for
    /// a goal outside the grid. Cells the wave does not reach keep their potential.
    static bool computeField(PathfindInfo* info, std::unique_ptr<SearchField>& field);
    /// The walking direction (not normalised) at a world position.
    static void getGradient(const PathfindInfo* info, const Vector& pos, Vector& dir);

private:
    /// The wave from the goal cell, which lies inside the grid.
    void runWave(const Matrix2d<char>& block, Matrix2d<float>& pot, int goalX, int goalY);
    /// Index of cell (x, y) in the work arrays, which have a border of one cell around the grid.
    int index(int x, int y) const { return (x + 1) * m_side + y + 1; }
    void append(int cell);
    /// Restores the heap after the cell's potential fell or it was appended.
    void siftUp(int cell);
    /// Removes the cell of the smallest potential; -1 when the heap is empty.
    int popMin();
    /// Puts the cell at heap position k with its potential.
    void place(int k, int cell, float pot);

    /// What the wave keeps of a cell, together in memory.
    struct Cell
    {
        float pot = 0.0f;
        /// Cost of entering the cell.
        float cost = 0.0f;
        int heapIndex = 0;
        /// 0 not reached, 1 queued, 2 done, 3 never entered (border or impassable).
        unsigned char state = 0;
    };

    int m_dim;
    int m_side;
    Matrix2d<float>* m_pot = nullptr;
    Matrix2d<char>* m_block = nullptr;
    /// The cells of the bordered grid.
    std::vector<Cell> m_cells;
    int m_heapSize = 0;
    /// A cell in the heap with its potential.
    struct Entry
    {
        float pot;
        int cell;
    };
    /// Used from position 1.
    std::vector<Entry> m_heap;
};

#endif
