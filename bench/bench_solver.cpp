// One solver step on Miura-ori sheets of about 1k, 10k and 100k vertices in
// the simulation-mode defaults (every edge length held, step limiter on), with
// a fold actuation before each step so that the step has work. The time of a
// step is split into assembly, least squares, line search and the rest; after
// the runs a summary table is printed with a checksum of the final positions,
// which must not change when the step is made faster. With repetitions the
// table shows the fastest one. The summary also gives the first step apart
// (it builds the rows and the factorisation's analysis) with the rate of the
// later ones, and a scaling line of time per step against vertices.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bench/miura_sheet.h"
#include "core/startup_environment.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/model.h"

using namespace plm;

namespace {

using plm::Model;
using plm::bench::miura;

struct Row {
    int64_t vertices = 0;
    int steps = 0;
    double assemble = 0, least_squares = 0, line_search = 0, total = 0;
    double first = 0;  // the first step, which also builds the rows and the analysis
    double iterations = 0, factorisations = 0, probes = 0;
    uint64_t checksum = 0;
    // Parts of the assembly and of the exact projection: of the first step,
    // and summed over the later ones.
    struct Split {
        double rows = 0, actuation = 0, actuation_solve = 0, jacobian = 0, product = 0, analysis = 0, factorisation = 0, solve = 0;
        int ahead = 0;  // steps whose J*J^T values and factorisation were made beside the actuation
        void add(const Solver::StepTimes& t) {
            ahead += t.exact.ahead ? 1 : 0;
            rows += t.rows;
            actuation += t.actuation;
            actuation_solve += t.actuation_solve;
            jacobian += t.jacobian;
            product += t.exact.product;
            analysis += t.exact.analysis;
            factorisation += t.exact.factorisation;
            solve += t.exact.solve;
        }
    } first_split, later_split;
};
std::map<int64_t, Row> g_rows;

uint64_t position_checksum(const Model& m) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the position bits
    for (const plm::Vert& v : m.vertlist)
        for (int i = 0; i < 3; ++i) {
            uint64_t bits;
            const double x = v.pos(i);
            std::memcpy(&bits, &x, sizeof bits);
            for (int k = 0; k < 8; ++k) h = (h ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ull;
        }
    return h;
}

// One step after a fold actuation, timed as the benchmark's iteration time;
// returns that time in seconds.
double timed_step(benchmark::State& state, Model& model) {
    actuate_main_creases(model, 1.0);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = model.solver.step();
    const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(dt);
    if (!ok) state.SkipWithError("step failed");
    clear_forces(model);
    return dt;
}

// The Miura-ori sheet of range(0) cells per side; null, with the benchmark
// skipped, when it cannot be built.
std::unique_ptr<Model> sheet_for(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto model = miura(n, n, 0.3);
    if (!model) state.SkipWithError("the sheet could not be built");
    return model;
}

void BM_SolverStep(benchmark::State& state) {
    auto model = sheet_for(state);
    if (!model) return;
    Row row;
    row.vertices = static_cast<int64_t>(model->vertlist.size());
    for (auto _ : state) {
        const double dt = timed_step(state, *model);
        const Solver::StepTimes& t = model->solver.last_step_times;
        row.assemble += t.assemble;
        row.least_squares += t.least_squares;
        row.line_search += t.line_search;
        if (row.steps == 0) row.first = dt;
        (row.steps == 0 ? row.first_split : row.later_split).add(t);
        row.total += dt;
        row.iterations += double(t.iterations);
        row.factorisations += t.factorisations;
        row.probes += t.probes;
        ++row.steps;
    }
    row.checksum = position_checksum(*model);
    const double k = row.steps ? 1.0 / row.steps : 0;
    state.counters["vertices"] = double(row.vertices);
    state.counters["assemble_ms"] = 1e3 * row.assemble * k;
    state.counters["lsq_ms"] = 1e3 * row.least_squares * k;
    state.counters["search_ms"] = 1e3 * row.line_search * k;
    state.counters["rest_ms"] = 1e3 * (row.total - row.assemble - row.least_squares - row.line_search) * k;
    state.counters["cgls_iter"] = row.iterations * k;
    state.counters["factorisations"] = row.factorisations * k;
    state.counters["steps_per_s"] = benchmark::Counter(double(row.steps), benchmark::Counter::kIsRate);
    // With repetitions the table keeps the fastest run: the machine is shared.
    auto it = g_rows.find(row.vertices);
    if (it == g_rows.end() || row.total < it->second.total) g_rows[row.vertices] = row;
}

// Cells per side for about 1k, 10k and 100k vertices; fixed step counts, so
// that every run folds the same sheets the same way.
BENCHMARK(BM_SolverStep)->Arg(31)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverStep)->Arg(99)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverStep)->Arg(315)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One step with the Shaky switch on (equilibrium rows with force-density
// unknowns at every interior vertex) on a sheet of about 1.6k vertices.
void BM_SolverStepShaky(benchmark::State& state) {
    auto model = sheet_for(state);
    if (!model) return;
    model->option[ConstraintOptions::shaky] = true;
    set_constraints(*model);
    for (auto _ : state) timed_step(state, *model);
    const Solver::StepTimes& t = model->solver.last_step_times;
    state.counters["vertices"] = double(model->vertlist.size());
    state.counters["unknowns"] = double(model->solver.X.row);
    state.counters["cgls_iter"] = double(t.iterations);
    state.counters["factorisations"] = t.factorisations;
}
BENCHMARK(BM_SolverStepShaky)->Arg(39)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void print_summary() {
    std::printf("\nSolver::step on Miura-ori sheets, simulation mode, fold actuation (ms per step, %d threads)\n",
                omp_get_max_threads());
    std::printf("%9s %6s %9s %9s %9s %9s %9s %9s %9s %9s %7s %7s %7s  %s\n", "vertices", "steps", "assembly", "lsq",
                "search", "rest", "total", "steps/s", "first", "later/s", "iters", "facts", "probes", "checksum");
    for (const auto& [v, r] : g_rows) {
        const double k = r.steps ? 1e3 / r.steps : 0;
        const double rest = r.total - r.assemble - r.least_squares - r.line_search;
        const double per_step = 1.0 / std::max(r.steps, 1);
        // The steps after the first are those of a live fold: rows and
        // analysis kept from the step before.
        const double later = r.steps > 1 && r.total > r.first ? (r.steps - 1) / (r.total - r.first) : 0.0;
        std::printf("%9lld %6d %9.2f %9.2f %9.2f %9.2f %9.2f %9.1f %9.2f %9.1f %7.1f %7.2f %7.1f  %016llx\n",
                    static_cast<long long>(v), r.steps, r.assemble * k, r.least_squares * k,
                    r.line_search * k, rest * k, r.total * k, r.total > 0 ? r.steps / r.total : 0.0,
                    1e3 * r.first, later,
                    r.iterations * per_step, r.factorisations * per_step, r.probes * per_step,
                    static_cast<unsigned long long>(r.checksum));
    }
    std::printf("\nsplit (ms): conditions rebuilt, fold actuation (of it its CGLS), Jacobian; of the exact projection J*J^T values,"
                " analysis, factorisation, solve;\nbeside: steps whose analysis, J*J^T values and factorisation ran on a"
                " thread of their own beside the actuation (off the step's path but for the wait at its end)\n");
    std::printf("%9s %6s %9s %9s %9s %9s %9s %9s %9s %9s %7s\n", "vertices", "steps", "rows", "actuation", "act.cgls",
                "jacobian", "JJt", "analysis", "factor", "solve", "beside");
    for (const auto& [v, r] : g_rows) {
        const auto line = [&](const char* which, const Row::Split& s, double k) {
            std::printf("%9lld %6s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %7d\n", static_cast<long long>(v),
                        which, 1e3 * s.rows * k, 1e3 * s.actuation * k, 1e3 * s.actuation_solve * k,
                        1e3 * s.jacobian * k, 1e3 * s.product * k,
                        1e3 * s.analysis * k, 1e3 * s.factorisation * k, 1e3 * s.solve * k, s.ahead);
        };
        line("first", r.first_split, 1.0);
        if (r.steps > 1) line("later", r.later_split, 1.0 / (r.steps - 1));
    }
    // Scaling: time per step against vertices, as ms per 1k vertices and as
    // the exponent between neighbouring sizes (1 is linear).
    std::printf("scaling (ms per step per 1k vertices; exponent to the next size):");
    const Row* previous = nullptr;
    for (const auto& [v, r] : g_rows) {
        const double ms = r.steps ? 1e3 * r.total / r.steps : 0;
        if (previous && previous->total > 0 && r.total > 0 && previous->vertices > 0) {
            const double before = 1e3 * previous->total / std::max(previous->steps, 1);
            std::printf("  -> x^%.2f ->", std::log(ms / before) / std::log(double(v) / double(previous->vertices)));
        }
        std::printf("  %lldk: %.2f", static_cast<long long>(v / 1000), v > 0 ? ms * 1e3 / double(v) : 0.0);
        previous = &r;
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    plm::use_startup_environment(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The repair and the part count print progress lines; keep the table readable.
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
