#include "pathfind.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
/// The wave of a field of the size a player's field has for small walkers (129 x 129 cells of a
/// quarter unit), from its centre over ground with scattered creatures (cost classes 3 to 6) and
/// obstacles, the same in every run.
void BM_PathField129(benchmark::State& state)
{
    PathfindInfo info;
    info.create(129);
    info.m_baseSize = 1.0f;
    info.m_quality = 4;
    info.m_center = Vector(100.0f, 100.0f);
    info.m_goal = info.m_center;
    unsigned random = 7;
    for (int x = 0; x < 129; ++x)
    {
        for (int y = 0; y < 129; ++y)
        {
            random = random * 1103515245u + 12345u;
            const unsigned roll = (random >> 16) % 100;
            char block = 0;
            if (roll < 6)
                block = PathfindInfo::BLOCK_IMPASSABLE;
            else if (roll < 16)
                block = static_cast<char>(3 + roll % 4);
            (*info.m_block)(x, y) = block;
        }
    }
    (*info.m_block)(64, 64) = 0;
    std::unique_ptr<SearchField> field;
    for (auto _ : state)
    {
        SearchField::computeField(&info, field);
        benchmark::DoNotOptimize((*info.m_pot)(0, 0));
    }
    state.counters["seconds_per_cell"] =
        benchmark::Counter(129 * 129, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathField129)->Unit(benchmark::kMicrosecond);
} // namespace
