#!/usr/bin/env bash
# Installs what is missing, builds forest, and runs every test: the unit and
# end-to-end tests under a private Xvfb, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

echo "== build"
scripts/build.sh build

echo "== tests"
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j 2

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
scripts/build.sh build-asan -DFOREST_SANITIZE=ON -DFOREST_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/with-xvfb.sh ctest --test-dir build-asan --output-on-failure -j 2 -L 'core|math|image|sky|particles|vegetation|render'
