#!/usr/bin/env bash
# Configures and builds forest in build/, or in the folder DIR with the CMake
# options given after it; after --, only the targets named.
# Usage: scripts/build.sh [DIR [CMAKE-OPTION...] [-- TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
done
shift || true
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
# Every group is built: one whose library is missing fails the configuration
# rather than being left out.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOREST_REQUIRE_ALL=ON "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
