#!/usr/bin/env bash
# Installs what is missing, builds forest, and flies: in a window on your
# display, or, without a display, briefly in a private X server.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
scripts/build.sh build

data="$PWD/build/data"
mkdir -p "$data"
cd "$data"

if [ -n "${DISPLAY:-}" ]; then
  exec ../forest "$@"
fi

echo "No display is set (DISPLAY is empty): running forest for a few seconds in a private Xvfb instead."
export SDL_VIDEODRIVER=x11
../../scripts/with-xvfb.sh bash -c '
  ../forest & pid=$!
  sleep 4
  win=$(xdotool search --sync --pid "$pid" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key Escape
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid"; echo "forest exited with status $?"
'
echo "Its log is $data/log.txt"
