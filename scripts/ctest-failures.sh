#!/usr/bin/env bash
# Prints, from the log of a ctest run, each failed test's output and the
# list of the failed tests. Usage: scripts/ctest-failures.sh LOG
set -euo pipefail
awk '/\*\*\*(Failed|Exception|Timeout)|\(Failed\)|\(Timeout\)/ { show = 1 }
     /^ *Start +[0-9]+:|^[0-9]+\/[0-9]+ Test +#/ && !/\*\*\*|\((Failed|Timeout)\)/ { show = 0 }
     /tests passed, [0-9]+ tests failed|The following tests FAILED/ { show = 1 }
     show' "$1" | tail -n 400
