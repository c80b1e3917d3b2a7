#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in a Release build,
# once more with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
jobs="$(nproc)"

run_suite() {
  local dir="$1"
  # GUI tests need a display; everything runs under one virtual X server.
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" -j "$jobs" --output-on-failure \
    | tee "$dir/ctest-summary.log"
}

# "N passed, M failed" over both suites, from ctest's own summaries.
summarise() {
  local total=0 failed=0 line out of f
  for dir in "$@"; do
    line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$dir/ctest-summary.log" | tail -n 1)"
    f="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")"
    out="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")"
    total=$((total + out)); failed=$((failed + f))
  done
  echo "tests: $((total - failed)) passed, $failed failed"
}

echo "== Release build"
./scripts/build.sh build
run_suite build

echo "== Sanitizer build (address, undefined)"
# -O1 keeps the instrumented build quick to compile and still fast to run.
./scripts/build.sh build-asan -DPLM_SANITIZE=ON -DPLM_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g0"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan

# ---- reader fuzzing -------------------------------------------------------
# Short libFuzzer runs (clang, address and undefined sanitizers) seeded from
# real files; any crash, hang or bad read fails the script.
echo "== FOLD reader fuzz (${PLM_FUZZ_SECONDS:-60} s)"
./scripts/fuzz.sh "${PLM_FUZZ_SECONDS:-60}" build-fuzz fold
echo "== DXF reader fuzz (${PLM_DXF_FUZZ_SECONDS:-20} s)"
./scripts/fuzz.sh "${PLM_DXF_FUZZ_SECONDS:-20}" build-fuzz dxf
echo "== OBJ reader fuzz (${PLM_OBJ_FUZZ_SECONDS:-20} s)"
./scripts/fuzz.sh "${PLM_OBJ_FUZZ_SECONDS:-20}" build-fuzz obj
echo "== Point-list reader fuzz (${PLM_POINTS_FUZZ_SECONDS:-20} s)"
./scripts/fuzz.sh "${PLM_POINTS_FUZZ_SECONDS:-20}" build-fuzz points

summarise build build-asan
