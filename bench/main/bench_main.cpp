// Entry point of every benchmark program: the libraries registered once, then the benchmarks.

#include "init/vekInitialize.h"
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    vekora::vekInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
