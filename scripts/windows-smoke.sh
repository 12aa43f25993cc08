#!/usr/bin/env bash
# The Windows build, tried under Wine, beside the Linux build on the same Mesa:
#   - cross-builds it (scripts/windows-deps.sh: Debian's mingw-w64, and SDL,
#     libjpeg-turbo, GoogleTest built from Debian's source packages into a
#     cache) into build-windows, forest-windows.zip included;
#   - runs its unit and OpenGL tests under Wine (CTest, one start of Wine a
#     test program);
#   - checks that the data the Windows asset generator writes under Wine is
#     the Linux build's, byte for byte;
#   - unpacks the zip in a folder whose path holds a space and non-ASCII
#     letters and starts forest.exe there as a double-click does (its
#     working directory is its folder): the status line comes, Escape ends it
#     with status 0, and its log.txt is the Linux build's log of the same run
#     but for its line ends (CR LF, every one);
#   - flies the bench flight's first 101 frames with forest-bench.exe and
#     compares each picture with the Linux build's (the tolerance of
#     scripts/stacks-smoke.sh: at most 0.1 % of the pixels with a channel off
#     by more than 16), and prints both median frame times.
# Runs in an Xvfb of its own with a window manager (openbox: without one,
# Wine waits 2 s for each window it closes) and a Wine prefix of its own in
# the cache; writes below build-windows. Needs the Linux build in BUILD
# (forest, forest-data and forest-bench are built there when missing).
#
# Usage: scripts/windows-smoke.sh [BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$root/${1:-build}
windows=$root/build-windows

if [ -z "${WINDOWS_SMOKE_XVFB:-}" ]; then
  scripts/install-deps.sh windows
  prefix=$(scripts/windows-deps.sh 2>/dev/null | tail -n 1)
  if [ ! -f "$linux/CMakeCache.txt" ]; then
    cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  echo "-- the Linux build's forest, data and forest-bench (the reference)"
  cmake --build "$linux" -j "$(nproc)" --target forest forest-data forest-bench 2>&1 | grep -E "error|warning" || true
  echo "-- the Windows build (build-windows)"
  cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DFOREST_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  if ! cmake --build "$windows" -j "$(nproc)" >"$windows/build.log" 2>&1 ||
      grep -qE "warning:|error:" "$windows/build.log"; then
    grep -E "warning:|error:" "$windows/build.log" | head -n 40 >&2 || tail -n 20 "$windows/build.log" >&2
    echo "windows: FAILED: the Windows build (its log: $windows/build.log)" >&2
    exit 1
  fi
  exec env WINDOWS_SMOKE_XVFB=1 FOREST_WINDOWS_PREFIX="$prefix" scripts/with-xvfb.sh "$0" "${1:-build}"
fi

export WINEPREFIX
WINEPREFIX=$(cd "$FOREST_WINDOWS_PREFIX/.." && pwd)/wine
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
work=$windows/windows-smoke
rm -rf "$work"
mkdir -p "$work"
failed=()

openbox >/dev/null 2>&1 &
openbox_pid=$!
trap '"${wine%/*}/wineserver" -k 2>/dev/null; kill "$openbox_pid" 2>/dev/null; wait 2>/dev/null' EXIT
# Wine makes its prefix on first use (15 to 20 s): not in any program's time.
# Then one Wine server lives through the whole run (the trap ends it, or 30 s
# without a program): a program started while the last one's server is
# shutting down can fail.
"$wine" cmd /c exit >/dev/null 2>&1 || true
"${wine%/*}/wineserver" -w
"${wine%/*}/wineserver" -p30

# Starts a program (the rest of the arguments) in folder dir, waits for its
# window's status line, presses Escape, and waits for its end: prints the
# status line; its exit status is the program's (1 when something did not come).
fly_until_escape() {
  local dir=$1 pid window="" title status
  shift
  (cd "$dir" && exec "$@") >"$dir/.out" 2>&1 &
  pid=$!
  for _ in $(seq 1 1200); do
    window=$(xdotool search --name '^fps: ' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$window" ]; then
    echo "no status line came" >&2
    kill "$pid" 2>/dev/null
    return 1
  fi
  sleep 1
  title=$(xdotool getwindowname "$window")
  xdotool key --window "$window" Escape
  status=0
  for _ in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "Escape did not end it within a minute" >&2
    kill "$pid"
    return 1
  fi
  wait "$pid" || status=$?
  echo "$title"
  return "$status"
}

echo "-- the unit and OpenGL tests under Wine"
if ! ctest --test-dir "$windows" -V -j 2 >"$work/ctest.log" 2>&1; then
  grep -aE "Failure|FAILED|Exception|Timeout|Not Run" "$work/ctest.log" | head -n 30 >&2
  failed+=("the unit and OpenGL tests (their log: $work/ctest.log)")
fi
# One line a test program: its name, CTest's verdict and GoogleTest's count;
# under a failed one, the last lines it wrote (a Wine that could not start
# it says why there).
grep -aE "^ *[0-9]+/[0-9]+ Test +#[0-9]+: " "$work/ctest.log" | while read -r _ _ number name rest; do
  number=${number#\#}
  number=${number%:}
  if [[ $rest == *Passed* ]]; then
    echo "$name: Passed, $(grep -aoE "^$number: \[  PASSED  \] [0-9]+ tests?" "$work/ctest.log" | sed 's/.*\] //')"
  else
    echo "$name: ${rest#"${rest%%[!.]*}"}"
    grep -a "^$number: " "$work/ctest.log" | tail -n 8 | sed 's/^/    /'
  fi
done

echo "-- Ctrl+C in a console (a pseudo-terminal: Wine gives a console to none else)"
if (cd "$work" && script -qec "$wine $windows/tests/test_platform.exe --gtest_filter=WindowsQuitSignals.* \
    --gtest_brief=1" /dev/null) </dev/null 2>&1 | tr -d '\r' | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' >"$work/ctrl-c.log" &&
    grep -qE "PASSED.*1.?test" "$work/ctrl-c.log" && ! grep -qE "FAILED|SKIPPED" "$work/ctrl-c.log"; then
  echo "Ctrl+C reached the handler and set the quit flag"
else
  failed+=("Ctrl+C in a console ($work/ctrl-c.log)")
fi

echo "-- the data the Windows build wrote under Wine against Linux's"
# The Linux build's data folder may hold the log of a forest run there
# (./run.sh's, the end-to-end tests').
if diff -r -x log.txt "$linux/data" "$windows/data" >"$work/data.diff"; then
  echo "identical: $(find "$windows/data" -type f | wc -l) files"
else
  failed+=("the generated data differ ($work/data.diff)")
fi

echo "-- forest.exe from the zip, in a folder with a space and non-ASCII letters"
folder="$work/Forêt en été"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$windows/forest-windows.zip")
app=$folder/forest-windows
if title=$(fly_until_escape "$app" "$wine" forest.exe); then
  echo "status line: $title; Escape: status 0"
else
  failed+=("forest.exe under Wine: the status line, then status 0 after Escape")
fi
for f in stdout.txt stderr.txt; do
  if [ -s "$app/$f" ]; then
    echo "$f:" && sed 's/^/    /' "$app/$f"
    failed+=("forest.exe wrote $f")
  fi
done

echo "-- the Linux build, the same run"
mkdir -p "$work/linux"
cp -r "$linux/data/models" "$linux/data/textures" "$work/linux/"
fly_until_escape "$work/linux" "$linux/forest" >/dev/null || failed+=("the Linux build's run")

echo "-- log.txt against the Linux build's"
if [ ! -s "$app/log.txt" ]; then
  failed+=("forest.exe wrote no log.txt")
else
  lines=$(wc -l <"$app/log.txt")
  crlf=$(grep -c $'\r$' "$app/log.txt" || true)
  echo "$crlf of its $lines lines end in CR LF"
  if [ "$crlf" != "$lines" ]; then
    failed+=("log.txt: $crlf of its $lines lines end in CR LF")
  fi
  tr -d '\r' <"$app/log.txt" >"$work/log-windows.txt"
  if diff "$work/linux/log.txt" "$work/log-windows.txt" >"$work/log.diff"; then
    echo "line ends aside, the Linux build's $lines lines"
  else
    sed 's/^/    /' "$work/log.diff" | head -n 20
    failed+=("log.txt differs from the Linux build's ($work/log.diff)")
  fi
fi

echo "-- forest.exe on an X server without GLX (so Wine offers no OpenGL)"
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -extension GLX -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
bare_xvfb=$!
for _ in $(seq 1 100); do [ -s "$number" ] && break; sleep 0.1; done
# Starts forest.exe there; prints its exit status.
start_without_opengl() {
  local status=0
  rm -f "$app/stderr.txt" "$app/stdout.txt"
  (cd "$app" && DISPLAY=:$(head -n 1 "$number") timeout 120 "$wine" forest.exe) >/dev/null 2>&1 || status=$?
  echo "$status"
}
status=$(start_without_opengl)
reason=$(tr -d '\r' <"$app/stderr.txt" 2>/dev/null || true)
echo "status $status; stderr.txt: $reason"
if [ "$status" != 1 ] || [[ $reason != "forest: cannot start: no OpenGL on this display"* ]]; then
  failed+=("forest.exe without OpenGL: status 1 and the reason in stderr.txt")
fi
# The errors echoed to standard output (stdout.txt) are the log's error lines.
if ! diff <(tr -d '\r' <"$app/stdout.txt") <(tr -d '\r' <"$app/log.txt" | grep '^<!> ') >/dev/null; then
  failed+=("stdout.txt is not the log's error lines")
fi
# A log.txt with another name (a hard link the host makes: Wine makes none)
# is left alone.
printf 'kept\n' >"$work/victim.txt"
rm -f "$app/log.txt"
ln "$work/victim.txt" "$app/log.txt"
status=$(start_without_opengl)
if [ "$(cat "$work/victim.txt")" = kept ]; then
  echo "a hard-linked log.txt: left alone (status $status)"
else
  failed+=("forest.exe wrote through a hard-linked log.txt")
fi
kill "$bare_xvfb"
rm -f "$number" "$app/stderr.txt" "$app/stdout.txt" "$app/log.txt"

echo "-- the bench flight's first 101 pictures against the Linux build's"
series() { python3 -c 'import json, sys; print(*json.load(open(sys.argv[1]))["series"][sys.argv[2]], sep="\n")' "$1" "$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
flight_args=(--one-run impostors --frames 101 --quiet)
if ! "$linux/forest-bench" "${flight_args[@]}" --data "$linux/data" --log "$work/bench-linux.log" \
    --result "$work/linux.figures" --frames-out "$work/linux.frames"; then
  failed+=("the Linux build's bench flight")
elif ! (cd "$work" && "$wine" "$windows/forest-bench.exe" "${flight_args[@]}" --data "$windows/data" \
    --log "$work/bench-windows.log" --result "$work/windows.figures" --compare-with "$work/linux.frames" \
    --pictures "$work/windows" >"$work/bench.out" 2>&1); then
  cat "$work/bench.out" >&2
  failed+=("forest-bench.exe's flight")
else
  shares=$(series "$work/windows.figures" share_over)
  worst=$(echo "$shares" | sort -g | tail -n 1)
  awk -v n="$(echo "$shares" | wc -l)" -v last="$(echo "$shares" | tail -n 1)" -v worst="$worst" \
    -v wine="$(series "$work/windows.figures" frame_ms | median)" \
    -v native="$(series "$work/linux.figures" frame_ms | median)" \
    'BEGIN { printf "%d pictures compared: frame 100 differs in %d of 360000 pixels, the worst frame in %d; " \
                    "median frame %.1f ms under Wine, %.1f ms natively\n", n, last * 360000 + 0.5,
                    worst * 360000 + 0.5, wine, native }'
  if [ "$(echo "$shares" | wc -l)" -ne 101 ] || awk -v w="$worst" 'BEGIN { exit !(w > 0.001) }'; then
    failed+=("a picture under Wine differs from Linux's in more than 0.1 % of its pixels")
  fi
fi
rm -f "$work/linux.frames"

if [ ${#failed[@]} -gt 0 ]; then
  joined=$(printf '%s; ' "${failed[@]}")
  echo "windows: FAILED: ${joined%; }" >&2
  exit 1
fi
echo "windows: all passed"
