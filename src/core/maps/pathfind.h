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

/// One cell of a potential wave.
struct SearchCell
{
    float m_pot = 0.0f;
    int m_x = 0;
    int m_y = 0;
    /// 0 not reached, 1 queued, 2 done.
    int m_state = 0;
    int m_heapIndex = 0;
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

    /// The matrices to work on; they stay with their record.
    void init(Matrix2d<float>* pot, Matrix2d<char>* block);
    /// Fills the potential of every cell the wave reaches; others keep their value.
    void createPotential(int goalX, int goalY);
    /// Removes the cell of the smallest potential; null when the heap is empty.
    SearchCell* popMin();
    /// Restores the heap after the cell's potential fell or it was appended.
    void siftUp(SearchCell* cell);

    /// Runs the potential wave from the record's goal over its block grid in the work field, which
    /// is made anew when missing or of another size; false (an Error line) without matrices or for
    /// a goal outside the grid.
    static bool computeField(PathfindInfo* info, std::unique_ptr<SearchField>& field);
    /// The walking direction (not normalised) at a world position.
    static void getGradient(const PathfindInfo* info, const Vector& pos, Vector& dir);

private:
    void append(SearchCell* cell);
    void swap(int a, int b);

    int m_heapSize = 0;
    int m_dim;
    Matrix2d<float>* m_pot = nullptr;
    Matrix2d<char>* m_block = nullptr;
    Matrix2d<SearchCell> m_cells;
    /// Used from index 1.
    std::vector<SearchCell*> m_heap;
    /// The potentials of the heap's cells, side by side for the sifting.
    std::vector<float> m_heapPot;
};

#endif
