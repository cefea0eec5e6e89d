// MapGenerator: the base map, its heights and the order of the steps.

#include "mapgenerator.h"

#include "dataloadutil.h"
#include "disjointset.h"
#include "heapreserve.h"
#include "logger.h"
#include "objectfactory.h"
#include "random.h"
#include "region.h"
#include "regiondata.h"
#include "world.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <queue>
#include <utility>

namespace
{
// Each attempt builds a new region and base map but draws on from where the previous attempt left
// the generator, so a failed attempt is followed by a different layout, while the whole series
// still repeats for the same seed.
const int MAX_ATTEMPTS = 10;
/// Keeps the objects in the state they were created in.
const int STATE_KEEP = 30;

/// Seeds the generator; 0 stands for the clock.
void seed(uint32_t value)
{
    Random::srand(value != 0 ? value : static_cast<uint32_t>(time(nullptr)));
}

/// The four neighbours in the order the growth and the flood fill visit them.
const int NEIGHBOURS_4[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// The diagonals come after the four sides; only the ring growth of fillBaseMap uses all eight, so
// its rings also cover the cells diagonal to a border cell.
const int NEIGHBOURS_8[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
} // namespace

const int MapGenerator::DIRECTION_STEPS[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
const char* const MapGenerator::DIRECTION_NAMES[4] = {"west", "east", "north", "south"};

void MapGenerator::prepareHeap(const RegionData& data)
{
    // A generated forest holds up to about 800 bytes per cell (its objects, their cells and the
    // indexes that file them), a small one up to 1000; the heap's own blocks and what a region
    // holds whatever its size come on top.
    const size_t BYTES_PER_CELL = 1024;
    // The sizes are multiplied in size_t so that large sides do not overflow int: a 128 by 128
    // region reserves 1 MiB plus 16 MiB. A side of 0 or less reserves nothing.
    const size_t FIXED_BYTES = 1 << 20;
    if (data.m_dimx > 0 && data.m_dimy > 0)
        reserveHeap(FIXED_BYTES + BYTES_PER_CELL * static_cast<size_t>(data.m_dimx) * static_cast<size_t>(data.m_dimy));
}

bool MapGenerator::checkRegionData(const RegionData& data)
{
    // Checked before any map of that size is made.
    if (data.m_dimx < dataload::MIN_REGION_SIDE || data.m_dimy < dataload::MIN_REGION_SIDE ||
        data.m_dimx > dataload::MAX_REGION_SIDE || data.m_dimy > dataload::MAX_REGION_SIDE)
    {
        LOG_ERROR("region %s: dimx and dimy must be from %i to %i, not %i x %i", data.m_name.c_str(),
                  dataload::MIN_REGION_SIDE, dataload::MAX_REGION_SIDE, data.m_dimx, data.m_dimy);
        return false;
    }
    // The growth of the walkable area must reach its target before every cell is taken.
    if (data.m_regionTemplate.empty() && !(data.m_areaPercent <= 1.0f))
    {
        // The test is negated so that a NaN share is rejected too; a region made from a template
        // grows no area and skips it.
        LOG_ERROR("region %s: area_percent must not exceed 1, not %f", data.m_name.c_str(),
                  static_cast<double>(data.m_areaPercent));
        return false;
    }
    return true;
}

Region* MapGenerator::createRegion(const RegionData& data, MapReport* report)
{
    World* world = World::getWorld();
    return createRegionFromSeed(data, world != nullptr ? world->getSeed() : 0, report);
}

Region* MapGenerator::createRegionFromSeed(const RegionData& data, int worldSeed, MapReport* report)
{
    if (!checkRegionData(data))
        return nullptr;

    // The generation reseeds; the game's sequence goes on from a value drawn before.
    int r = Random::rand();
    // Drawn before reseeding and used as the seed after a success, so the caller's random sequence
    // goes on from a value that depends on where it stood rather than on the generation.
    int savedSeed = static_cast<int>(static_cast<float>(r) / 32768.0f * 2147483648.0);
    // Unsigned arithmetic, so the product and sum wrap instead of overflowing; a negative id is
    // converted through int32_t first.
    seed(static_cast<uint32_t>(static_cast<int32_t>(data.m_id)) * 84859u + static_cast<uint32_t>(worldSeed));

    const bool generated = data.m_regionTemplate.empty();
    if (!generated && ObjectFactory::getObjectGroup(data.m_regionTemplate) == nullptr)
    {
        LOG_ERROR("unknown object group %s", data.m_regionTemplate.c_str());
        return nullptr;
    }

    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt)
    {
        MapReport attemptReport;
        attemptReport.m_attempts = attempt;
        // The base map has half the region's side in cells, e.g. 64 by 64 for a 128 by 128 region;
        // a region made from a template leaves it untouched.
        BaseMap baseMap(data.m_dimx / 2, data.m_dimy / 2);
        std::unique_ptr<Region> region(new Region(data.m_dimx, data.m_dimy, data.m_id, data.m_name, &data));
        if (generated)
            createBaseMap(baseMap, data);

        for (const auto& environment : data.m_environments)
            region->getEnvironments().insert(environment);
        // The heights are octaves from a quarter of the shorter side down to 1 with persistence
        // 0.4, so coarse hills dominate; there is no edge ramp.
        createFractalNoise(region->getHeight(), std::min(data.m_dimx, data.m_dimy) / 4, 0.4f, false);

        bool success = true;
        if (generated)
        {
            success = insertGroupTemplates(baseMap, *region, data, &attemptReport);
        }
        else
        {
            // Base cells are 8 world units and there are dimx / 2 of them, so the region spans 4 *
            // dimx world units and its centre lies at 2 * dimx.
            float x = data.m_dimx * 2.0f;
            float y = data.m_dimy * 2.0f;
            region->createObjectGroup(data.m_regionTemplate, x, y, 0.0f, "", STATE_KEEP);
            attemptReport.m_groups.push_back(MapReport::Group{data.m_regionTemplate, Vector(x, y), 0.0f, ""});
        }

        region->setEventsFromData(&data);
        region->setReviveLocation(data.m_reviveLocation);
        region->setGround(data.m_ground);

        if (success)
        {
            // createBorder runs before the exits and spawn points, so its entry_ and exit_
            // locations and reserved corridors are in place when they look at the base map.
            if (generated)
                createBorder(baseMap, *region, data, &attemptReport);
            createExits(generated ? &baseMap : nullptr, *region, data);
            if (generated)
                createSpawnpoints(baseMap, *region, data);
        }
        if (report != nullptr)
        {
            // The base map is copied before the move; since every attempt overwrites the report,
            // it ends holding the last attempt.
            attemptReport.m_baseMap = baseMap;
            *report = std::move(attemptReport);
        }
        if (success)
        {
            seed(static_cast<uint32_t>(savedSeed));
            // The unique_ptr frees the region of a failed attempt at the end of the iteration;
            // release hands a successful one to the caller.
            return region.release();
        }
        LOG_DEBUG("not successful");
    }
    return nullptr;
}

void MapGenerator::createFractalNoise(Matrix2d<float>& grid, int startSize, float persistence, bool edgeRamp)
{
    const int rows = grid.getXDim();
    const int columns = grid.getYDim();
    const int smaller = std::min(rows, columns);
    Matrix2d<float> lattice(rows + 1, columns + 1);
    // One weight per offset inside an octave cell; the size never exceeds the shorter side, so
    // this length suffices.
    std::vector<float> fraction(smaller > 0 ? smaller : 0);

    int size = startSize;
    if (startSize > rows || startSize > columns)
        size = smaller;
    float amplitude = 1.0f;
    while (size > 0)
    {
        // Enough lattice cells for every grid row: for 64 rows and size 16, 62 / 16 + 2 = 5 cells
        // span rows 0 to 79, and rows past 63 are skipped below. The lattice holds rows + 1
        // points, so lr + 1 stays inside.
        int latticeRows = (rows - 2) / size + 2;
        int latticeColumns = (columns - 2) / size + 2;
        for (int lr = 0; lr <= latticeRows; ++lr)
        {
            for (int lc = 0; lc <= latticeColumns; ++lc)
                lattice(lr, lc) = Random::randomFloat() * amplitude;
        }

        if (size == 1)
        {
            for (int r = 0; r < rows; ++r)
            {
                for (int c = 0; c < columns; ++c)
                    grid(r, c) += lattice(r, c);
            }
        }
        else
        {
            float step = 1.0f / static_cast<float>(size);
            for (int t = 0; t < size; ++t)
                fraction[t] = static_cast<float>(t) * step;
            for (int lr = 0; lr < latticeRows; ++lr)
            {
                for (int lc = 0; lc < latticeColumns; ++lc)
                {
                    for (int dr = 0; dr < size; ++dr)
                    {
                        for (int dc = 0; dc < size; ++dc)
                        {
                            int r = lr * size + dr;
                            int c = lc * size + dc;
                            if (r >= rows || c >= columns)
                                continue;
                            float fr = fraction[dr];
                            float fc = fraction[dc];
                            // Bilinear interpolation between the four surrounding lattice values:
                            // at dr = 4 with size 16, fr = 0.25, so the upper lattice row weighs
                            // 0.75.
                            grid(r, c) += lattice(lr, lc) * (1.0f - fc) * (1.0f - fr) +
                                          lattice(lr + 1, lc) * (1.0f - fc) * fr +
                                          lattice(lr, lc + 1) * fc * (1.0f - fr) + lattice(lr + 1, lc + 1) * fc * fr;
                        }
                    }
                }
            }
        }
        size = size / 2;
        // With a start size of 16 and persistence 0.4, sizes 16, 8, 4, 2 and 1 add amplitudes 1,
        // 0.4, 0.16, 0.064 and 0.0256.
        amplitude = amplitude * persistence;
    }

    float minimum = 1000000.0f;
    float maximum = 0.0f;
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            minimum = std::min(minimum, grid(r, c));
            maximum = std::max(maximum, grid(r, c));
        }
    }
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            // A flat grid is only shifted to all zeros, avoiding a division by zero.
            if (maximum == minimum)
                grid(r, c) = grid(r, c) - minimum;
            else
                grid(r, c) = (grid(r, c) - minimum) / (maximum - minimum);
        }
    }

    if (!edgeRamp)
        return;
    float t = std::min(std::min(static_cast<float>(columns) / 3.0f, static_cast<float>(rows) / 3.0f), 5.0f);
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            int d = std::min(std::min(r, rows - 1 - r), std::min(c, columns - 1 - c));
            float distance = static_cast<float>(d);
            if (distance < t)
                grid(r, c) = (t - distance) / t + distance * grid(r, c) / t;
        }
    }
}

void MapGenerator::createBaseMap(BaseMap& baseMap, const RegionData& data)
{
    const int w = baseMap.getXDim();
    const int h = baseMap.getYDim();
    if (w == 0 || h == 0)
        return;
    Matrix2d<float> noise(w, h);
    // The ramp raises the edges, so the growth of the walkable area starts away from the rim.
    createFractalNoise(noise, data.m_granularity / 2, data.m_complexity, true);
    fillBaseMap(baseMap, noise, data.m_areaPercent);
}

void MapGenerator::fillBaseMap(BaseMap& baseMap, const Matrix2d<float>& noise, float areaPercent)
{
    const int w = baseMap.getXDim();
    const int h = baseMap.getYDim();
    if (w == 0 || h == 0)
        return;

    // Lowest noise first; equal keys come out by the higher cell index.
    std::priority_queue<std::pair<float, int>> heap;
    // std::priority_queue pops the largest pair, so storing 1 - noise brings the lowest noise
    // first; the index i * h + j is split again by / h and % h.
    for (int i = 0; i < w; ++i)
    {
        for (int j = 0; j < h; ++j)
            heap.push(std::make_pair(1.0f - noise(i, j), i * h + j));
    }

    DisjointSet cells(w * h);
    // A 32 by 32 base map with share 0.5 stops once one set holds 512 cells.
    const double target = static_cast<double>(w * h) * areaPercent;
    int ci = 0;
    int cj = 0;
    float threshold = 0.0f;
    while (!heap.empty())
    {
        int index = heap.top().second;
        heap.pop();
        ci = index / h;
        cj = index % h;
        threshold = noise(ci, cj);
        for (const auto& step : NEIGHBOURS_4)
        {
            int ni = ci + step[0];
            int nj = cj + step[1];
            // Neighbours no higher than the current cell join its set, so each set is a connected
            // region below the current level.
            if (baseMap.contains(ni, nj) && noise(ni, nj) <= threshold)
                cells.unite(ni * h + nj, index);
        }
        // The first cell whose set reaches the target gives the seed and the level of the flood
        // fill below.
        if (cells.getSize(index) >= target)
            break;
    }
    // The small margin lets cells at the level itself join the fill.
    threshold = static_cast<float>(threshold + 0.01);

    // Flood fill of the area below the threshold; the cells that stop it are the first border cells.
    const std::pair<int, int> separator(-1, -1);
    std::deque<std::pair<int, int>> open;
    std::deque<std::pair<int, int>> border;
    // Only cells still OUTSIDE are visited, so each cell becomes FREE or BORDER once; the cells
    // above the level seed the ring growth.
    baseMap(ci, cj) = basemap::FREE;
    open.push_back(std::make_pair(ci, cj));
    while (!open.empty())
    {
        std::pair<int, int> cell = open.front();
        open.pop_front();
        for (const auto& step : NEIGHBOURS_4)
        {
            int ni = cell.first + step[0];
            int nj = cell.second + step[1];
            if (!baseMap.contains(ni, nj) || baseMap(ni, nj) != basemap::OUTSIDE)
                continue;
            if (noise(ni, nj) <= threshold)
            {
                baseMap(ni, nj) = basemap::FREE;
                open.push_back(std::make_pair(ni, nj));
            }
            else
            {
                baseMap(ni, nj) = basemap::BORDER;
                border.push_back(std::make_pair(ni, nj));
            }
        }
    }

    // Three more rings of border cells around those.
    border.push_back(separator);
    // The separator ends a ring: each time it is popped the count rises and it is pushed again
    // behind the cells just added. After the third separator the loop stops, leaving three rings
    // beyond the first border cells.
    int rings = 0;
    while (!border.empty() && rings < 3)
    {
        std::pair<int, int> cell = border.front();
        border.pop_front();
        if (cell == separator)
        {
            ++rings;
            border.push_back(separator);
            continue;
        }
        for (const auto& step : NEIGHBOURS_8)
        {
            int ni = cell.first + step[0];
            int nj = cell.second + step[1];
            if (baseMap.contains(ni, nj) && baseMap(ni, nj) == basemap::OUTSIDE)
            {
                baseMap(ni, nj) = basemap::BORDER;
                border.push_back(std::make_pair(ni, nj));
            }
        }
    }
}
