#!/usr/bin/env bash
# The shell that runs each line of a phase (make's SHELL for the phases of a
# phases file, see scripts/phase-rules.mk; test.sh calls it directly for its
# packages phase):
#   scripts/phase.sh NAME :begin   announces the phase, notes when it started
#   scripts/phase.sh NAME LINE     runs one step: LINE, by bash with errexit
#                                  and pipefail, its output appended to the
#                                  phase's log, its CPU time noted; when it
#                                  fails, prints the phase's failure and
#                                  fails with the step's status
#   scripts/phase.sh NAME :end     the phase passed: prints its wall and CPU
#                                  time and the log lines PHASE_SHOW matches
# From the environment: PHASE_LOGS, the folder of the logs; PHASE_T0, when
# the run started (an EPOCHREALTIME); PHASE_TITLE; PHASE_SHOW, an extended
# regular expression ("" for none); PHASE_FAILURE, a command that prints what
# a failure shows from the log $PHASE_LOG (default: its last 60 lines);
# PHASE_TEE=1, the step's output on the terminal too (and its input from it).
# The start is announced on descriptor 3 when it is open (run-phases.sh's
# terminal, which make's grouped output does not hold back), else on stdout.
# The state of a phase is NAME.state beside its log: "start T", "cpu S" for
# each step, "end T" and "result passed" or "result failed STATUS".
set -euo pipefail
name=$1
line=$2
logs=${PHASE_LOGS:-test-logs}
log=$logs/$name.log
state=$logs/$name.state
title=${PHASE_TITLE:-$name}

now() { echo "${EPOCHREALTIME/,/.}"; }

# "75 s" or "2 min 05 s", from seconds.
duration() {
  awk -v t="$1" 'BEGIN { t = int(t + 0.5); if (t < 60) printf "%d s", t; else printf "%d min %02d s", t / 60, t % 60 }'
}

# The wall time and the CPU time of the phase so far, in seconds.
wall() { awk -v now="$(now)" '$1 == "start" { printf "%.1f", now - $2 }' "$state"; }
cpu() { awk '$1 == "cpu" { t += $2 } END { printf "%.1f", t }' "$state"; }

case $line in
  :begin)
    mkdir -p "$logs"
    : >"$log"
    echo "start $(now)" >"$state"
    started=$(awk -v a="$(now)" -v b="${PHASE_T0:-$(now)}" 'BEGIN { print a - b }')
    announce="== $title  [started at $(duration "$started")]"
    if { true >&3; } 2>/dev/null; then echo "$announce" >&3; else echo "$announce"; fi
    ;;
  :end)
    echo "end $(now)" >>"$state"
    echo "result passed" >>"$state"
    echo "== $title: passed in $(duration "$(wall)") (CPU $(duration "$(cpu)"))"
    if [ -n "${PHASE_SHOW:-}" ]; then
      grep -E -- "$PHASE_SHOW" "$log" | sed 's/^/   /' || true
    fi
    ;;
  *)
    # The step runs without make's flags, which would reach the builds'
    # own make (silenced, keeping going, sharing no job slots) otherwise.
    unset MAKEFLAGS MFLAGS MAKELEVEL MAKE_TERMOUT MAKE_TERMERR
    status=0
    if [ "${PHASE_TEE:-0}" = 1 ]; then
      bash -eo pipefail -c "$line" 2>&1 | tee -a "$log" || status=$?
    else
      bash -eo pipefail -c "$line" >>"$log" 2>&1 </dev/null || status=$?
    fi
    # The children's user and system time, as the times builtin gives them
    # (in this shell: a subshell's children would be its own).
    times >"$state.times"
    sed -n 2p "$state.times" | grep -oE '[0-9]+m[0-9.]+s' |
      awk -F'[ms]' '{ t += $1 * 60 + $2 } END { printf "cpu %.2f\n", t }' >>"$state"
    rm -f "$state.times"
    [ "$status" -eq 0 ] && exit 0
    echo "end $(now)" >>"$state"
    echo "result failed $status" >>"$state"
    step=$line
    [ ${#step} -le 100 ] || step="${step:0:97}..."
    if [ -n "${PHASE_FAILURE:-}" ]; then
      echo "== $title: FAILED (status $status) after $(duration "$(wall)"), at the step: $step; from $log:"
      PHASE_LOG=$log bash -c "$PHASE_FAILURE" | sed 's/^/   | /' || true
    else
      echo "== $title: FAILED (status $status) after $(duration "$(wall)"), at the step: $step; the end of $log:"
      tail -n 60 "$log" | sed 's/^/   | /'
      [ -s "$log" ] || echo "   (the log is empty)"
    fi
    exit "$status"
    ;;
esac
