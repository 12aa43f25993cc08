#!/usr/bin/env bash
# Installs what is missing, builds forest, and runs every test: the unit and
# end-to-end tests under a private Xvfb, then the sanitizer build (unit tests
# and a short scripted flight of the whole program), then a short run of
# every fuzz target.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

echo "== build"
scripts/build.sh build

echo "== tests"
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j 2

echo "== stacks (sdl12-compat, zink, softpipe)"
scripts/stacks-smoke.sh build

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
scripts/build.sh build-asan -DFOREST_SANITIZE=ON -DFOREST_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/with-xvfb.sh ctest --test-dir build-asan --output-on-failure -j 2 -L 'base|program|math|image|sky|particles|vegetation|render|tools'

echo "== sanitizer flight (forest-bench, every mode)"
scripts/with-xvfb.sh scripts/sanitizer-flight.sh

echo "== fuzz smoke (every target 20 s, two at a time)"
FUZZ_JOBS=2 ./fuzz.sh 20
