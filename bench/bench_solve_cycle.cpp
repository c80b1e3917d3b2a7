// The model's part of the main window's idle cycle, without a window: on
// Miura-ori sheets of about 1k and 10k vertices in the start-up state, one
// cycle refreshes what went stale and runs one solve step of the Workspace
// (mesh adaptation, solver, forces cleared), "folding" with the creases
// actuated before it as a held fold key does, "resting" without. The split
// gives the refreshes and the step in ms per cycle. Fixed cycle counts, so
// that instruction counts (valgrind --tool=callgrind) compare run to run.

#include <benchmark/benchmark.h>

#include <iterator>

#include "app/idle_loop.h"
#include "app/workspace.h"
#include "bench/miura_sheet.h"
#include "core/messages.h"
#include "model/forces.h"

using namespace plm;

namespace {

void BM_SolveCycle(benchmark::State& state) {
    const bool folding = state.range(1) != 0;
    const bool layout_shown = state.range(2) != 0;
    ScopedMessageSink quiet;
    Workspace ws;
    ws.apply_startup_settings();
    ws.polyhedra.emplace_back(*bench::miura_short_diagonals(int(state.range(0)), int(state.range(0)), 0.3));
    ws.poly_current = std::prev(ws.polyhedra.end());
    ws.poly_current->solver.set_model(&*ws.poly_current);
    ws.apply_constraints();
    ModelGate gate;
    // The first step builds the rows and the analysis: untimed.
    run_cycle(ws, gate, layout_shown);
    const CycleWork start = ws.work;
    const uint64_t topology = ws.poly_current->revision.topology;
    for (auto _ : state) {
        if (folding) actuate_main_creases(*ws.poly_current, 0.125);
        run_cycle(ws, gate, layout_shown);
    }
    const double k = state.iterations() ? 1e3 / double(state.iterations()) : 0;
    state.counters["vertices"] = double(ws.poly_current->vertlist.size());
    state.counters["geometry_ms"] = (ws.work.geometry_s - start.geometry_s) * k;
    state.counters["layout_ms"] = (ws.work.layout_s - start.layout_s) * k;
    state.counters["step_ms"] = (ws.work.step_s - start.step_s) * k;
    // Steps whose mesh adaptation flipped diagonals: each a new row pattern.
    state.counters["topology_changes"] = double(ws.poly_current->revision.topology - topology);
    state.SetLabel(std::string(folding ? "folding" : "resting") + (layout_shown ? ", layouts shown" : ""));
}

BENCHMARK(BM_SolveCycle)->Args({31, 1, 0})->Args({31, 0, 0})->Args({31, 1, 1})->Iterations(100)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveCycle)->Args({99, 1, 0})->Args({99, 0, 0})->Args({99, 1, 1})->Iterations(20)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
