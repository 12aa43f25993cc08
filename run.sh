#!/usr/bin/env bash
# Installs what is missing, builds forest and its assets (only what flying
# needs; ./test.sh installs and builds the rest), and flies: in a window on
# your display, or, without a display it can reach, in a private X server.
# FOREST_NO_INSTALL=1 ./run.sh installs nothing: it says what is missing, if
# anything, and stops there (see scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
# Seconds since run.sh started, for the times it prints.
elapsed() { echo "$SECONDS s"; }

scripts/install-deps.sh program
echo "== packages: ready, $(elapsed) after ./run.sh started"

# The X display to fly on, or why there is none.
no_display=""
if [ -z "${DISPLAY:-}" ]; then
  no_display="No display is set (DISPLAY is empty), so forest cannot open a window here."
elif ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  no_display="The display DISPLAY=$DISPLAY cannot be reached (no X server answers there), so forest cannot open a window on it."
fi

# The program and the asset generator, whose build writes build/data. Without
# a display, forest-bench (for the recorded flight) is built after the
# program has run, so that its window comes first.
build() {
  echo "== build: $*"
  local start=$SECONDS
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" --target "$@"
  echo "== build: done in $((SECONDS - start)) s, $(elapsed) after ./run.sh started"
}
build forest forest-data

data="$PWD/build/data"
cd "$data"

if [ -z "$no_display" ]; then
  cat <<EOF
Starting forest on display $DISPLAY, $(elapsed) after ./run.sh started. Its window takes the pointer:
  mouse                  look around
  Ctrl or Alt            let the pointer go (a click in the window takes it back)
  W or up arrow          walk forwards
  S or down arrow        walk backwards
  A or left arrow        step left
  D or right arrow       step right
  Escape                 quit (closing the window quits too)
Its log: $data/log.txt
EOF
  exec ../forest "$@"
fi

echo "$no_display"
echo "Running it in a private Xvfb instead ($(elapsed) after ./run.sh started): a few seconds of the program, then a recorded flight."
../../scripts/with-xvfb.sh bash -c '
  ../forest & pid=$!
  sleep 4
  xdotool key Escape
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  status=0; wait "$pid" || status=$?
  echo "forest ran and exited with status $status after an Escape key press; its log is '"$data"'/log.txt"
'
echo
(cd ../.. && build forest-bench)
echo "Recorded flight (forest-bench, the program as it is):"
../../scripts/with-xvfb.sh ../forest-bench --mode impostors --frames 200 --screenshot-frame 150 --quiet \
  --screenshot "$(dirname "$PWD")/screenshot.png"
echo
echo "A screenshot of the flight is in $(dirname "$PWD")/screenshot.png; the flight's log is $(dirname "$PWD")/forest-bench.log"
echo "./run.sh took $(elapsed)."
