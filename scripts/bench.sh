#!/usr/bin/env bash
# Builds Release and runs the linear-algebra, solver, facet depth order, DXF import, OBJ, mesh adaptation,
# solve cycle, discretisation and vertex-motif benchmarks.
#   scripts/bench.sh [build folder] [Google Benchmark options...]
# PLM_BENCH_THREADS=1,2,4,8 chooses the thread counts (default: 1 and all).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-bench}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLM_BUILD_GUI=OFF -DPLM_BUILD_TESTS=OFF \
  -DPLM_BUILD_BENCH=ON >/dev/null
# Every benchmark run below; the build makes these, and a run of any other fails.
benches=(bench_linalg bench_solver bench_depth_order bench_dxf bench_obj bench_adapt_mesh bench_solve_cycle
  bench_discretize bench_vertex_motifs)
cmake --build "$dir" --target "${benches[@]}" -j "$(nproc)"
run() {
  local name="$1"; shift
  if [[ " ${benches[*]} " != *" $name "* ]]; then
    echo "bench.sh: $name is run but not built: add it to the list" >&2
    exit 1
  fi
  "$dir/bench/$name" "$@"
}
# Timings are noisy on a shared machine: the repetitions of all benchmarks are
# interleaved at random, so a busy spell hits every contender alike, and the
# table takes the fastest repetition of each.
run bench_linalg --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true "$@"
# One solver step on Miura-ori sheets of 1k, 10k and 100k vertices (fastest of
# two repetitions in its table).
run bench_solver --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# The painter's order and the SVG document of a 10k-vertex sheet.
run bench_depth_order --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# Splitting and arranging grids of k x k crossing lines, up to k = 100.
run bench_dxf --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# OBJ writing and reading of Miura-ori sheets up to 100k vertices.
run bench_obj --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# The mesh adaptation at the start of a step on sheets of 1k to 100k vertices.
run bench_adapt_mesh
# The idle cycle's refreshes and solve step, without a window (bench_idle_loop,
# in a GUI build under xvfb-run, has the whole cycle with its redraw).
run bench_solve_cycle --benchmark_repetitions=2
# Lattice snapping and corner targets on 1k and 10k vertices; Discretize Length
# and Developablize (minutes: a solver step per facet or vertex) with their split.
run bench_discretize
# Plicatize's motifs and Tensegritize's rules at 10k and 100k vertices (fastest
# run of each in its table, beside the targets).
run bench_vertex_motifs
