#!/usr/bin/env bash
# Builds Release and runs the linear-algebra benchmarks; ends with a summary table.
#   scripts/bench.sh [build folder] [Google Benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-bench}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPLM_BUILD_GUI=OFF -DPLM_BUILD_TESTS=OFF \
  -DPLM_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" --target bench_linalg -j "$(nproc)"
# The table takes the fastest of five repetitions: timings are noisy on a shared machine.
"$dir/bench/bench_linalg" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
