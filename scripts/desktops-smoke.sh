#!/usr/bin/env bash
# The program on desktops beside the tests' plain Xvfb, on classic SDL and on
# sdl12-compat (scripts/with-stack.sh), each in X servers of its own:
#   compositor        a 16-bit Xvfb, whose only visual with 8 bits a channel
#                     is the 32-bit ARGB one, with openbox and picom
#                     (--backend xrender): the window's pixels against those
#                     of a plain window on a second 16-bit Xvfb
#   depth-8           an 8-bit Xvfb: no visual with the colour asked for
#   no-glx            an Xvfb without GLX
#   indirect-refused  LIBGL_ALWAYS_INDIRECT=1 on an Xvfb that refuses
#                     indirect contexts
#   indirect-mute     the same on an Xvfb started with +iglx, whose indirect
#                     context answers nothing
#   window-manager    a 24-bit Xvfb with openbox: another window made active
#                     takes the keys and the pointer (the program's camera
#                     and view unchanged, Escape there ends nothing), and the
#                     window iconified (processor time against the shown
#                     window's) and restored (the view unturned)
#   wayland           weston (its X11 back end, inside an Xvfb) with DISPLAY
#                     unset: sdl12-compat draws through SDL 2's Wayland driver
#                     (its picture against a plain X window's; the pointer's
#                     entry and first click turn nothing), classic SDL says
#                     that it needs an X server
# The tests are build/tests/test_desktops's (tests/desktops); each prints one
# "seen: " line with what it saw: the pixels off the plain window, or the
# reason printed and the exit status. Writes only below BUILD/desktops-smoke
# (and build/stacks on first use), so it can run beside other test phases.
#
# Usage: scripts/desktops-smoke.sh [BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)
scripts/install-deps.sh desktops sdl12-compat

work=$build/desktops-smoke
rm -rf "$work"
mkdir -p "$work"
failed=()
servers=()

# Stops the servers of the set-up that ran last, newest first.
stop_servers() {
  local i
  for ((i = ${#servers[@]} - 1; i >= 0; --i)); do kill "${servers[i]}" 2>/dev/null || true; done
  for i in "${servers[@]}"; do wait "$i" 2>/dev/null || true; done
  servers=()
}
trap stop_servers EXIT

# Starts an Xvfb with the given options on a display it picks itself
# (-displayfd, as scripts/with-xvfb.sh does) and sets $display to it.
start_xvfb() {
  local number n=""
  number=$(mktemp -p "$work" xvfb-XXXXXX)
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$number" >"$number.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 1 300); do
    if [ "$(tail -c 1 "$number" | od -An -c | tr -d ' ')" = '\n' ]; then
      n=$(head -n 1 "$number")
      break
    fi
    sleep 0.1
  done
  [ -n "$n" ] || { echo "desktops: Xvfb $* did not start" >&2; return 1; }
  display=":$n"
}

# Waits up to 10 s for a condition (a command) to hold.
wait_for() {
  for _ in $(seq 1 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Runs the desktop test FILTER for set-up NAME on STACK with the environment
# given (NAME=value ...), and prints what it saw.
run_test() {
  local name=$1 stack=$2 filter=$3 log
  shift 3
  log=$work/$name-$stack.log
  mkdir -p "$work/$stack"
  if (cd "$work/$stack" && env FOREST_DESKTOP="$name" "$@" "$root/scripts/with-stack.sh" "$stack" \
      "$build/tests/test_desktops" --gtest_filter="Desktop.$filter" --gtest_brief=1) >"$log" 2>&1; then
    grep '^seen: ' "$log" || echo "seen: $name on $stack: (nothing said)"
  else
    grep '^seen: ' "$log" || true
    echo "FAILED: $name on $stack; from $log:" >&2
    grep -v '^seen: ' "$log" | tail -n 30 >&2
    failed+=("$name on $stack")
  fi
}

reason=WithoutAWindowTheReasonNamesTheCause
for stack in classic sdl12-compat; do
  for setup in "depth-8 -screen 0 1024x768x8" "no-glx -extension GLX" "indirect-refused" "indirect-mute +iglx"; do
    read -r name options <<<"$setup"
    # shellcheck disable=SC2086 # the options are words
    start_xvfb -screen 0 1024x768x24 $options
    run_test "$name" "$stack" "$reason" DISPLAY="$display"
    stop_servers
  done

  start_xvfb -screen 0 1024x768x16
  plain=$display
  start_xvfb -screen 0 1024x768x16
  DISPLAY=$display openbox --sm-disable >"$work/openbox.log" 2>&1 &
  servers+=($!)
  wait_for env DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK
  DISPLAY=$display picom --backend xrender >"$work/picom.log" 2>&1 &
  servers+=($!)
  run_test compositor "$stack" UnderACompositorTheWindowShowsThePlainWindowsPicture DISPLAY="$display" \
    FOREST_PLAIN_DISPLAY="$plain"
  stop_servers

  start_xvfb -screen 0 1920x1080x24
  DISPLAY=$display openbox --sm-disable >"$work/openbox-$stack.log" 2>&1 &
  servers+=($!)
  wait_for env DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK
  run_test window-manager "$stack" \
    "AnotherActiveWindowTakesTheKeysAndThePointer:Desktop.IconifiedItWaitsAndComesBackAsItWas" DISPLAY="$display"
  stop_servers

  # weston's own folder, private as Wayland asks.
  runtime=$work/runtime-$stack
  mkdir -m 700 "$runtime"
  start_xvfb -screen 0 1024x768x24
  XDG_RUNTIME_DIR=$runtime DISPLAY=$display weston --backend=x11-backend.so --socket=forest-wayland \
    --idle-time=0 >"$work/weston-$stack.log" 2>&1 &
  servers+=($!)
  if ! wait_for test -S "$runtime/forest-wayland"; then
    echo "FAILED: weston did not start; from $work/weston-$stack.log:" >&2
    tail -n 20 "$work/weston-$stack.log" >&2
    failed+=("weston for $stack")
  elif [ "$stack" = classic ]; then
    run_test wayland "$stack" "$reason" DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" \
      FOREST_WAYLAND_DISPLAY=forest-wayland
  else
    run_test wayland "$stack" OnWaylandWithoutAnXDisplaySdl2DrawsThePlainPicture DISPLAY="$display" \
      XDG_RUNTIME_DIR="$runtime" FOREST_WAYLAND_DISPLAY=forest-wayland
  fi
  stop_servers
done

if [ ${#failed[@]} -gt 0 ]; then
  joined=$(printf '%s; ' "${failed[@]}")
  echo "desktops: FAILED: ${joined%; }" >&2
  exit 1
fi
echo "desktops: all passed"
