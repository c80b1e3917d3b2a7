#!/usr/bin/env bash
# Builds a reader fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a chosen time. The FOLD reader
# is seeded from the shared FOLD fixtures, the DXF reader from the drawings in
# tests/files/dxf, the OBJ reader from the shared OBJ fixtures; the point-list
# reader starts from nothing. Each corpus also gets a few large inputs
# (fuzz/large_seeds.py), and libFuzzer tries inputs of any length from the
# start (-len_control=0) instead of growing them slowly. PLM_FUZZ_LONG=1
# lifts the input sizes (and the DXF target's segment cut) for long runs that
# look for slow large files; the short runs of the test script keep theirs.
# Findings are written to <folder>/fuzz-artifacts/.
#   scripts/fuzz.sh <seconds> [build folder] [fold|dxf|obj|points]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: scripts/fuzz.sh <seconds> [build folder] [fold|dxf|obj|points]}"
dir="${2:-build-fuzz}"
reader="${3:-fold}"
long="${PLM_FUZZ_LONG:-0}"

case "$reader" in
  fold)
    # The shared fixtures, where the build setting of the same name says.
    seeds="${PLM_FIXTURES_DIR:-$(cd .. && pwd)/shared/fixtures}/fold"
    # Up to 64 KiB: room for one facet of thousands of corners, whose load
    # must stay well under the hang timeout below.
    max_len="${PLM_FUZZ_MAX_LEN:-$([ "$long" = 1 ] && echo 1048576 || echo 65536)}"
    ;;
  dxf)
    seeds="$(pwd)/tests/files/dxf"
    # Drawing headers alone take a few kilobytes; the target caps the segments
    # (PLM_FUZZ_MAX_SEGMENTS, 64 unless the run is long).
    max_len="${PLM_FUZZ_MAX_LEN:-$([ "$long" = 1 ] && echo 262144 || echo 8192)}"
    [ "$long" = 1 ] && export PLM_FUZZ_MAX_SEGMENTS="${PLM_FUZZ_MAX_SEGMENTS:-65536}"
    ;;
  obj)
    seeds="${PLM_FIXTURES_DIR:-$(cd .. && pwd)/shared/fixtures}/obj"
    # As for FOLD: one face of very many corners is slow to triangulate.
    max_len="${PLM_FUZZ_MAX_LEN:-$([ "$long" = 1 ] && echo 262144 || echo 4096)}"
    ;;
  points)
    seeds=""
    max_len="${PLM_FUZZ_MAX_LEN:-4096}"
    ;;
  *)
    echo "fuzz.sh: unknown reader '$reader' (fold, dxf, obj or points)" >&2
    exit 2
    ;;
esac
[ -n "$seeds" ] && [ -d "$seeds" ] || seeds=""

# clang, its sanitizer runtime and libomp come with the project's package list.
./scripts/install-deps.sh >/dev/null

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPLM_BUILD_FUZZ=ON -DPLM_SANITIZE=ON \
  -DPLM_BUILD_GUI=OFF -DPLM_BUILD_TESTS=OFF -DPLM_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target "${reader}_fuzz" -j "$(nproc)"

corpus="$dir/fuzz-corpus/$reader"
artifacts="$dir/fuzz-artifacts/"
mkdir -p "$corpus" "$artifacts"

# A few large real inputs beside the small ones.
large=""
if [ "$reader" != points ]; then
  large="$dir/fuzz-seeds/$reader"
  python3 fuzz/large_seeds.py "$reader" "$large"
fi

# The first folder collects new inputs; the seeds are only read.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
"$dir/fuzz/${reader}_fuzz" "$corpus" ${seeds:+"$seeds"} ${large:+"$large"} \
  -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$artifacts" -print_final_stats=1
