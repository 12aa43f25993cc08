#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which is started
# on a free display number first and stopped afterwards.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -uo pipefail

# Xvfb picks the display number itself (-displayfd) and writes it once it
# accepts connections: two runs started at the same moment (test phases side
# by side) never share a display, as they could when each looked for a free
# number and then started its server.
number=$(mktemp)
# -noreset: by default the server resets whenever its last client leaves, and
# a test program that connects during that reset fails to open the display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$number"' EXIT

n=""
for _ in $(seq 1 300); do
  # The number is complete once its line ends.
  if [ "$(tail -c 1 "$number" | od -An -c | tr -d ' ')" = '\n' ]; then
    n=$(head -n 1 "$number")
    break
  fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "error: Xvfb could not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$n" ]; then
  echo "error: Xvfb did not start within 30 s" >&2
  exit 1
fi

DISPLAY=":$n" "$@"
