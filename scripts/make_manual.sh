#!/usr/bin/env bash
# Makes the manual, Kestrane.pdf, from its text source docs/manual.ms with groff.
#   scripts/make_manual.sh <out.pdf>
set -euo pipefail
out="${1:?usage: scripts/make_manual.sh <out.pdf>}"
src="$(cd "$(dirname "$0")/.." && pwd)/docs/manual.ms"
tmp="$(mktemp "$out.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
# -t: tables; -K utf8: the source is UTF-8; warnings fail the build.
groff -ms -t -K utf8 -Tpdf -P-pa4 -dpaper=a4 -ww -z "$src" 2>"$tmp.log" || true
if [ -s "$tmp.log" ]; then
  cat "$tmp.log" >&2
  rm -f "$tmp.log"
  exit 1
fi
rm -f "$tmp.log"
groff -ms -t -K utf8 -Tpdf -P-pa4 -dpaper=a4 "$src" >"$tmp"
chmod a+r "$tmp"
mv "$tmp" "$out"
trap - EXIT
