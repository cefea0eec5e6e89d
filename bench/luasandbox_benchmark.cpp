#include "eventsystem.h"
#include "luasandbox.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
// Restricted text whose few instructions each work for milliseconds: the runs would
// last minutes within the instruction and memory limits.
const char* const SLOW_TEXTS[] = {
    "local s = ('x'):rep(2 ^ 20) while true do s = s:upper():lower() end",
    "local s = ('ab'):rep(2 ^ 21) for i = 1, 1e9 do local t = s:rep(2) end",
    "local s = ('x'):rep(2 ^ 20) local t = {} for i = 1, 1e9 do t[i % 4] = s:reverse() .. i end",
};

/// How long a run of slow restricted text takes to stop with a 200 ms budget; the
/// counter "late_ms" is the time past the deadline.
void BM_RestrictedSlowTextStops(benchmark::State& state)
{
    const int budget = 200;
    EventSystem::init();
    LuaSandbox::setLimits(1000000, 32u << 20, budget);
    double late = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(EventSystem::doRestrictedString(SLOW_TEXTS[state.range(0)], {}));
        late += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() - budget;
    }
    state.counters["late_ms"] = benchmark::Counter(late, benchmark::Counter::kAvgIterations);
    LuaSandbox::setLimits(1000000, 32u << 20);
    EventSystem::cleanup();
}
BENCHMARK(BM_RestrictedSlowTextStops)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
