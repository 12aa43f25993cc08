# shellcheck shell=bash
# Runs the phases of a script side by side (sourced by test.sh; needs bash
# 5.1 for wait -p).
#
#   phase NAME NEEDS NICE SHOW TITLE   declares a phase: the shell function
#                                      phase_NAME, to start once every phase
#                                      of the space-separated NEEDS passed, at
#                                      niceness NICE; SHOW is an extended
#                                      regular expression of the log lines to
#                                      print when it ends ("" for none)
#   phase_run_now NAME                 runs a declared phase at once, in the
#                                      foreground with its output on the
#                                      terminal (one that may ask for a
#                                      password, as installing packages may)
#   run_phases                         runs the others; fails if any failed
#
# Each phase runs in the background with its output in $PHASE_LOGS/NAME.log.
# It is announced ("== TITLE") when it starts and again with its wall time
# and CPU time (user + system of all its processes) when it ends. A failed
# phase prints the end of its log (or what its function phase_NAME_failure,
# given the log's path, prints) and the phases that need it are skipped;
# the others run on, and a summary of every phase ends the run. A phase
# given a NICE above 0 yields the cores to the others (test.sh runs every
# phase at 0).

PHASE_LOGS=${PHASE_LOGS:-test-logs}
PHASE_ORDER=()
declare -A PHASE_TITLE PHASE_NEEDS PHASE_NICE PHASE_SHOW PHASE_STATE PHASE_PID PHASE_START PHASE_WALL PHASE_CPU

phase() {
    local name=$1
    PHASE_ORDER+=("$name")
    PHASE_NEEDS[$name]=$2
    PHASE_NICE[$name]=$3
    PHASE_SHOW[$name]=$4
    PHASE_TITLE[$name]=$5
    PHASE_STATE[$name]=waiting
}

# Seconds since the run started, with a tenth.
phase_clock() {
    local now=${EPOCHREALTIME/,/.}
    awk -v a="$now" -v b="$PHASE_T0" 'BEGIN { printf "%.1f", a - b }'
}

# "75 s" or "2 min 05 s".
phase_duration() {
    awk -v t="$1" 'BEGIN { t = int(t + 0.5); if (t < 60) printf "%d s", t; else printf "%d min %02d s", t / 60, t % 60 }'
}

# The CPU seconds in the output of the times builtin (shell and children).
phase_cpu_of_times() {
    grep -oE '[0-9]+m[0-9.]+s' | awk -F'[ms]' '{ t += $1 * 60 + $2 } END { printf "%.1f", t }'
}

phase_start() {
    local name=$1 log=$PHASE_LOGS/$1.log
    PHASE_START[$name]=$(phase_clock)
    echo "== ${PHASE_TITLE[$name]}  [started at $(phase_duration "${PHASE_START[$name]}")]"
    # A process group of its own (job control is on), so that an interrupt
    # can stop the whole phase; errexit holds inside the phase's function.
    (
        set -eo pipefail
        trap 'times >"$PHASE_LOGS/$name.times"' EXIT
        renice -n "${PHASE_NICE[$name]}" -p "$BASHPID" >/dev/null
        "phase_$name"
    ) >"$log" 2>&1 </dev/null &
    PHASE_PID[$name]=$!
    PHASE_STATE[$name]=running
}

phase_finish() {
    local name=$1 status=$2 log=$PHASE_LOGS/$1.log
    local end wall cpu
    end=$(phase_clock)
    wall=$(awk -v a="$end" -v b="${PHASE_START[$name]}" 'BEGIN { printf "%.1f", a - b }')
    cpu=$(phase_cpu_of_times <"$PHASE_LOGS/$name.times" 2>/dev/null || echo 0)
    PHASE_WALL[$name]=$wall
    PHASE_CPU[$name]=${cpu:-0}
    if [ "$status" -eq 0 ]; then
        PHASE_STATE[$name]=passed
        echo "== ${PHASE_TITLE[$name]}: passed in $(phase_duration "$wall") (CPU $(phase_duration "${PHASE_CPU[$name]}"))"
        if [ -n "${PHASE_SHOW[$name]}" ]; then
            grep -E "${PHASE_SHOW[$name]}" "$log" | sed 's/^/   /' || true
        fi
    else
        PHASE_STATE[$name]=failed
        if declare -F "phase_${name}_failure" >/dev/null; then
            echo "== ${PHASE_TITLE[$name]}: FAILED (status $status) after $(phase_duration "$wall"); from $log:"
            "phase_${name}_failure" "$log" | sed 's/^/   | /'
        else
            echo "== ${PHASE_TITLE[$name]}: FAILED (status $status) after $(phase_duration "$wall"); the end of $log:"
            tail -n 60 "$log" | sed 's/^/   | /'
        fi
    fi
}

# Starts what may start; marks as skipped what never can.
phase_start_ready() {
    local name need ready missing
    for name in "${PHASE_ORDER[@]}"; do
        [ "${PHASE_STATE[$name]}" = waiting ] || continue
        ready=yes
        missing=()
        for need in ${PHASE_NEEDS[$name]}; do
            case ${PHASE_STATE[$need]} in
                passed) ;;
                failed | skipped) ready=never; missing+=("$need") ;;
                *) [ $ready = yes ] && ready=no ;;
            esac
        done
        if [ $ready = yes ]; then
            phase_start "$name"
        elif [ $ready = never ]; then
            PHASE_STATE[$name]=skipped
            echo "== ${PHASE_TITLE[$name]}: skipped, as ${missing[*]} did not pass"
            phase_start_ready
            return
        fi
    done
}

phase_summary() {
    local name failed=() skipped=() wall cpu
    wall=$(phase_clock)
    cpu=0
    for name in "${PHASE_ORDER[@]}"; do
        cpu=$(awk -v a="$cpu" -v b="${PHASE_CPU[$name]:-0}" 'BEGIN { printf "%.1f", a + b }')
    done
    echo "== summary: $(phase_duration "$wall") in all, CPU $(phase_duration "$cpu") (phases overlap)"
    printf '   %-36s %8s %10s %10s  %s\n' phase "started" "took" "CPU" result
    for name in "${PHASE_ORDER[@]}"; do
        if [ -n "${PHASE_WALL[$name]:-}" ]; then
            printf '   %-36s %8s %10s %10s  %s\n' "${PHASE_TITLE[$name]%% (*}" "$(phase_duration "${PHASE_START[$name]}")" \
                "$(phase_duration "${PHASE_WALL[$name]}")" "$(phase_duration "${PHASE_CPU[$name]}")" "${PHASE_STATE[$name]}"
        else
            printf '   %-36s %8s %10s %10s  %s\n' "${PHASE_TITLE[$name]%% (*}" - - - "${PHASE_STATE[$name]}"
        fi
        case ${PHASE_STATE[$name]} in
            failed) failed+=("$name") ;;
            skipped) skipped+=("$name") ;;
        esac
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "== FAILED: ${failed[*]}${skipped[*]:+ (so not run: ${skipped[*]})}; logs in $PHASE_LOGS/"
        return 1
    fi
    echo "== every phase passed (logs in $PHASE_LOGS/)"
}

# Sets PHASE_CPU_NOW to the CPU seconds of this shell and of the children
# it waited for (times must run in this shell, not in a subshell).
phase_own_cpu() {
    local file
    file=$(mktemp)
    times >"$file"
    PHASE_CPU_NOW=$(phase_cpu_of_times <"$file")
    rm -f "$file"
}

phase_run_now() {
    local name=$1 cpu_before status=0
    PHASE_T0=${PHASE_T0:-${EPOCHREALTIME/,/.}}
    mkdir -p "$PHASE_LOGS"
    phase_own_cpu
    cpu_before=$PHASE_CPU_NOW
    PHASE_START[$name]=$(phase_clock)
    echo "== ${PHASE_TITLE[$name]}"
    "phase_$name" || status=$?
    PHASE_WALL[$name]=$(awk -v a="$(phase_clock)" -v b="${PHASE_START[$name]}" 'BEGIN { printf "%.1f", a - b }')
    phase_own_cpu
    PHASE_CPU[$name]=$(awk -v a="$PHASE_CPU_NOW" -v b="$cpu_before" 'BEGIN { printf "%.1f", a - b }')
    if [ $status -eq 0 ]; then
        PHASE_STATE[$name]=passed
        echo "== ${PHASE_TITLE[$name]}: passed in $(phase_duration "${PHASE_WALL[$name]}")"
    else
        PHASE_STATE[$name]=failed
        echo "== ${PHASE_TITLE[$name]}: FAILED (status $status) after $(phase_duration "${PHASE_WALL[$name]}")"
    fi
}

phase_stop_all() {
    local name
    for name in "${PHASE_ORDER[@]}"; do
        [ "${PHASE_STATE[$name]}" = running ] && kill -- "-${PHASE_PID[$name]}" 2>/dev/null
    done
    echo "== interrupted: the running phases were stopped"
}

run_phases() {
    local name pid status running
    PHASE_T0=${PHASE_T0:-${EPOCHREALTIME/,/.}}
    mkdir -p "$PHASE_LOGS"
    rm -f "$PHASE_LOGS"/*.times
    for name in "${PHASE_ORDER[@]}"; do
        [ "${PHASE_STATE[$name]}" = waiting ] && rm -f "$PHASE_LOGS/$name.log"
    done
    set -m
    trap 'phase_stop_all; exit 130' INT TERM
    while :; do
        phase_start_ready
        running=()
        for name in "${PHASE_ORDER[@]}"; do
            [ "${PHASE_STATE[$name]}" = running ] && running+=("${PHASE_PID[$name]}")
        done
        [ ${#running[@]} -gt 0 ] || break
        status=0
        wait -n -p pid "${running[@]}" || status=$?
        for name in "${PHASE_ORDER[@]}"; do
            if [ "${PHASE_STATE[$name]}" = running ] && [ "${PHASE_PID[$name]}" = "$pid" ]; then
                phase_finish "$name" "$status"
            fi
        done
    done
    phase_summary
}
