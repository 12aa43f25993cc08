#!/usr/bin/env bash
# Starts a forest binary in every folder that forest-hostile writes (one kind
# of hostile input each) and measures what it costs: peak resident memory,
# seconds to the first frame drawn (the first caption that counts triangles),
# the processor time it took to get there (every thread, user and system), the
# decoding time the folder's pictures were charged when one was refused for
# it (the log's "they have taken T ms"), whether Escape, pressed 2 s after
# the first frame, ends it and how soon, the size of its log and standard
# output; then starts it again for each of the moments LOAD_ESCAPE lists
# (seconds after the start, default "1"; for example LOAD_ESCAPE="0.5 1 2 3"),
# presses Escape at that moment, while the folder loads or the first frame is
# prepared, and measures how soon it ends.
# Needs an X display: run it through scripts/with-xvfb.sh.
# Usage: scripts/hostile-flight.sh [FOREST_BINARY] [OUT_DIR] [CASES]
#   (defaults: build/forest and build/hostile; the folders come from
#   build/forest-hostile and the assets in build/data; CASES, an extended
#   regular expression, picks the cases by name). FIRST_WAIT (default 60) and
#   ESCAPE_WAIT (default 10) are the seconds a case may take to draw its first
#   frame and to end after Escape. KEEP_FOLDERS=1 uses the folders already in
#   OUT_DIR instead of writing them again.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$PWD
forest=$(realpath "${1:-build/forest}")
out=${2:-build/hostile}
pick=${3:-.}
limit=${FIRST_WAIT:-60}  # seconds a case may take to show its first frame
escape_wait=${ESCAPE_WAIT:-10}
read -ra load_escapes <<<"${LOAD_ESCAPE:-1}"  # seconds after the start of a later run that Escape is pressed

# Processor seconds (user and system, every thread) process $1 has used.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.1f", ($14 + $15) / hz }' "/proc/$1/stat" 2>/dev/null || echo -; }

# Seconds since the nanosecond time $1.
since() { awk -v a="$1" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }'; }

# Waits up to escape_wait seconds for process $1 to end; sets outcome to
# "exit STATUS, S s" (S since the nanosecond time $2), or "hung, killed".
await_exit() {
    local pid=$1 pressed=$2 status after
    for _ in $(seq 1 $((escape_wait * 20))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    after=$(since "$pressed")
    outcome="exit"
    if kill -0 "$pid" 2>/dev/null; then
        outcome="hung, killed"
        pkill -KILL -P "$pid"
        kill -KILL "$pid" 2>/dev/null
        sleep 0.5
    fi
    wait "$pid"
    status=$?
    [ "$outcome" = exit ] && outcome="exit $status, ${after} s"
    [ "$status" -gt 128 ] && [ "$outcome" != "hung, killed" ] && outcome="signal $((status - 128))"
}

mkdir -p "$out"
out=$(realpath "$out")
if [ "${KEEP_FOLDERS:-0}" != 1 ] || [ ! -s "$out/cases.txt" ]; then
    build/forest-hostile build/data "$out" >"$out/cases.txt" || exit 1
fi

header=$(printf '%-28s %10s %11s %8s %13s %-18s' case "peak MiB" "first (s)" "cpu (s)" "charged (ms)" "on Escape")
for moment in "${load_escapes[@]}"; do header+=$(printf ' %-18s' "Escape at $moment s"); done
printf '%s %10s %10s  %s\n' "$header" "log bytes" "stdout" notes
while IFS=$'\t' read -r name _; do
    [[ $name =~ $pick ]] || continue
    dir=$out/$name
    # This case runs in a subfolder whose name holds escape sequences.
    [ "$name" = hint-folder ] && dir=$dir/$(printf '\033]0;pwned\007\033[2J')
    tmp=$(mktemp -d)
    cd "$dir" || exit 1
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$tmp/time" "$forest" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    first="-"
    cpu="-"
    for _ in $(seq 1 $((limit * 10))); do
        if xdotool search --name '^fps: .*triangles: [1-9]' >/dev/null 2>&1; then
            first=$(since "$start")
            cpu=$(cpu_of "$(pgrep -P "$pid" | head -1)")
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 2
    xdotool key Escape 2>/dev/null
    await_exit "$pid" "$(date +%s%N)"
    peak=$(tail -1 "$tmp/time" 2>/dev/null | grep -oE '^[0-9]+$' || echo 0)
    log=-
    charged=-
    if [ -f log.txt ] && [ ! -L log.txt ]; then
        log=$(stat -c %s log.txt)
        charged=$(grep -oE 'they have taken [0-9.]+ ms' log.txt | awk '{ if ($4 > m) m = $4 } END { if (NR) print m; else print "-" }')
    fi
    notes=""
    case $name in
        log-symlink) notes="victim: $(tr -d '\n' <"$out/victim.txt" | head -c 40)" ;;
        log-injection) grep -q $'^<!> forged' log.txt "$tmp/out" 2>/dev/null && notes="forged line written" ||
            notes="no forged line"
            grep -q $'\x1b' "$tmp/out" && notes="$notes, escapes on stdout" ;;
        outside-skin) grep -q 'loading ../outside/secret.tga' log.txt 2>/dev/null && notes="outside picture loaded" ||
            notes="outside picture not loaded" ;;
        skin-link-out) grep -q 'loaded models/mapobjects/oak/bark.tga correctly' log.txt &&
            notes="outside picture loaded" || notes="outside picture not loaded" ;;
        models-link-out) grep -q 'loaded models/mapobjects/oak//oak3.md3 correctly' log.txt &&
            notes="model loaded from outside" || notes="model refused" ;;
        device-links) notes="$(grep -c 'leads outside\|a character device' log.txt) refusals" ;;
        one-jpeg-32-names) notes="$(grep -c 'loading textures/*s.jpg' log.txt) load(s) of s.jpg" ;;
        log-bytes) if LC_ALL=C grep -q $'\x9b\\|\x85\\|\xe2\x80\xa8\\|\xe2\x80\xae' log.txt "$tmp/out"; then
                notes="raw bytes in the log"
            else
                notes="no raw bytes in the log"
            fi ;;
        hint-folder) grep -q $'\x1b' "$tmp/err" && notes="escape sequences on stderr" ||
            notes="no escape sequence on stderr" ;;
    esac
    [ -s "$tmp/err" ] && notes="$notes stderr: $(head -c 80 "$tmp/err" | tr '\n\033\007' '   ')"
    out_bytes=$(stat -c %s "$tmp/out")
    line=$(printf '%-28s %10s %11s %8s %13s %-18s' "$name" "$((peak / 1024))" "$first" "$cpu" "$charged" "$outcome")
    # Again for each moment, with Escape pressed then; a window that is not
    # open yet cannot be given a key, so then it is pressed as soon as the
    # window opens, and the outcome says when that was.
    for moment in "${load_escapes[@]}"; do
        start=$(date +%s%N)
        "$forest" >/dev/null 2>&1 &
        pid=$!
        sleep "$moment"
        late=""
        for _ in $(seq 1 $((escape_wait * 20))); do
            xdotool search --name '^(forest|fps: )' >/dev/null 2>&1 && break
            late=" (window at $(since "$start") s)"
            sleep 0.05
        done
        xdotool key Escape 2>/dev/null
        await_exit "$pid" "$(date +%s%N)"
        line+=$(printf ' %-18s' "$outcome$late")
    done
    printf '%s %10s %10s  %s\n' "$line" "$log" "$out_bytes" "$notes"
    cd "$root" || exit 1
    rm -rf "$tmp"
done <"$out/cases.txt"
