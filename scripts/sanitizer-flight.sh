#!/usr/bin/env bash
# Flies the whole program under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer: build-asan's forest-bench, 30 frames of the program as it
# is, then a few frames of the other modes and a few compared frames. Needs a
# display (run it through scripts/with-xvfb.sh) and a sanitizer build in
# build-asan/ (or $1). Fails on any sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
bench=$(pwd)/$dir/forest-bench

# intercept_tls_get_addr=0: see tests/support/test_main.cpp; the runtime's
# guess at the bounds of Mesa's thread-local blocks can send LeakSanitizer's
# tracer to an unmapped address at exit.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-flight.supp:print_suppressions=0"

# Mesa unloads its driver when SDL closes the display, before LeakSanitizer
# looks at the heap at exit: the blocks the driver keeps for its lifetime then
# look leaked, with stacks into unmapped code that no suppression can name.
# Preloading the driver keeps it mapped, so what it keeps stays reachable
# through it. The sanitizer runtime must come first in the preload list.
asan_runtime=$(ldd "$bench" | awk '/libasan\.so/ {print $3}')
driver=""
for d in "$(pkg-config --variable=dridriverdir dri 2>/dev/null || true)" /usr/lib/x86_64-linux-gnu/dri \
         /usr/lib/dri /usr/lib64/dri; do
    if [ -n "$d" ] && [ -f "$d/swrast_dri.so" ]; then driver=$d/swrast_dri.so; break; fi
done
preload=$asan_runtime${driver:+ $driver}

# The flights log to $dir/forest-bench.log; the pictures of the compared
# flight go to a folder of their own.
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
for run in "--mode impostors --frames 30" "--mode meshes --frames 5" "--mode floor --frames 5" \
           "--mode impostors --frames 8 --distances 30,60 --json $pictures/compare.json"; do
    echo "forest-bench $run"
    # shellcheck disable=SC2086
    LD_PRELOAD=$preload "$bench" --quiet $run >/dev/null
done
echo "no sanitizer report"
