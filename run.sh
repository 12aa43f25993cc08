#!/usr/bin/env bash
# Installs what is missing, builds forest and its assets, and flies: in a
# window on your display, or, without a display, in a private X server.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
scripts/build.sh build

data="$PWD/build/data"
cd "$data"

if [ -n "${DISPLAY:-}" ]; then
  exec ../forest "$@"
fi

echo "No display is set (DISPLAY is empty), so forest cannot open a window here."
echo "Running it in a private Xvfb instead: a few seconds of the program, then a recorded flight."
../../scripts/with-xvfb.sh bash -c '
  ../forest & pid=$!
  sleep 4
  xdotool key Escape
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  status=0; wait "$pid" || status=$?
  echo "forest ran and exited with status $status after an Escape key press; its log is '"$data"'/log.txt"
  echo
  echo "Recorded flight (forest-bench, the program as it is):"
  ../forest-bench --mode impostors --frames 200 --screenshot-frame 150 --quiet --screenshot "'"$(dirname "$PWD")"'/screenshot.png"
'
echo
echo "A screenshot of the flight is in $(dirname "$PWD")/screenshot.png"
