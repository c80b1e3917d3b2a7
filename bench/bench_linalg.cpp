// Sparse least squares shaped like a fold model's Jacobian: the packed
// products, assembly and packing, and CGLS against Eigen's
// LeastSquaresConjugateGradient with an identity preconditioner, on one and
// on all cores. After the runs a summary table is printed.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/startup_environment.h"
#include "linalg/dense.h"
#include "linalg/sparse_matrix.h"
#include "linalg/cgls.h"
#include "linalg/math_threads.h"

using namespace plm;

namespace {

// Iterations per CG solve. Tolerance 0 is passed with it so that both solvers do this same amount
// of work, and the summary divides solve times by it to get time per iteration.
constexpr int kCgIterations = 50;
// Requested vertex counts, rounded up to a square grid by build_problem: 1000 becomes 32 x 32 =
// 1024 and 100000 becomes 317 x 317 = 100489. The requested value, not the rounded one, is the
// benchmark argument and the key of the problem cache and the result table.
const int64_t kSizes[] = {1000, 10000, 100000};

// Edge-length rows of a triangulated grid sheet: one row per edge, the edge
// vector at the three unknowns of one end and its negation at the other.
struct Problem {
    std::size_t vertices = 0, rows = 0, cols = 0;
    // Kept after the build because the assembly benchmarks replay them. There are six per row, and
    // no position occurs twice.
    std::vector<Eigen::Triplet<double>> triplets;
    SparseMatrix A;
    Vector b;
    // The same matrix in both storage orders, so Eigen can be timed with each and the better one
    // compared.
    Eigen::SparseMatrix<double, Eigen::ColMajor> eigen_col;
    Eigen::SparseMatrix<double, Eigen::RowMajor> eigen_row;
    Eigen::VectorXd eigen_b;
};

// Steps a 64-bit linear congruential generator that wraps modulo 2^64, then scales the top 53 bits
// by 2^-53 and shifts them, giving a value in [-0.5, 0.5). The state is the caller's, so the order
// of the calls decides which number lands where.
double noise(uint64_t& s) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0) - 0.5;
}

std::unique_ptr<Problem> build_problem(std::size_t wanted_vertices) {
    auto P = std::make_unique<Problem>();
    // Rounding up means the sheet never has fewer vertices than were asked for.
    const std::size_t n = static_cast<std::size_t>(std::ceil(std::sqrt(double(wanted_vertices))));
    P->vertices = n * n;
    P->cols = 3 * P->vertices;
    // A fixed seed gives the same matrix and right-hand side in every run, which keeps timings
    // comparable.
    uint64_t s = 12345;
    std::vector<double> pos(P->cols);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double* p = &pos[3 * (i * n + j)];
            // The jitter is at most 0.1 either way, so grid neighbours stay at least 0.8 apart
            // along their grid direction and no edge vector collapses to zero.
            p[0] = i + 0.2 * noise(s);
            p[1] = j + 0.2 * noise(s);
            p[2] = 0.3 * std::sin(0.3 * i) * std::cos(0.2 * j) + 0.1 * noise(s);
        }
    // Appends one row: for each coordinate, the difference d goes in a's column and -d in b's.
    // P->rows is the index of the row being written, so it may advance only after all three
    // coordinates are done.
    const auto edge = [&](std::size_t a, std::size_t b) {
        for (int k = 0; k < 3; ++k) {
            const double d = pos[3 * a + k] - pos[3 * b + k];
            P->triplets.emplace_back(int(P->rows), int(3 * a + k), d);
            P->triplets.emplace_back(int(P->rows), int(3 * b + k), -d);
        }
        ++P->rows;
    };
    // Visits each edge once, from its lower-index end: to the next row, to the next column and
    // along the cell's diagonal. For n = 32 that is 992 + 992 + 961 = 2945 rows against 3072
    // columns.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t v = i * n + j;
            if (i + 1 < n) edge(v, v + n);
            if (j + 1 < n) edge(v, v + 1);
            if (i + 1 < n && j + 1 < n) edge(v, v + n + 1);
        }

    // The row count is known only once all edges have been added, so the matrix is sized here and
    // not earlier.
    P->A.reset(P->rows, P->cols);
    for (const auto& t : P->triplets) P->A.add(t.row(), t.col(), t.value());
    P->A.pack();
    P->b.resize(P->rows);
    // Continues the random stream where the vertex positions left off, so changing the number of
    // noise calls above also changes b.
    for (double& e : P->b.data) e = noise(s);

    P->eigen_col.resize(P->rows, P->cols);
    P->eigen_col.setFromTriplets(P->triplets.begin(), P->triplets.end());
    P->eigen_col.makeCompressed();
    // The assignment converts from column-major to row-major storage, so both Eigen matrices hold
    // identical values.
    P->eigen_row = P->eigen_col;
    P->eigen_row.makeCompressed();
    P->eigen_b = Eigen::Map<const Eigen::VectorXd>(P->b.data.data(), P->rows);
    return P;
}

// Builds a problem on its first request and hands out the same object afterwards. The benchmarks
// call this before their timed loop, so the build is not measured. They share the object and must
// leave its matrix and right-hand side unchanged.
Problem& problem(int64_t vertices) {
    static std::map<int64_t, std::unique_ptr<Problem>> cache;
    auto& p = cache[vertices];
    if (!p) p = build_problem(static_cast<std::size_t>(vertices));
    return *p;
}

// Sets both libraries' thread counts, since either one may have been left at the value of the
// previous benchmark.
void use_threads(int n) {
    set_math_threads(n);
    Eigen::setNbThreads(n);
}

Vector ones(std::size_t n) {
    Vector v(n);
    for (double& e : v.data) e = 1.0;
    return v;
}

// ------------------------------------------------------------------ benchmarks

void BM_Product(benchmark::State& state) {
    // The arguments come in the order that sizes_and_threads registers them: range(0) is the size,
    // range(1) the thread count.
    Problem& P = problem(state.range(0));
    use_threads(static_cast<int>(state.range(1)));
    const Vector x = ones(P.cols);
    Vector y(P.rows);
    for (auto _ : state) {
        multiply(y, P.A, x);
        // Together with ClobberMemory this makes the compiler treat y as read, so the product
        // cannot be dropped as dead code.
        benchmark::DoNotOptimize(y.data.data());
        benchmark::ClobberMemory();
    }
    // Matrix bytes summed over all iterations; kIsRate divides them by the elapsed time. The
    // vectors are not counted.
    state.counters["bytes"] = benchmark::Counter(double(P.A.csr().bytes()) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void BM_ProductTransposed(benchmark::State& state) {
    Problem& P = problem(state.range(0));
    use_threads(static_cast<int>(state.range(1)));
    const Vector x = ones(P.rows);
    Vector y(P.cols);
    for (auto _ : state) {
        multiply_transposed(y, P.A, x);
        benchmark::DoNotOptimize(y.data.data());
        benchmark::ClobberMemory();
    }
    // Counts the storage of the transposed form, as this is the one print_table also uses for the
    // transposed product's GB/s.
    state.counters["bytes"] = benchmark::Counter(double(P.A.csr_transposed().bytes()) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

// What one solver step pays before its solve: assembly into the map and packing.
void BM_AssembleAndPack(benchmark::State& state) {
    Problem& P = problem(state.range(0));
    use_threads(static_cast<int>(state.range(1)));
    // Steady state: the solver re-assembles into the table of its last step.
    SparseMatrix A(P.rows, P.cols);
    for (const auto& t : P.triplets) A.add(t.row(), t.col(), t.value());
    A.pack();
    for (auto _ : state) {
        // The reset is inside the timed loop, so its cost counts as part of an assembly.
        A.reset(P.rows, P.cols);
        for (const auto& t : P.triplets) A.add(t.row(), t.col(), t.value());
        A.pack();
        benchmark::DoNotOptimize(A.csr().val.data());
    }
}

// The same through at(): every write goes through the hash map.
void BM_AssembleAtAndPack(benchmark::State& state) {
    Problem& P = problem(state.range(0));
    use_threads(static_cast<int>(state.range(1)));
    SparseMatrix A(P.rows, P.cols);
    for (const auto& t : P.triplets) A.at(t.row(), t.col()) += t.value();
    A.pack();
    for (auto _ : state) {
        A.reset(P.rows, P.cols);
        for (const auto& t : P.triplets) A.at(t.row(), t.col()) += t.value();
        A.pack();
        benchmark::DoNotOptimize(A.csr().val.data());
    }
}

void BM_EigenFromTriplets(benchmark::State& state) {
    Problem& P = problem(state.range(0));
    use_threads(static_cast<int>(state.range(1)));
    Eigen::SparseMatrix<double> A(P.rows, P.cols);
    for (auto _ : state) {
        A.setFromTriplets(P.triplets.begin(), P.triplets.end());
        benchmark::DoNotOptimize(A.valuePtr());
    }
}

void BM_Cgls(benchmark::State& state) {
    Problem& P = problem(state.range(0));
    use_threads(static_cast<int>(state.range(1)));
    Vector x(P.cols);
    for (auto _ : state) {
        // x is both the initial guess and the result, so it must be cleared before each solve;
        // otherwise the next one would start from the last solution. The fill is part of the
        // measured time.
        std::fill(x.data.begin(), x.data.end(), 0.0);
        const std::size_t k = solve_cgls_sparse(x, P.A, P.b, 0.0, kCgIterations);
        // The summary divides by kCgIterations, so a solve that ran fewer iterations would give a
        // wrong time per iteration. Marking it as an error makes TableReporter leave it out.
        if (k != std::size_t(kCgIterations)) state.SkipWithError("CGLS stopped early");
        benchmark::DoNotOptimize(x.data.data());
    }
}

template <int Order>
void BM_EigenLscg(benchmark::State& state) {
    Problem& P = problem(state.range(0));
    use_threads(static_cast<int>(state.range(1)));
    using Mat = Eigen::SparseMatrix<double, Order>;
    // The explicit return type binds A to the stored matrix without copying it. if constexpr is
    // needed because the other branch returns a matrix of a different type, which would not
    // compile here.
    const Mat& A = [&]() -> const Mat& {
        if constexpr (Order == Eigen::RowMajor)
            return P.eigen_row;
        else
            return P.eigen_col;
    }();
    Eigen::LeastSquaresConjugateGradient<Mat, Eigen::IdentityPreconditioner> lscg;
    lscg.setMaxIterations(kCgIterations);
    lscg.setTolerance(0.0);
    // Done once outside the timed loop, so only the iterations and the solve's own setup are
    // measured.
    lscg.compute(A);
    // A zero start, as in BM_Cgls, so both solvers begin from the same point.
    const Eigen::VectorXd x0 = Eigen::VectorXd::Zero(A.cols());
    Eigen::VectorXd x(A.cols());
    for (auto _ : state) {
        x = lscg.solveWithGuess(P.eigen_b, x0);
        if (lscg.iterations() != kCgIterations) state.SkipWithError("LSCG stopped early");
        benchmark::DoNotOptimize(x.data());
    }
}

// One thread and all of them, or the list in PLM_BENCH_THREADS ("1,2,4").
std::vector<int> thread_counts() {
    std::vector<int> counts;
    if (const char* env = std::getenv("PLM_BENCH_THREADS")) {
        // Reads numbers up to the first text that strtol cannot parse, and drops zero and negative
        // ones. "1,2,4" gives 1, 2 and 4; "2,x,4" gives just 2.
        for (const char* p = env; *p;) {
            char* end = nullptr;
            const long n = std::strtol(p, &end, 10);
            if (end == p) break;
            if (n > 0) counts.push_back(static_cast<int>(n));
            p = *end == ',' ? end + 1 : end;
        }
    }
    // Also reached when the variable is set but holds no usable number. hardware_concurrency() may
    // return 0 when the count is unknown, hence the lower bound of 1.
    if (counts.empty()) {
        const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        counts = all > 1 ? std::vector<int>{1, all} : std::vector<int>{1};
    }
    return counts;
}

void sizes_and_threads(benchmark::internal::Benchmark* b) {
    for (int64_t v : kSizes)
        for (int t : thread_counts()) b->Args({v, t});
    // On a shared machine the fastest repetition is the one least disturbed.
    b->UseRealTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    });
}

// Registration happens during static initialisation, so thread_counts() first reads the
// environment before main begins.
BENCHMARK(BM_Product)->Apply(sizes_and_threads);
BENCHMARK(BM_ProductTransposed)->Apply(sizes_and_threads);
BENCHMARK(BM_AssembleAndPack)->Apply(sizes_and_threads);
BENCHMARK(BM_AssembleAtAndPack)->Apply(sizes_and_threads);
BENCHMARK(BM_EigenFromTriplets)->Apply(sizes_and_threads);
BENCHMARK(BM_Cgls)->Apply(sizes_and_threads);
BENCHMARK_TEMPLATE(BM_EigenLscg, Eigen::ColMajor)->Apply(sizes_and_threads);
BENCHMARK_TEMPLATE(BM_EigenLscg, Eigen::RowMajor)->Apply(sizes_and_threads);

// ------------------------------------------------------------------ summary table

// Keeps, per benchmark family and arguments, the fastest repetition (or the
// single run) while the console reporter prints as usual.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // Prints through the base class first, then records seconds per iteration under (family, size,
    // threads). The run name carries no aggregate suffix, so a minimum and its single repetitions
    // share one key.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool min = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
            // Drops the other aggregates, such as mean and standard deviation, which would
            // otherwise overwrite a time.
            if (r.run_type == Run::RT_Aggregate && !min) continue;
            const Key key = parse(r.run_name.str());
            // Once a minimum is stored, a single repetition must not replace it, whichever of them
            // is reported first.
            if (!min && from_min_.count(key)) continue;
            if (min) from_min_.insert(key);
            // The adjusted time is per iteration in the benchmark's own unit; the multiplier is
            // units per second. For example, 250 us / 1e6 = 2.5e-4 s.
            seconds_[key] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }

    void print_table() const {
        // Zeros are printed if the load average cannot be obtained.
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        const char* policy = std::getenv("OMP_WAIT_POLICY");
        std::printf("\n%u logical processors, load average %.1f %.1f %.1f, OMP_WAIT_POLICY=%s",
                    std::thread::hardware_concurrency(), load[0], load[1], load[2], policy ? policy : "(unset)");
        std::printf("\nCGLS on edge-length Jacobians of a triangulated sheet (%d iterations per solve; "
                    "time per iteration; ratio = best Eigen time / our time, > 1 means faster).\n"
                    "Assembly and pack of the whole matrix: add ms through add(), at ms through at(), "
                    "Eigen ms by setFromTriplets.\n",
                    kCgIterations);
        std::printf("%-8s %-7s %-17s | %9s %9s | %9s %9s %9s %6s | %9s %9s %9s\n", "vertices", "threads",
                    "rows x cols", "A*x GB/s", "At*x GB/s", "CGLS us", "Eigen-col", "Eigen-row", "ratio", "add ms",
                    "at ms", "Eigen ms");
        for (int64_t v : kSizes) {
            // Comes from the cache, or is built now if no benchmark of this size has run.
            const Problem& P = problem(v);
            for (int t : thread_counts()) {
                // Returns 0 for a benchmark without a recorded time, for instance one that was
                // filtered out or failed. The code below reads 0 as "not measured".
                const auto get = [&](const char* family) {
                    const auto it = seconds_.find({family, v, t});
                    return it == seconds_.end() ? 0.0 : it->second;
                };
                // Skips the row when nothing at all was recorded for this size and thread count.
                const bool any = std::any_of(seconds_.begin(), seconds_.end(), [&](const auto& e) {
                    return std::get<1>(e.first) == v && std::get<2>(e.first) == t;
                });
                if (!any) continue;
                const auto gbs = [&](const char* family, std::size_t bytes) {
                    const double s = get(family);
                    return s > 0 ? bytes / s / 1e9 : 0.0;
                };
                const double ours = get("BM_Cgls") / kCgIterations;
                // The family string must match the registered name exactly, including the template
                // argument as it is spelled in BENCHMARK_TEMPLATE.
                const double ecol = get("BM_EigenLscg<Eigen::ColMajor>") / kCgIterations;
                const double erow = get("BM_EigenLscg<Eigen::RowMajor>") / kCgIterations;
                // A missing Eigen time becomes 1e300 so that it cannot win the minimum. With 150
                // us and 120 us for Eigen and 100 us for ours, the ratio is 120 / 100 = 1.20.
                const double best = std::min(ecol > 0 ? ecol : 1e300, erow > 0 ? erow : 1e300);
                char shape[64];
                std::snprintf(shape, sizeof shape, "%zu x %zu", P.rows, P.cols);
                std::printf("%-8zu %-7d %-17s | %9.2f %9.2f | %9.1f %9.1f %9.1f %6.2f | %9.2f %9.2f %9.2f\n",
                            P.vertices, t, shape, gbs("BM_Product", P.A.csr().bytes()),
                            gbs("BM_ProductTransposed", P.A.csr_transposed().bytes()), ours * 1e6, ecol * 1e6,
                            erow * 1e6, ours > 0 ? best / ours : 0.0, get("BM_AssembleAndPack") * 1e3,
                            get("BM_AssembleAtAndPack") * 1e3, get("BM_EigenFromTriplets") * 1e3);
            }
        }
    }

private:
    using Key = std::tuple<std::string, int64_t, int>;

    // "BM_Cgls/1000/8/real_time" -> (BM_Cgls, 1000, 8)
    static Key parse(const std::string& name) {
        // In the example above the slashes are at 7, 12 and 14. If nothing follows the thread
        // count, c is npos and substr simply runs to the end of the name.
        const auto a = name.find('/');
        const auto b = name.find('/', a + 1);
        const auto c = name.find('/', b + 1);
        return {name.substr(0, a), std::stoll(name.substr(a + 1, b - a - 1)),
                std::stoi(name.substr(b + 1, c - b - 1))};
    }

    std::map<Key, double> seconds_;  // real time per benchmark iteration
    // Keys whose entry in seconds_ came from a "min" aggregate and is therefore final against
    // single repetitions.
    std::set<Key> from_min_;
};

// Both solvers run the same iterations from the same start, so their results
// must agree; a benchmark of a wrong solver is worth nothing.
void cross_check() {
    Problem& P = problem(kSizes[0]);
    use_threads(1);
    Vector x(P.cols);
    solve_cgls_sparse(x, P.A, P.b, 0.0, kCgIterations);
    Eigen::LeastSquaresConjugateGradient<Eigen::SparseMatrix<double>, Eigen::IdentityPreconditioner> lscg;
    lscg.setMaxIterations(kCgIterations);
    lscg.setTolerance(0.0);
    lscg.compute(P.eigen_col);
    const Eigen::VectorXd ex = lscg.solve(P.eigen_b);
    double diff = 0, norm = 0;
    for (std::size_t i = 0; i < P.cols; ++i) {
        // Compares in the maximum norm, so one deviating unknown is not averaged away.
        diff = std::max(diff, std::abs(x(i) - ex[i]));
        norm = std::max(norm, std::abs(ex[i]));
    }
    // The difference is relative to Eigen's largest entry, or absolute if that solution is all
    // zero. It is only printed; a large value does not stop the benchmarks.
    std::printf("cross-check after %d iterations, %zu vertices: max |x - x_eigen| / max |x_eigen| = %.2e\n",
                kCgIterations, P.vertices, norm > 0 ? diff / norm : diff);
}

}  // namespace

int main(int argc, char** argv) {
    plm::use_startup_environment(argv);
    // Removes the flags the library recognises from argv, so whatever is left can be reported as
    // unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    cross_check();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the runs, as it prints the times the reporter collected from them.
    reporter.print_table();
    benchmark::Shutdown();
    return 0;
}
