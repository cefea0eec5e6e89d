#ifndef VELMORA_BENCHMAIN_H
#define VELMORA_BENCHMAIN_H

// What the benchmark program does besides running benchmarks: a benchmark that needs a fresh
// process starts the program again with an argument of its own.

namespace bench
{
/// core_benchmarks <FRESH_FOREST_ARGUMENT> <dim>: generateForestFresh(dim).
constexpr const char* FRESH_FOREST_ARGUMENT = "--generate-forest-fresh";
/// The generations after the first one in a fresh process.
constexpr int FRESH_RUNS = 9;
int generateForestFresh(int dim);
} // namespace bench

#endif
