#!/usr/bin/env bash
# Installs what is missing, builds forest and runs every test, in phases that
# run side by side so that both cores stay busy:
#   packages          what the phases need (scripts/install-deps.sh)
#   runner            the test of what runs the phases (scripts/runner-test.sh)
#   build             the program, tools, benchmarks and tests (build/); a
#                     warning fails it
#   tests             the unit, OpenGL and end-to-end tests, under Xvfb
#   clang             everything built again with clang++ (build-clang/), its
#                     unit and OpenGL tests run under Xvfb; a warning fails it
#   scripts           every shell script checked by shellcheck
#   stacks            the program on sdl12-compat, zink and softpipe
#                     (scripts/stacks-smoke.sh, in an Xvfb of its own)
#   desktops          the program under a compositor, on X servers that
#                     cannot give it a window, and on Wayland
#                     (scripts/desktops-smoke.sh, in servers of its own)
#   windows           the Windows build (build-windows/, mingw-w64), its unit
#                     and OpenGL tests and the zip's forest.exe under Wine,
#                     against the Linux build (scripts/windows-smoke.sh)
#   sanitizer-build   with AddressSanitizer and UndefinedBehaviorSanitizer
#                     (build-asan/): what the next two phases run
#   sanitizer-tests   the unit and OpenGL tests, sanitized
#   sanitizer-flight  a short scripted flight of the whole program, sanitized
#   fuzz-build        the fuzz targets (build-fuzz/: clang, libFuzzer)
#   fuzzing           every fuzz target for 20 s, all five at once
# The packages phase runs first, on this terminal (installing may ask for a
# password); GNU make runs the others (scripts/run-phases.sh), as declared in
# scripts/test-phases.mk: each as soon as what it needs has passed, announced
# when it starts and again with its wall and CPU time when it ends, a failed
# one with the end of its log (or its failed tests), the phases that need it
# skipped. A package group that cannot be installed skips only the phases
# that need it. A table of every phase ends the run, which fails, naming the
# phases, if any failed or could not run. The logs are in test-logs/; the
# machine's load is printed at the start and the end (times measured beside
# other work are longer). Ctrl+C stops every phase.
#
# Usage: ./test.sh [PHASE...]   only these phases and those they need
# The phases run at the niceness test.sh is started with (nice -n 10 ./test.sh).
# FOREST_NO_INSTALL=1 installs nothing: the packages phase then only says
# what is missing (see scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
export PHASE_T0=${EPOCHREALTIME/,/.} PHASE_LOGS=test-logs
phases=scripts/test-phases.mk
groups_file=$PHASE_LOGS/packages.groups

machine_load() {
    local one five fifteen _
    read -r one five fifteen _ </proc/loadavg
    echo "== load: $one, $five, $fifteen (last 1, 5, 15 min) on $(nproc) cores, $1"
}
machine_load "at the start"

# The package groups the phases need (their packages-GROUP needs), read
# through make, which the program group installs. Found before the packages
# phase starts when make is there, which checks the phases' names.
phase_groups() { scripts/run-phases.sh --groups "$phases" "$@" | tr '\n' ' '; }
if command -v make >/dev/null; then phase_groups "$@" >/dev/null; fi

# The packages phase: each of its steps through scripts/phase.sh, like the
# phases make runs, but on this terminal. The program group first when make
# is missing. The state of every group goes to packages.groups, which the
# phases' packages-GROUP needs read.
mkdir -p "$PHASE_LOGS"
rm -f "$groups_file"
exec 3>&1
packages() {
    PHASE_TITLE="packages (scripts/install-deps.sh)" PHASE_TEE=1 \
        PHASE_FAILURE="grep '^install-deps: error' \"\$PHASE_LOG\"" scripts/phase.sh packages "$1"
}
packages :begin
ready=yes
if ! command -v make >/dev/null; then
    packages "scripts/install-deps.sh --report $groups_file program" || ready=""
fi
if [ -n "$ready" ]; then
    if packages "scripts/install-deps.sh --report $groups_file $(phase_groups "$@")"; then
        packages :end
    fi
fi
missing=$(awk '$2 == "missing" { printf "%s%s", sep, $1; sep = ", " }' "$groups_file" 2>/dev/null || true)
[ -z "$missing" ] || echo "note $missing missing" >>"$PHASE_LOGS/packages.state"

status=0
if command -v make >/dev/null; then
    PHASE_BEFORE=packages scripts/run-phases.sh "$phases" "$@" || status=$?
else
    echo "== FAILED: packages: make, which runs the phases, is missing (the program group); logs in $PHASE_LOGS/"
    status=1
fi
machine_load "at the end"
exit "$status"
