// The mesh adaptation a solve step starts with, on flat Miura-ori sheets whose
// cell diagonals run the long way, so that about half of them flip: the pass
// must stay near-linear in the sheet's size (one refresh for all its flips).
#include <benchmark/benchmark.h>

#include "bench/miura_sheet.h"
#include "core/messages.h"
#include "model/forces.h"
#include "model/model.h"

namespace {

void BM_AdaptMesh(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    plm::ScopedMessageSink quiet;  // progress lines would break up the table
    size_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = plm::bench::miura(n, n, 0.0);
        vertices = m->vertlist.size();
        state.ResumeTiming();
        plm::adapt_mesh(*m);
        benchmark::DoNotOptimize(m->edgelist.size());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}

}  // namespace

BENCHMARK(BM_AdaptMesh)->Arg(31)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(3);
