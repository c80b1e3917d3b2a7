#!/usr/bin/env bash
# Makes the README's picture, docs/kestrane-window.png: the program's window on
# the bundled example, folded part of the way by holding Space and turned by a
# right-button drag, on a virtual X display.
#   scripts/screenshot.sh [build folder] [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-run}"
out="${2:-docs/kestrane-window.png}"

if [ -z "${KESTRANE_SCREENSHOT_DISPLAY:-}" ]; then
  ./scripts/install-deps.sh >/dev/null
  [ -f "$dir/build.ninja" ] || [ -f "$dir/Makefile" ] ||
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLM_BUILD_TESTS=OFF -DPLM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" --target kestrane >/dev/null
  # Once more inside a display of its own, large enough for the whole window.
  exec xvfb-run -a -s "-screen 0 1400x900x24" env KESTRANE_SCREENSHOT_DISPLAY=1 "$0" "$dir" "$out"
fi

"$dir/app/kestrane" examples/miura-ori-4x4.fold >/dev/null 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null || true' EXIT
window="$(xdotool search --sync --onlyvisible --name '^Kestrane' | head -n 1)"
sleep 2  # the first frames, the model framed
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
# The folded view fills the window below the menu bar; the pointer over it
# gives it the keyboard focus.
cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
xdotool mousemove "$cx" "$cy"
sleep 0.5
# Turned toward the viewer, then folded for a while.
xdotool mousedown 3 mousemove $((cx + 40)) $((cy - 60)) sleep 0.1 mousemove $((cx + 90)) $((cy - 260)) sleep 0.2 mouseup 3
sleep 0.5
xdotool keydown space sleep 1.6 keyup space
sleep 1.5
xdotool mousemove $((X + WIDTH - 5)) $((Y + HEIGHT - 5))  # out of the picture's way
sleep 0.5
/usr/bin/python3 - "$out" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PY'
import os, sys
from PIL import ImageGrab
out, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=os.environ["DISPLAY"]).save(out, optimize=True)
PY
echo "screenshot: $out (${WIDTH}x${HEIGHT})"
