#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in a Release build,
# once more with AddressSanitizer and UndefinedBehaviorSanitizer, then short
# runs of the reader fuzzers. Every stage runs even when an earlier one
# failed; the summary names the failed stages, and the script then exits
# non-zero.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests || exit 1
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
jobs="$(nproc)"
failed_stages=()

# Runs one stage, "name" then the command; a failure is recorded, not fatal.
stage() {
  local name="$1"
  shift
  echo "== $name"
  if ! "$@"; then
    echo "== $name: FAILED"
    failed_stages+=("$name")
    return 1
  fi
}

run_suite() {
  local dir="$1"
  rm -f "$dir/ctest-summary.log"
  # GUI tests need a display; everything runs under one virtual X server.
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" -j "$jobs" --output-on-failure \
    | tee "$dir/ctest-summary.log"
}

# "N passed, M failed" over both suites, from ctest's own summaries; a suite
# that did not run counts no test.
summarise() {
  local total=0 failed=0 line out f dir
  for dir in "$@"; do
    line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$dir/ctest-summary.log" 2>/dev/null | tail -n 1)"
    [ -n "$line" ] || continue
    f="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")"
    out="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")"
    total=$((total + out)); failed=$((failed + f))
  done
  if [ ${#failed_stages[@]} -gt 0 ]; then
    local joined
    joined="$(printf '%s; ' "${failed_stages[@]}")"
    echo "failed stages: ${joined%; }"
  fi
  echo "tests: $((total - failed)) passed, $failed failed"
}

# The tests of a build that failed are not run: they would test old programs.
if stage "Release build" ./scripts/build.sh build; then
  stage "Release tests" run_suite build
else
  rm -f build/ctest-summary.log
fi

# -O1 keeps the instrumented build quick to compile and still fast to run.
sanitized_suite() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan
}
if stage "Sanitizer build (address, undefined)" \
  ./scripts/build.sh build-asan -DPLM_SANITIZE=ON -DPLM_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g0"; then
  stage "Sanitizer tests" sanitized_suite
else
  rm -f build-asan/ctest-summary.log
fi

# ---- reader fuzzing -------------------------------------------------------
# Short libFuzzer runs (clang, address and undefined sanitizers) seeded from
# real files; any crash, hang or bad read fails the stage.
stage "FOLD reader fuzz (${PLM_FUZZ_SECONDS:-60} s)" ./scripts/fuzz.sh "${PLM_FUZZ_SECONDS:-60}" build-fuzz fold
stage "DXF reader fuzz (${PLM_DXF_FUZZ_SECONDS:-20} s)" ./scripts/fuzz.sh "${PLM_DXF_FUZZ_SECONDS:-20}" build-fuzz dxf
stage "OBJ reader fuzz (${PLM_OBJ_FUZZ_SECONDS:-20} s)" ./scripts/fuzz.sh "${PLM_OBJ_FUZZ_SECONDS:-20}" build-fuzz obj
stage "Point-list reader fuzz (${PLM_POINTS_FUZZ_SECONDS:-20} s)" \
  ./scripts/fuzz.sh "${PLM_POINTS_FUZZ_SECONDS:-20}" build-fuzz points

summarise build build-asan
[ ${#failed_stages[@]} -eq 0 ]
