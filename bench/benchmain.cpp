// The benchmark program's entry: Google Benchmark's, unless a benchmark started the program for a
// fresh process (benchmain.h).

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], bench::FRESH_FOREST_ARGUMENT) == 0)
        return bench::generateForestFresh(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
