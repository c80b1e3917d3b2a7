#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the program on a bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build
example="examples/miura-ori-4x4.fold"
if [ -x build/app/kestrane ]; then
  exec build/app/kestrane "$example"
fi
echo "run: the libraries are built; the application shell is not part of this build yet."
