// The solver step's least squares on its actual Jacobians: Miura-ori sheets
// of about 1k, 10k and 100k vertices in the simulation-mode defaults, folded
// for a few steps and then assembled after one more fold actuation. Timed:
// the least-norm correction's symbolic analysis, J J^T, factorisation and
// solve; CGLS with a parallel region per product and CGLS on one team, both
// at the step's tolerance and iteration bound. After the runs a table gives
// the fastest repetition of each, the iterations and the squared linearised
// residual each reaches against the tolerance.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/miura_sheet.h"
#include "core/startup_environment.h"
#include "linalg/cgls.h"
#include "linalg/least_norm.h"
#include "linalg/sparse_matrix.h"
#include "model/forces.h"
#include "model/model.h"

using namespace plm;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// One step's least-squares problem, as Solver::step poses it.
struct Problem {
    std::size_t vertices = 0;
    SparseMatrix J;
    Vector b, motion;
    double tol = 0;
    std::size_t kmax = 0;
};

// Cells per side for about 1k, 10k and 100k vertices.
const int kSides[] = {31, 99, 315};

Problem& problem(int side) {
    static std::map<int, std::unique_ptr<Problem>> cache;
    auto& p = cache[side];
    if (p) return *p;
    p = std::make_unique<Problem>();
    auto model = plm::bench::miura(side, side, 0.3);
    for (int k = 0; k < 2; ++k) {
        actuate_main_creases(*model, 1.0);
        model->solver.step();
        clear_forces(*model);
    }
    actuate_main_creases(*model, 1.0);
    Solver& S = model->solver;
    S.assemble();
    p->vertices = model->vertlist.size();
    p->J = S.jacobian;
    p->J.pack();
    p->b = Vector(S.residual.row);
    p->b.axpby(S.residual, -1.0, 0.0);
    p->motion = S.motion;
    const double m = S.residual.dot(S.residual);
    p->tol = std::max(1e-4 * m, S.precision);
    p->kmax = std::size_t(std::max(S.max_iteration, 0));
    return *p;
}

double residual2(Problem& P, const Vector& d) {
    Vector r = P.b;
    multiply(r, P.J, d, -1.0, 1.0);
    return r.dot(r);
}

// Fastest repetition of every figure per size, for the table.
struct Row {
    double analysis = 1e300, product = 1e300, factorisation = 1e300, solve = 1e300, correction = 1e300;
    double cgls_regions = 1e300, cgls_team = 1e300;
    std::size_t iters_regions = 0, iters_team = 0;
    double res_direct = 0, res_regions = 0, res_team = 0, res_start = 0;
    std::size_t factor_entries = 0, supernodes = 0, largest_front = 0;
    double flops = 0;
};
std::map<int, Row> g_rows;

void keep_min(double& slot, double v) { slot = std::min(slot, v); }

// A fresh analysis every iteration: the first step after a topology change.
void BM_LeastNormAnalysis(benchmark::State& state) {
    Problem& P = problem(int(state.range(0)));
    Row& row = g_rows[int(state.range(0))];
    LeastNormSolver solver;
    for (auto _ : state) {
        solver.forget();
        Vector d = P.motion;
        if (!solver.solve(d, P.J, P.b, P.tol)) state.SkipWithError("least-norm solve failed");
        const LeastNormSolver::Report& r = solver.report();
        state.SetIterationTime(r.analysis);
        keep_min(row.analysis, r.analysis);
    }
    state.counters["vertices"] = double(P.vertices);
}

// The steady state: pattern unchanged, analysis reused.
void BM_LeastNormCorrection(benchmark::State& state) {
    Problem& P = problem(int(state.range(0)));
    Row& row = g_rows[int(state.range(0))];
    LeastNormSolver solver;
    Vector d = P.motion;
    solver.solve(d, P.J, P.b, P.tol);  // analysis outside the timing
    for (auto _ : state) {
        d = P.motion;
        const Clock::time_point t0 = Clock::now();
        const bool ok = solver.solve(d, P.J, P.b, P.tol);
        const double dt = seconds_since(t0);
        if (!ok) state.SkipWithError("least-norm solve failed");
        state.SetIterationTime(dt);
        const LeastNormSolver::Report& r = solver.report();
        keep_min(row.product, r.product);
        keep_min(row.factorisation, r.factorisation);
        keep_min(row.solve, r.solve);
        keep_min(row.correction, dt);
    }
    row.res_direct = residual2(P, d);
    const SparseCholesky::Stats& st = solver.cholesky().stats();
    row.factor_entries = st.factor_entries;
    row.supernodes = st.supernodes;
    row.largest_front = st.largest_front;
    row.flops = st.flops;
    state.counters["vertices"] = double(P.vertices);
}

template <bool Team>
void BM_Cgls(benchmark::State& state) {
    Problem& P = problem(int(state.range(0)));
    Row& row = g_rows[int(state.range(0))];
    Vector d;
    std::size_t k = 0;
    for (auto _ : state) {
        d = P.motion;
        const Clock::time_point t0 = Clock::now();
        k = Team ? solve_cgls_sparse(d, P.J, P.b, P.tol, P.kmax)
                 : solve_cgls_sparse_per_product(d, P.J, P.b, P.tol, P.kmax);
        const double dt = seconds_since(t0);
        state.SetIterationTime(dt);
        keep_min(Team ? row.cgls_team : row.cgls_regions, dt);
    }
    (Team ? row.iters_team : row.iters_regions) = k;
    (Team ? row.res_team : row.res_regions) = residual2(P, d);
    row.res_start = residual2(P, P.motion);
    state.counters["iterations"] = double(k);
    state.counters["vertices"] = double(P.vertices);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int side : kSides) b->Arg(side);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_LeastNormAnalysis)->Apply(sizes);
BENCHMARK(BM_LeastNormCorrection)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Cgls, false)->Name("BM_CglsPerProduct")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Cgls, true)->Name("BM_CglsTeam")->Apply(sizes);

void print_summary() {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    std::printf("\nStep least squares on Miura-ori Jacobians, %d threads, load %.1f, OMP_WAIT_POLICY=%s "
                "(ms, fastest repetition)\n",
                omp_get_max_threads(), load[0], policy ? policy : "(unset)");
    std::printf("%8s %17s %9s %8s | %8s %7s %7s %7s %8s | %9s %5s %9s %5s | %9s %9s %9s %9s\n", "vertices",
                "rows x cols", "L entries", "Gflop", "analysis", "J J^T", "factor", "solve", "correct",
                "cgls-reg", "iters", "cgls-team", "iters", "tol", "|r|^2 LN", "|r|^2 CG", "start");
    for (int side : kSides) {
        const auto it = g_rows.find(side);
        if (it == g_rows.end()) continue;
        const Row& r = it->second;
        Problem& P = problem(side);
        char shape[40];
        std::snprintf(shape, sizeof shape, "%llu x %llu", static_cast<unsigned long long>(P.J.get_row()),
                      static_cast<unsigned long long>(P.J.get_col()));
        const auto ms = [](double s) { return s < 1e299 ? 1e3 * s : 0.0; };
        std::printf("%8zu %17s %9zu %8.2f | %8.1f %7.1f %7.1f %7.1f %8.1f | %9.1f %5zu %9.1f %5zu | %9.2e %9.2e "
                    "%9.2e %9.2e\n",
                    P.vertices, shape, r.factor_entries, r.flops / 1e9, ms(r.analysis), ms(r.product),
                    ms(r.factorisation), ms(r.solve), ms(r.correction), ms(r.cgls_regions), r.iters_regions,
                    ms(r.cgls_team), r.iters_team, P.tol, r.res_direct, r.res_team, r.res_start);
    }
}

}  // namespace

int main(int argc, char** argv) {
    plm::use_startup_environment(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
