// The main of the benchmark programs that need no set-up of their own: they
// run in the environment the program starts itself in.
#include <benchmark/benchmark.h>

#include "core/startup_environment.h"

int main(int argc, char** argv) {
    plm::use_startup_environment(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
