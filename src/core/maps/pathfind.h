#ifndef VELMORA_PATHFIND_H
#define VELMORA_PATHFIND_H

#include "geometry.h"
#include "matrix2d.h"

#include <memory>
#include <vector>

class SearchField;

/// One potential field of a walking creature: a square grid around a point
/// with a block value per cell (0 to 9 a cost class, BLOCK_IMPASSABLE never
/// entered) and the cost of the way to the goal per cell.
struct PathfindInfo
{
    static constexpr char BLOCK_IMPASSABLE = 'X';
    /// The block value of the cells where a walker would meet a fixed obstacle: entered only at
    /// the highest cost.
    static constexpr char BLOCK_OBSTACLE = 9;

    PathfindInfo() = default;
    /// Lets go of a wave still running for it.
    ~PathfindInfo();
    PathfindInfo(const PathfindInfo&) = delete;
    PathfindInfo& operator=(const PathfindInfo&) = delete;

    /// Makes both matrices side x side.
    void create(int side);
    /// Deletes both matrices.
    void destroy();

    float getCellSize() const { return m_baseSize / m_quality; }
    /// Half the side length of the covered square, world units.
    float getHalfExtent() const { return getCellSize() * 0.5f * m_dim; }
    /// Where a walker at the position comes nearest the point over the cells below
    /// BLOCK_OBSTACLE: the point itself when the walker reaches its cell, else the centre of the
    /// reached cell nearest it. The point too when either lies outside the grid or no cell next
    /// to the walker's is free.
    Vector nearestReachable(const Vector& walker, const Vector& point) const;

    std::unique_ptr<Matrix2d<float>> m_pot;
    std::unique_ptr<Matrix2d<char>> m_block;
    Vector m_goal;
    /// Where the walker of an own field wants to go: m_goal is the nearest point of it that
    /// the walker reaches, or a point on the way to one beyond the grid.
    Vector m_destination;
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
    /// The wave still filling m_pot (SearchFields::start), null once it has ended. Only the cells
    /// it finished hold their potential; SearchField::getGradient runs it as far as it reads.
    SearchField* m_wave = nullptr;
};

/// Computes a potential field: a wave from the goal cell over the block
/// grid, cheapest cells first (a binary heap), each cell's cost of entry
/// given by its block value.
///
/// A wave may stop and go on later: the cells finish in the order of their potential, each final
/// once it finishes, so a gradient that needs a cell's potential and to know that its neighbours
/// lie higher (SearchField::getGradient) needs only the cells up to that potential. What the
/// walkers near the goal read costs a fraction of the whole field.
class SearchField
{
public:
    explicit SearchField(int dim);
    /// Lets go of the record of a wave still running; its cells not finished keep their values.
    ~SearchField();
    int getDim() const { return m_dim; }

    SearchField(const SearchField&) = delete;
    SearchField& operator=(const SearchField&) = delete;

    /// Starts the wave from the record's goal over its block grid, ending a wave still running in
    /// this field; false (an Error line) without matrices or for a goal outside the grid. The wave
    /// runs as far as getGradient reads, or to its end with finish(). Cells it does not reach keep
    /// their potential.
    bool start(PathfindInfo* info);
    /// Runs the wave to its end; the record then holds every potential.
    void finish();
    /// The record whose wave runs in this field, or null.
    PathfindInfo* getRecord() const { return m_record; }

    /// Runs the whole wave for the record in the work field, which is made anew when missing or of
    /// another size; false (an Error line) without matrices or for a goal outside the grid.
    static bool computeField(PathfindInfo* info, std::unique_ptr<SearchField>& field);
    /// The walking direction (not normalised) at a world position; runs the record's wave as far
    /// as the direction needs.
    static void getGradient(const PathfindInfo* info, const Vector& pos, Vector& dir);

private:
    friend struct PathfindInfo;

    /// Index of cell (x, y) in the work arrays, which have a border of one cell around the grid.
    int index(int x, int y) const { return (x + 1) * m_side + y + 1; }
    /// Takes the cell of the smallest potential, makes it final and reaches its neighbours; false
    /// (the record let go) once no cell waits.
    bool step();
    /// Runs the wave until cell (x, y) is final and every cell still waiting lies higher, or to
    /// its end when the cell is never entered.
    void reach(int x, int y);
    /// A finished cell's potential; a cell still waiting lies higher than any finished one.
    float potential(int x, int y) const;
    /// The cell made ready for this wave at its first touch: its cost, and whether it is entered.
    struct Cell;
    Cell& touch(int cell);
    void prepare(int cell);
    void detach();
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
        /// The wave that touched the cell last; an older one means untouched.
        unsigned short wave = 0;
        /// 0 not reached, 1 queued, 2 done, 3 never entered (border or impassable).
        unsigned char state = 0;
    };

    int m_dim;
    int m_side;
    PathfindInfo* m_record = nullptr;
    /// Counts the waves; cells of an older one are untouched.
    unsigned short m_wave = 0;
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

/// The work fields of the waves that run as far as they are read (the World's). A new wave takes
/// the field of its record's earlier wave, a free one or, when all are taken, the field of the
/// wave that started first, which is run to its end.
class SearchFields
{
public:
    explicit SearchFields(size_t limit = 16) : m_limit(limit) {}
    /// Starts the record's wave (SearchField::start).
    bool start(PathfindInfo* info);

private:
    size_t m_limit;
    /// The fields, the wave that started first first.
    std::vector<std::unique_ptr<SearchField>> m_fields;
};

#endif
