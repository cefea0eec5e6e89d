/*
 * Times a round trip of an int, a float and a string with spaces, written then read back through a
 * new string stream and converter each iteration.
 */
#include "stdstreamconv.h"

#include <benchmark/benchmark.h>

#include <sstream>

static void BM_TextFormWriteRead(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::stringstream stream;
        StdStreamConv cv(&stream);
        cv.writeInt(42);
        cv.writeFloat(1.5f);
        cv.writeString("a b c");
        int i;
        float f;
        std::string s;
        cv.readInt(i);
        cv.readFloat(f);
        cv.readString(s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_TextFormWriteRead);
