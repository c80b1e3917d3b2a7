#!/usr/bin/env bash
# Runs a command on an X server of its own, so that the windows of tests
# running beside it cannot take its keyboard focus or lie under its pointer.
# The server picks a free display number itself (-displayfd): no race with
# other servers starting at the same time.
set -u
dir="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/fd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/fd" 2>"$dir/log" &
server=$!
if ! read -r -t 20 number <"$dir/fd"; then
  echo "own_display: Xvfb did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
