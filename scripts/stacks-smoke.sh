#!/usr/bin/env bash
# The program on the other stacks it is tested on (scripts/with-stack.sh),
# after the tests of the classic one (./test.sh builds what this runs):
#   sdl12-compat, zink  the window tests (the stack really in use, the depth
#                       buffer its driver grants, events, title, pointer), the
#                       real program's smoke (titled window, keys walk, the
#                       mouse turns, a resized window, the pointer let go
#                       and taken back, Escape and a close request end it
#                       with status 0) and the bench flight's
#                       first 101 pictures against llvmpipe's
#   softpipe            the window tests and the bench flight's first 3
#                       pictures (it takes about 27 times llvmpipe's
#                       frame time)
# A picture passes when at most 0.1 % of its pixels (360 of 800 x 450) have a
# channel off by more than 16 of 255 from llvmpipe's picture of the same frame.
# Runs in an Xvfb of its own and writes only below BUILD/stacks-smoke (and
# BUILD/../build/stacks on first use), so it can run beside other test phases.
#
# Usage: scripts/stacks-smoke.sh [BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)

if [ -z "${STACKS_SMOKE_XVFB:-}" ]; then
  scripts/install-deps.sh stacks
  exec env STACKS_SMOKE_XVFB=1 scripts/with-xvfb.sh "$0" "$build"
fi

work=$build/stacks-smoke
rm -rf "$work"
mkdir -p "$work"
limit=0.001
failed=()

# The impostors flight of forest-bench on a stack, in a process of its own.
flight() {
  local stack=$1 frames=$2
  shift 2
  scripts/with-stack.sh "$stack" "$build/forest-bench" --one-run impostors --frames "$frames" --quiet \
    --data "$build/data" --log "$work/bench.log" --result "$work/$stack.figures" "$@"
}

# A series of the flight's figures (per frame, from the flight's JSON
# record), one number a line.
series() { python3 -c 'import json, sys; print(*json.load(open(sys.argv[1]))["series"][sys.argv[2]], sep="\n")' "$1" "$2"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The flight on stack compared with llvmpipe's, frame by frame: one line of
# figures, and a failure when a picture differs by more than the limit.
compare_flight() {
  local stack=$1 frames=$2 shares worst last
  if ! flight "$stack" "$frames" --compare-with "$work/llvmpipe.frames" --pictures "$work/$stack"; then
    echo "FAILED: the bench flight on $stack did not end well" >&2
    return 1
  fi
  shares=$(series "$work/$stack.figures" share_over)
  if [ "$(echo "$shares" | wc -l)" -ne "$frames" ]; then
    echo "FAILED: the bench flight on $stack compared $(echo "$shares" | wc -l) pictures, not $frames" >&2
    return 1
  fi
  worst=$(echo "$shares" | sort -g | tail -n 1)
  last=$(echo "$shares" | tail -n 1)
  awk -v stack="$stack" -v frames="$frames" -v last="$last" -v worst="$worst" \
    -v median="$(series "$work/$stack.figures" frame_ms | median)" \
    -v reference="$(series "$work/classic.figures" frame_ms | head -n "$frames" | median)" \
    'BEGIN { printf "%s: frame %d differs from llvmpipe'"'"'s in %d of 360000 pixels, the worst of %d frames in %d; " \
                    "median frame %.1f ms (llvmpipe %.1f ms)\n", stack, frames - 1, last * 360000 + 0.5, frames,
                    worst * 360000 + 0.5, median, reference }'
  if awk -v w="$worst" -v l="$limit" 'BEGIN { exit !(w > l) }'; then
    echo "FAILED: on $stack a picture differs from llvmpipe's in more than $limit of its pixels" >&2
    return 1
  fi
}

# A test program of the build on stack, in a folder of its own.
tests_on() {
  local stack=$1 program=$2 filter=$3
  mkdir -p "$work/$stack"
  (cd "$work/$stack" &&
    "$root/scripts/with-stack.sh" "$stack" "$build/tests/$program" --gtest_filter="$filter" --gtest_brief=1)
}

echo "-- the reference: llvmpipe's pictures (classic SDL)"
flight classic 101 --frames-out "$work/llvmpipe.frames" || failed+=("the llvmpipe flight")

for stack in sdl12-compat zink softpipe; do
  echo "-- $stack"
  tests_on "$stack" test_platform 'SdlApp*' || failed+=("$stack: the window tests")
  if [ "$stack" != softpipe ]; then
    tests_on "$stack" test_e2e \
      'Startup.RunsUntilEscape*:World.KeysWalkAndStrafe*:World.ResizedWindow*:World.ClosingTheWindow*:Pointer.*' ||
      failed+=("$stack: the program's smoke")
  fi
  compare_flight "$stack" "$([ "$stack" = softpipe ] && echo 3 || echo 101)" || failed+=("$stack: the bench pictures")
done
rm -f "$work/llvmpipe.frames"

if [ ${#failed[@]} -gt 0 ]; then
  echo "stacks: FAILED: $(IFS=';'; echo "${failed[*]}" | sed 's/;/; /g')" >&2
  exit 1
fi
echo "stacks: all passed"
