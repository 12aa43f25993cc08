#!/usr/bin/env bash
# Flies forest-bench's impostors flight in hostile folders that forest-hostile
# writes and in the normal folder, in turns (the normal folder, then each
# case, ROUNDS times), and prints each case's frame time against the normal
# folder's of the same round: median and 95th percentile of the frame, frame
# CPU, the first turn's worst frame and peak memory. Taking turns keeps the
# ratios fair on a machine whose load changes; the load is printed before and
# after. Needs an X display: run it through scripts/with-xvfb.sh.
# Usage: scripts/hostile-frames.sh [CASES] [ROUNDS] [FRAMES]
#   CASES, an extended regular expression, picks the cases by name (default:
#   the models costly to draw); ROUNDS defaults to 3, FRAMES (frames of each
#   flight) to the whole flight, 420. BENCH (default build/forest-bench) and
#   OUT_DIR (default build/hostile) name the bench and the folders' place.
set -euo pipefail
cd "$(dirname "$0")/.."
pick=${1:-'^(at-the-limits|.*slab.*|dense-stack|stacked-triangles)$'}
rounds=${2:-3}
frames=${3:-420}
bench=${BENCH:-build/forest-bench}
out=${OUT_DIR:-build/hostile}

mkdir -p "$out"
build/forest-hostile build/data "$out" >"$out/cases.txt"
cases=()
while IFS=$'\t' read -r name _; do
    [ "$name" != normal ] && [[ $name =~ $pick ]] && cases+=("$name")
done <"$out/cases.txt"
if [ ${#cases[@]} -eq 0 ]; then
    echo "hostile-frames: no case matches $pick" >&2
    exit 1
fi
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# The figures of one flight of the folder $1, as "median p95 cpu turn peak".
fly() {
    local table
    table=$("$bench" --mode impostors --frames "$frames" --data "$out/$1" --log "$results/bench.log" --quiet)
    awk -F'  +' '
        $1 == "frame time, median (ms)" { m = $NF }
        $1 == "frame time, p95 (ms)" { p = $NF }
        $1 == "frame CPU, all threads, median (ms)" { c = $NF }
        $1 == "worst frame of the first turn (ms)" { t = $NF }
        $1 == "peak resident, whole flight (MiB)" { r = $NF }
        END { print m, p, c, t, r }' <<<"$table"
}

echo "load before: $(uptime)"
for round in $(seq 1 "$rounds"); do
    normal=$(fly normal)
    echo "round $round: normal $normal" >&2
    for name in "${cases[@]}"; do
        figures=$(fly "$name")
        echo "round $round: $name $figures" >&2
        echo "$figures $normal" >>"$results/$name"
    done
done
echo "load after: $(uptime)"

printf '%-22s %-26s %-26s %-14s %-14s %s\n' case "median ms (x normal)" "p95 ms (x normal)" "CPU (x)" \
    "1st turn (x)" "peak MiB (normal)"
for name in "${cases[@]}"; do
    # Each figure: the median over the rounds of the case's figure and of its
    # ratio to the normal flight of the same round, with the ratios' range.
    awk -v name="$name" '
        function median(a, n,    i, j, t) {
            for (i = 2; i <= n; ++i)
                for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        {
            ++n
            for (k = 1; k <= 5; ++k) { v[k, n] = $k; w[k, n] = $(k + 5); r[k, n] = $(k + 5) > 0 ? $k / $(k + 5) : 0 }
        }
        END {
            for (k = 1; k <= 5; ++k) {
                lo[k] = 1e30; hi[k] = 0
                for (i = 1; i <= n; ++i) {
                    a[i] = v[k, i]; b[i] = r[k, i]; c[i] = w[k, i]
                    if (r[k, i] < lo[k]) lo[k] = r[k, i]
                    if (r[k, i] > hi[k]) hi[k] = r[k, i]
                }
                val[k] = median(a, n); rat[k] = median(b, n); nor[k] = median(c, n)
            }
            printf "%-22s %-26s %-26s %-14s %-14s %.0f (%.0f)\n", name,
                sprintf("%.1f (%.1fx, %.1f-%.1f)", val[1], rat[1], lo[1], hi[1]),
                sprintf("%.1f (%.1fx, %.1f-%.1f)", val[2], rat[2], lo[2], hi[2]),
                sprintf("%.1fx", rat[3]), sprintf("%.1fx", rat[4]), val[5], nor[5]
        }' "$results/$name"
done
