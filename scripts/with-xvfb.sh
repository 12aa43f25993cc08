#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which is started
# on a free display number first and stopped afterwards.
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -uo pipefail

n=91
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

# -noreset: by default the server resets whenever its last client leaves, and
# a test program that connects during that reset fails to open the display.
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT

for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "error: Xvfb could not start on display :$n" >&2
    exit 1
  fi
  sleep 0.1
done

DISPLAY=":$n" "$@"
