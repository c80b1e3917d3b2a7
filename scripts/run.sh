#!/usr/bin/env bash
# Installs what is missing, builds the program and its manual (Release, in a
# folder of their own: the tests and benchmarks belong to scripts/test.sh and
# scripts/bench.sh) and starts it on the bundled example. With nothing to
# rebuild, the build's check takes a fraction of a second (Ninja).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
dir=build-run
[ -f "$dir/build.ninja" ] ||
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLM_BUILD_TESTS=OFF -DPLM_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target kestrane
exec "$dir/app/kestrane" examples/miura-ori-4x4.fold
