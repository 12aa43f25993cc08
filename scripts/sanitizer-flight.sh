#!/usr/bin/env bash
# Flies the whole program under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer: build-asan's forest-bench, 30 frames of the program as it
# is, then a few frames of the other modes. Needs a display (run it through
# scripts/with-xvfb.sh) and a sanitizer build in build-asan/ (or $1). Fails on
# any sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
bench=$(pwd)/$dir/forest-bench

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan-flight.supp:print_suppressions=0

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

# The log opens before forest-bench moves to its data folder: start it there.
cd "$dir/data"
for run in "impostors 30" "meshes 5" "floor 5"; do
    set -- $run
    echo "forest-bench --mode $1 --frames $2"
    LD_PRELOAD=$preload "$bench" --quiet --frames "$2" --mode "$1" >/dev/null
done
echo "no sanitizer report"
