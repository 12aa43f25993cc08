#!/usr/bin/env bash
# Flies the whole program under valgrind memcheck: the normal build's
# forest-bench, a few frames (20 by default, or $1) of the program as it is,
# on Mesa's software renderer. Needs a display (run it through
# scripts/with-xvfb.sh). Fails on any invalid read or write, any use of
# uninitialised values and any definite leak that scripts/valgrind-flight.supp
# does not name. Takes a few minutes: llvmpipe is slow under valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-20}
root=$(pwd)
report=$root/build/valgrind-flight.txt
# The log opens before forest-bench moves to its data folder: start it there.
cd build/data
# --keep-debuginfo: Mesa's driver is unloaded with the display, before the
# leak check; this keeps its name in the stacks the suppressions match.
LIBGL_ALWAYS_SOFTWARE=1 valgrind --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --keep-debuginfo=yes --num-callers=40 --track-origins=yes --suppressions="$root/scripts/valgrind-flight.supp" \
    --error-exitcode=99 --log-file="$report" \
    "$root/build/forest-bench" --quiet --frames "$frames" --mode impostors >/dev/null && status=0 || status=$?
grep -E "ERROR SUMMARY|definitely lost" "$report" || true
if [ "$status" -ne 0 ]; then
    echo "valgrind found errors (exit $status): see $report"
    exit 1
fi
echo "no valgrind errors; the whole report is in $report"
