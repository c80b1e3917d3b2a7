// The discretisations on Miura-ori sheets of about 1k and 10k vertices:
// lattice snapping and the corner targets (one pass each), and the two that
// solve as they go: Discretize Length (a solver step per facet taken) and
// Developablize (up to 16 steps per vertex freed). Each reports its solver
// steps and where their time goes: the steps' assembly (rows, Jacobian,
// motion), their least squares and line search, and the refresh between
// steps (layouts, rows, mesh adaptation) as the rest of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "bench/miura_sheet.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/change.h"
#include "model/constraints/constraint.h"
#include "model/constraints/constraint_set.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "pattern/discretize.h"
#include "pattern/lattice_snap.h"
#include "pattern/singularities.h"

namespace {

using Clock = std::chrono::steady_clock;
using Opt = plm::ConstraintOptions;
using plm::pi;

// Cells each way for about 1k and 10k vertices.
constexpr int small_sheet = 31;  // 32 x 32 = 1024 vertices
constexpr int large_sheet = 99;  // 100 x 100 = 10000 vertices
constexpr double fold = 0.4;

void report_run(benchmark::State& state, const plm::SolveRun& run, double seconds, std::size_t vertices) {
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["taken"] = static_cast<double>(run.taken);
    state.counters["steps"] = static_cast<double>(run.steps);
    if (run.steps == 0 || seconds <= 0) return;
    const plm::Solver::StepTimes& t = run.times;
    state.counters["ms_per_step"] = 1e3 * t.total / static_cast<double>(run.steps);
    state.counters["assemble_%"] = 100 * t.assemble / seconds;
    state.counters["lsq_%"] = 100 * t.least_squares / seconds;
    state.counters["search_%"] = 100 * t.line_search / seconds;
    state.counters["between_%"] = 100 * (seconds - t.total) / seconds;
}

void BM_SnapToLattice(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    plm::ScopedMessageSink quiet;
    std::size_t vertices = 0;
    // Made and freed outside the timing.
    std::unique_ptr<plm::Model> m;
    for (auto _ : state) {
        state.PauseTiming();
        m.reset();
        m = plm::bench::miura(n, n, fold);
        vertices = m->vertlist.size();
        state.ResumeTiming();
        benchmark::DoNotOptimize(plm::snap_to_lattice(*m, 64, "Icosa(10D)"));
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_DiscreteSectorTargets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    plm::ScopedMessageSink quiet;
    auto m = plm::bench::miura(n, n, fold);
    for (auto _ : state) benchmark::DoNotOptimize(plm::set_discrete_sector_targets(*m, 8));
    state.counters["vertices"] = static_cast<double>(m->vertlist.size());
}

// Edges with both halves in a facet.
std::size_t interior_edges(const plm::Model& m) {
    std::size_t halves = 0;
    for (const plm::Edge& e : m.edgelist) halves += e.face && e.pair && e.pair->face;
    return halves / 2;
}

// Every edge rigid but those of the first `facets` facets reached
// breadth-first from the first part's root: Discretize Length then takes
// about that many facets, each with a step on the whole sheet.
void free_first_facets(plm::Model& m, std::size_t facets) {
    plm::count_parts(m);
    for (plm::Edge& e : m.edgelist) e.rigid = true;
    std::deque<plm::Face*> queue{m.roots.front()->face};
    std::unordered_set<plm::Face*> seen{queue.front()};
    for (std::size_t taken = 0; taken < facets && !queue.empty(); ++taken) {
        plm::Face* f = queue.front();
        queue.pop_front();
        plm::Edge* h = f->edge;
        do {
            h->rigid = h->pair->rigid = false;
            if (h->pair->face && seen.insert(h->pair->face).second) queue.push_back(h->pair->face);
            h = h->next;
        } while (h != f->edge);
    }
}

// In simulation mode, as the program starts: every edge's length row is
// driven to its new rest length by the step after each facet. state.range(1)
// facets are left free (0: all of them); the estimate for the whole sheet is
// the cost per facet times the facets a whole run takes (one per part and
// one per interior edge).
void BM_DiscretizeLengths(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto free_facets = static_cast<std::size_t>(state.range(1));
    plm::ScopedMessageSink quiet;
    plm::SolveRun run;
    double seconds = 0;
    std::size_t vertices = 0, whole = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = plm::bench::miura(n, n, fold);
        vertices = m->vertlist.size();
        whole = 1 + interior_edges(*m);
        if (free_facets > 0) free_first_facets(*m, free_facets);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        run = plm::discretize_lengths(*m, 2, 1.0);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    report_run(state, run, seconds, vertices);
    if (run.taken > 0)
        state.counters["whole_run_s"] = seconds / static_cast<double>(run.taken) * static_cast<double>(whole);
}

// A Miura-ori sheet under a gentle bump, so that its vertices are no longer
// developable, at rest in its new shape; design mode with developability and
// the attractors, as Developablize sets them.
std::unique_ptr<plm::Model> bumped_sheet(int n) {
    auto m = plm::bench::miura(n, n, fold);
    const double span = n;
    for (plm::Vert& v : m->vertlist)
        v.pos.z += 0.05 * span * std::sin(pi * v.pos.x / span) * std::sin(pi * v.pos.y / span);
    plm::positions_changed(*m);
    plm::take_rest_lengths(*m);
    m->option[Opt::lock_lengths] = false;
    m->option[Opt::develop] = true;
    m->option[Opt::approximate] = true;
    plm::set_constraints(*m);
    return m;
}

// state.range(1) vertices are freed (the rest stay singular); the estimate
// for freeing every interior vertex is the cost per vertex freed times their
// number.
void BM_ReduceSingularities(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto freed = static_cast<std::uint64_t>(state.range(1));
    plm::ScopedMessageSink quiet;
    plm::SolveRun run;
    double seconds = 0;
    std::size_t vertices = 0;
    std::uint64_t interior = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = bumped_sheet(n);
        vertices = m->vertlist.size();
        interior = 0;
        for (const plm::Vert& v : m->vertlist) interior += !v.boundary;
        const std::uint64_t keep = freed >= interior ? 0 : interior - freed;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        run = plm::reduce_singularities(*m, keep);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    report_run(state, run, seconds, vertices);
    if (run.taken > 0)
        state.counters["whole_run_s"] = seconds / static_cast<double>(run.taken) * static_cast<double>(interior);
}

}  // namespace

// The machine may be busy: the least of several runs is the figure.
static double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_SnapToLattice)
    ->Arg(small_sheet)
    ->Arg(large_sheet)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly();
BENCHMARK(BM_DiscreteSectorTargets)
    ->Arg(small_sheet)
    ->Arg(large_sheet)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly();
BENCHMARK(BM_DiscretizeLengths)
    ->Args({small_sheet, 0})
    ->Args({large_sheet, 200})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_ReduceSingularities)
    ->Args({small_sheet, 1 << 20})
    ->Args({large_sheet, 100})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
