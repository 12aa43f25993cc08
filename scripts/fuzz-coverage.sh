#!/usr/bin/env bash
# Replays a fuzz corpus through an instrumented build of its target and
# reports the line and function coverage of the code it exercises.
# Usage: scripts/fuzz-coverage.sh TARGET [CORPUS_DIR...]
#   TARGET: tga bmp pcx jpg md3; the corpus defaults to fuzz-out/TARGET/corpus
#   and the target's seeds. Needs clang and llvm-cov / llvm-profdata (Debian's
#   llvm package). Builds build-fuzz-cov/; writes build-fuzz-cov/TARGET.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz-coverage.sh TARGET [CORPUS_DIR...]}
shift
corpora=("$@")
[ ${#corpora[@]} -gt 0 ] || corpora=(fuzz-out/"$target"/corpus fuzz-out/"$target"/seeds)
for tool in llvm-profdata llvm-cov; do
    command -v "$tool" >/dev/null || { echo "error: $tool is missing (apt-get install llvm)" >&2; exit 1; }
done

if [ ! -f build-fuzz-cov/CMakeCache.txt ]; then
    cmake -S . -B build-fuzz-cov -DFOREST_FUZZ=ON -DFOREST_FUZZ_COVERAGE=ON -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build-fuzz-cov -j2 --target "fuzz_$target" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
binary=$PWD/build-fuzz-cov/fuzz/fuzz_$target
inputs=()
for c in "${corpora[@]}"; do inputs+=("$(realpath "$c")"); done
# The target writes its input and reads skins in its working directory, and
# runs without a log there (log.txt is a link).
ln -s /dev/null "$work/log.txt"
(cd "$work" && LLVM_PROFILE_FILE="$work/%p.profraw" "$binary" -runs=0 -close_fd_mask=3 "${inputs[@]}" >/dev/null 2>&1)
llvm-profdata merge -sparse "$work"/*.profraw -o "$work/merged.profdata"
llvm-cov report "$binary" -instr-profile="$work/merged.profdata" -ignore-filename-regex='fuzz/|tests/|tools/|/usr/' |
    tee "build-fuzz-cov/$target.txt"
llvm-cov report "$binary" -instr-profile="$work/merged.profdata" -show-functions \
    -ignore-filename-regex='fuzz/|tests/|tools/|/usr/' src/vegetation/*.cpp >"build-fuzz-cov/$target-functions.txt"
echo "per function: build-fuzz-cov/$target-functions.txt"
