#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds: ./fuzz.sh SECONDS [target...]
# (0 seconds: only builds them). Targets: tga bmp pcx jpg md3 (all by
# default). FUZZ_JOBS targets run at a
# time (default: all of them); FUZZ_OUT names the output folder (default
# fuzz-out). Builds build-fuzz/ with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer first. Each target works in
# $FUZZ_OUT/<target>/ (its corpus, crash artifacts and log); the seeds are the
# small files fuzz-seeds writes, the third-party files of tests/data and the
# regression inputs of fuzz/regressions. Exits non-zero when a target found
# a fault (its input is in $FUZZ_OUT/<target>/crashes/).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
out=${FUZZ_OUT:-fuzz-out}

seconds=${1:-}
if [[ ! "$seconds" =~ ^[0-9]+$ ]]; then
    echo "usage: ./fuzz.sh SECONDS [tga|bmp|pcx|jpg|md3 ...]" >&2
    exit 2
fi
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tga bmp pcx jpg md3)
jobs=${FUZZ_JOBS:-${#targets[@]}}

echo "== fuzz build (clang, libFuzzer, ASan + UBSan)"
if [ ! -f build-fuzz/CMakeCache.txt ]; then
    cmake -S . -B build-fuzz -DFOREST_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build-fuzz -j2 >/dev/null
[ "$seconds" -gt 0 ] || exit 0

mkdir -p "$out"
build-fuzz/fuzz/fuzz-seeds "$out"/seeds

# Limits that make any amplification a finding. One picture may take 64 MiB
# plus 64 times its file (at most 4 MiB more for the 64 KB inputs here), a
# model a few times its file plus its skins: so no single allocation may
# exceed 96 MiB, and the whole process (with AddressSanitizer's quarantine of
# freed blocks, 256 MiB, and libFuzzer's corpus) stays under 768 MiB. Time
# grows with the file, not with what it claims: no input may take more than
# 5 seconds, and the picture targets check the decoders' own count of their
# work against what the picture's size allows. Every target also checks
# each input's reading against what it paid (fuzz/fuzz_file.h): bytes read
# or skipped unpaid, or processor time past what was charged, are findings
# at any input size.
limits=(-rss_limit_mb=768 -malloc_limit_mb=96 -timeout=5)

# Sizes: pictures of the seeds are at most a few tens of KB; models up to
# 160 KB (one just past the vertices a model may have).
max_len() {
    case $1 in
        md3) echo 163840 ;;
        *) echo 65536 ;;
    esac
}

# The seed files of a target: its extension in the third-party folders.
third_party_seeds() {
    case $1 in
        tga) ls tests/data/image/*.tga ;;
        bmp) ls tests/data/image/*.bmp ;;
        pcx) ls tests/data/image/*.pcx ;;
        jpg) ls tests/data/image/*.jpg tests/data/image/*.jpeg ;;
        md3) ls tests/data/md3/*.md3 ;;
    esac
}

run_target() {
    local t=$1 dir=$out/$1
    mkdir -p "$dir/corpus" "$dir/crashes" "$dir/seeds"
    rm -f "$dir/seeds/"*
    cp "$out"/seeds/"$t"/* "$dir/seeds/"
    third_party_seeds "$t" | xargs -I{} cp {} "$dir/seeds/"
    if [ -d fuzz/regressions/"$t" ]; then cp fuzz/regressions/"$t"/* "$dir/seeds/" 2>/dev/null || true; fi
    # The loaders log to log.txt in the working directory; a symbolic link
    # there makes the program run without a log (it says so once).
    ln -sfn /dev/null "$dir/log.txt"
    # A fault stops libFuzzer; the target then starts again on the same
    # corpus for the time left, so one finding does not end the whole run.
    local deadline=$((SECONDS + seconds)) left failed=0
    : >"$dir/fuzz.log"
    while left=$((deadline - SECONDS)); [ "$left" -gt 0 ]; do
        if (cd "$dir" && "$root/build-fuzz/fuzz/fuzz_$t" -max_total_time="$left" "${limits[@]}" \
            -max_len="$(max_len "$t")" -close_fd_mask=1 -print_final_stats=1 \
            -artifact_prefix=crashes/ corpus seeds >>fuzz.log 2>&1); then
            break
        fi
        failed=1
    done
    return $failed
}

summary() {
    local t=$1 log=$out/$1/fuzz.log
    local execs last found
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{n += $2} END {print n + 0}')
    last=$(grep -E '^#[0-9]+[[:space:]]' "$log" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' |
        tail -1 || true)
    found=$(find "$out"/"$t"/crashes -type f | wc -l)
    printf '%-4s executions %-10s %s  faults found: %s\n' "$t" "$execs" "$last" "$found"
}

echo "== fuzzing ${targets[*]} for $seconds s each, $jobs at a time"
status=0
pids=()
names=()
for t in "${targets[@]}"; do
    run_target "$t" &
    pids+=($!)
    names+=("$t")
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || { echo "fuzz_${names[0]} found a fault: see $out/${names[0]}/fuzz.log"; status=1; }
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
    fi
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "fuzz_${names[$i]} found a fault: see $out/${names[$i]}/fuzz.log"; status=1; }
done
for t in "${targets[@]}"; do summary "$t"; done
exit $status
