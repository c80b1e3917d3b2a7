#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: runs apt-get only when something is missing. With --tests, also
# what only the tests use.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  libwxgtk3.2-dev libgl-dev libglu1-mesa-dev
  nlohmann-json3-dev libtinyxml2-dev
  chromium libpng-dev  # the rendering test paints SVG drawings and reads the picture
  libopenblas64-openmp-dev  # BLAS workers on the OpenMP team, one wait policy
  libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev
  xvfb xauth locales-all
  clang libclang-rt-14-dev libomp-dev
  python3 python3-ezdxf
  groff  # the manual, Kestrane.pdf, from docs/manual.ms (scripts/make_manual.sh)
  xdotool python3-pil  # docs/kestrane-window.png (scripts/screenshot.sh)
)

# The FOLD format's reference library, from npm, for the fixture tests (which
# skip without it); node and npm come with the machine. Only with --tests:
# the program's start need not wait on it.
install_fold_library() {
  [ "${1:-}" = --tests ] || return 0
  command -v npm >/dev/null 2>&1 || return 0
  local npm_dir
  npm_dir="$(dirname "$(readlink -f "$(command -v npm)")")"
  [ -d "$npm_dir/../../fold" ] && return 0
  echo "install-deps: installing the npm package fold"
  local SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO npm install -g --no-audit --no-fund fold@0.12.0 >/dev/null || echo "install-deps: npm fold not installed" >&2
}

# One query for all of them: the program's start waits on this.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  [[ $'\n'"$installed"$'\n' == *$'\n'"$p install ok installed"$'\n'* ]] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  install_fold_library "$@"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_fold_library "$@"
