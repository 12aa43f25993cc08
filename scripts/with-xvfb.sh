#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which is started
# on a free display number first and stopped afterwards. Any number of these
# may start at the same moment: the server itself takes the first free
# number (-displayfd), so two of them never race for one.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -uo pipefail

number_file=$(mktemp)
# -displayfd 3: the server writes its display number to descriptor 3 once it
# accepts connections. -noreset: by default the server resets whenever its
# last client leaves, and a test program that connects during that reset
# fails to open the display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$number_file"' EXIT

n=""
for _ in $(seq 1 300); do
  n=$(cat "$number_file")
  [[ "$n" =~ ^[0-9]+$ ]] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "error: Xvfb could not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! "$n" =~ ^[0-9]+$ ]]; then
  echo "error: Xvfb did not start within 30 s" >&2
  exit 1
fi

DISPLAY=":$n" "$@"
