#!/usr/bin/env bash
# Installs what is missing, builds forest and runs every test, in phases that
# run side by side so that both cores stay busy:
#   packages          what is missing (scripts/install-deps.sh)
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
#   sanitizer build   with AddressSanitizer and UndefinedBehaviorSanitizer
#                     (build-asan/): what the next two phases run
#   sanitizer tests   the unit and OpenGL tests, sanitized
#   sanitizer flight  a short scripted flight of the whole program, sanitized
#   fuzz build        the fuzz targets (build-fuzz/: clang, libFuzzer)
#   fuzzing           every fuzz target for 20 s, all five at once
# Each phase prints its time when it ends, a failed one the end of its log;
# the full logs are in test-logs/. A table of the phases' times ends the run,
# which fails, naming the phases, if any failed. A phase is a function
# phase_NAME below and one line of the table at the end (see
# scripts/phases.sh). The machine's load is printed at the start and the end:
# times measured beside other work are longer.
# FOREST_NO_INSTALL=1 installs nothing: the packages phase then only says
# what is missing (see scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
PHASE_T0=${EPOCHREALTIME/,/.}
source scripts/phases.sh

machine_load() {
    local one five fifteen _
    read -r one five fifteen _ </proc/loadavg
    echo "== load: $one, $five, $fifteen (last 1, 5, 15 min) on $(nproc) cores, $1"
}
machine_load "at the start"

# The unit and OpenGL test programs, which the clang and sanitizer phases
# run: all but the end-to-end tests and the window tests, which start the
# real binary or grab the display.
unit_and_gl=(base program math image sky particles vegetation render tools)
unit_and_gl_labels() { (IFS='|'; echo "${unit_and_gl[*]}"); }

phase_packages() {
    scripts/install-deps.sh
}

# Runs a build; fails it if the compiler or linker warned, so that g++ and
# clang++ keep building the tree without a warning.
without_warnings() {
    local out status=0
    out=$(mktemp)
    "$@" 2>&1 | tee "$out" || status=$?
    if [ "$status" -eq 0 ] && grep -q 'warning:' "$out"; then
        echo "the build warned (above): the tree builds without a warning"
        status=1
    fi
    rm -f "$out"
    return "$status"
}

phase_build() {
    without_warnings scripts/build.sh build
}

phase_tests() {
    scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j 2
}

phase_stacks() {
    scripts/stacks-smoke.sh build
}

phase_desktops() {
    scripts/desktops-smoke.sh build
}

# Without optimisation or debugging information: clang's warnings do not
# depend on them, and the build takes a quarter less CPU time.
phase_clang() {
    CC=clang CXX=clang++ without_warnings scripts/build.sh build-clang -DCMAKE_BUILD_TYPE=None
    scripts/with-xvfb.sh ctest --test-dir build-clang --output-on-failure -j 2 -L "$(unit_and_gl_labels)"
}

# Every shell script of the tree (the build folders' aside): no warning, no error.
phase_scripts() {
    local scripts
    mapfile -t scripts < <(find . \( -path './build*' -o -path ./.git -o -path ./test-logs \) -prune -o \
        -type f \( -name '*.sh' -o -path ./.ci/run \) -print | sort)
    shellcheck --severity=warning "${scripts[@]}"
    echo "shellcheck: ${#scripts[@]} scripts, no warning"
}

phase_sanitizer_build() {
    scripts/build.sh build-asan -DFOREST_SANITIZE=ON -DFOREST_BENCH=OFF -- \
        "${unit_and_gl[@]/#/test_}" forest-bench forest-data
}

phase_sanitizer_tests() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    scripts/with-xvfb.sh ctest --test-dir build-asan --output-on-failure -j 2 -L "$(unit_and_gl_labels)"
}

phase_sanitizer_flight() {
    scripts/with-xvfb.sh scripts/sanitizer-flight.sh
}

phase_fuzz_build() {
    ./fuzz.sh 0
}

phase_fuzzing() {
    ./fuzz.sh 20
}

# A failed test run shows each failed test's output and the list of them.
ctest_failures() {
    awk '/\*\*\*(Failed|Exception|Timeout)|\(Failed\)|\(Timeout\)/ { show = 1 }
         /^ *Start +[0-9]+:|^[0-9]+\/[0-9]+ Test +#/ && !/\*\*\*|\((Failed|Timeout)\)/ { show = 0 }
         /tests passed, [0-9]+ tests failed|The following tests FAILED/ { show = 1 }
         show' "$1" | tail -n 400
}
phase_tests_failure() { ctest_failures "$1"; }
phase_build_failure() { grep -E "warning:|error:" "$1" | head -n 40; tail -n 5 "$1"; }
phase_clang_failure() { grep -E "warning:|error:" "$1" | head -n 40; ctest_failures "$1"; }
phase_sanitizer_tests_failure() { ctest_failures "$1"; }

# The packages first, in the foreground (apt-get may need a password); then
# everything else as soon as what it needs has passed, all at one priority:
# the three trees build side by side, and the tests, whose end-to-end part
# mostly waits on the program, leave the cores to the builds. The fuzzers
# run their 20 s each all at once, sharing the cores with what else runs.
#     NAME             NEEDS            NICE  SHOWN WHEN IT ENDS            TITLE
phase packages         ""               0     ""                            "packages (scripts/install-deps.sh)"
phase build            packages         0     "warning:"                    "build"
phase tests            build            0     "tests passed|tests failed"   "tests (unit, OpenGL, end-to-end)"
phase clang            packages         0     "warning:|tests passed"       "clang (build with clang++, unit and OpenGL tests)"
phase scripts          packages         0     "shellcheck:"                 "scripts (shellcheck)"
phase stacks           build            0     "^[a-z0-9-]+: |^stacks:"      "stacks (sdl12-compat, zink, softpipe)"
phase desktops         build            0     "^seen: |^desktops:"          "desktops (compositor, no window, Wayland)"
phase sanitizer_build  packages         0     "warning:"                    "sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
phase sanitizer_tests  sanitizer_build  0     "tests passed|tests failed"   "sanitizer tests"
phase sanitizer_flight sanitizer_build  0     "sanitizer report"            "sanitizer flight (forest-bench, every mode)"
phase fuzz_build       packages         0     ""                            "fuzz build (clang, libFuzzer, ASan + UBSan)"
phase fuzzing          fuzz_build       0     "executions"                  "fuzzing (every target 20 s, all at once)"
phase_run_now packages
status=0
run_phases || status=$?
machine_load "at the end"
exit "$status"
