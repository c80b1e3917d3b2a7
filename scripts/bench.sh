#!/usr/bin/env bash
# Builds Release and runs the linear-algebra, solver, facet depth order, DXF import and OBJ benchmarks.
#   scripts/bench.sh [build folder] [Google Benchmark options...]
# PLM_BENCH_THREADS=1,2,4,8 chooses the thread counts (default: 1 and all).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-bench}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLM_BUILD_GUI=OFF -DPLM_BUILD_TESTS=OFF \
  -DPLM_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" --target bench_linalg bench_solver bench_depth_order bench_dxf bench_obj bench_discretize bench_vertex_motifs -j "$(nproc)"
# Timings are noisy on a shared machine: the repetitions of all benchmarks are
# interleaved at random, so a busy spell hits every contender alike, and the
# table takes the fastest repetition of each.
"$dir/bench/bench_linalg" --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true "$@"
# One solver step on Miura-ori sheets of 1k, 10k and 100k vertices (fastest of
# two repetitions in its table).
"$dir/bench/bench_solver" --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# The painter's order and the SVG document of a 10k-vertex sheet.
"$dir/bench/bench_depth_order" --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# Splitting and arranging grids of k x k crossing lines, up to k = 100.
"$dir/bench/bench_dxf" --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# OBJ writing and reading of Miura-ori sheets up to 100k vertices.
"$dir/bench/bench_obj" --benchmark_repetitions=2 --benchmark_report_aggregates_only=true
# The mesh adaptation at the start of a step on sheets of 1k to 100k vertices.
"$dir/bench/bench_adapt_mesh"
# Lattice snapping and corner targets on 1k and 10k vertices; Discretize Length
# and Developablize (minutes: a solver step per facet or vertex) with their split.
"$dir/bench/bench_discretize"
# Plicatize's motifs and Tensegritize's rules at 10k and 100k vertices (fastest
# run of each in its table, beside the targets).
"$dir/bench/bench_vertex_motifs"
