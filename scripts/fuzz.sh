#!/usr/bin/env bash
# Builds the FOLD reader fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a chosen time, seeded from the
# shared FOLD fixtures. Findings are written to <folder>/fuzz-artifacts/.
#   scripts/fuzz.sh <seconds> [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: scripts/fuzz.sh <seconds> [build folder]}"
dir="${2:-build-fuzz}"

# clang, its sanitizer runtime and libomp come with the project's package list.
./scripts/install-deps.sh >/dev/null

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPLM_BUILD_FUZZ=ON -DPLM_SANITIZE=ON \
  -DPLM_BUILD_GUI=OFF -DPLM_BUILD_TESTS=OFF -DPLM_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target fold_fuzz -j "$(nproc)"

corpus="$dir/fuzz-corpus/fold"
artifacts="$dir/fuzz-artifacts/"
mkdir -p "$corpus" "$artifacts"
seeds="$(cd .. && pwd)/shared/fixtures/fold"
[ -d "$seeds" ] || seeds=""

# The first folder collects new inputs; the fixtures are read-only seeds.
# Inputs stay short by default: the triangulation of one face of many hundred
# corners without a simple outline takes seconds to minutes (its cost grows
# with the cube of the corners), which would read as a hang here.
max_len="${PLM_FUZZ_MAX_LEN:-1024}"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
"$dir/fuzz/fold_fuzz" "$corpus" ${seeds:+"$seeds"} \
  -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$artifacts" -print_final_stats=1
