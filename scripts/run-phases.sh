#!/usr/bin/env bash
# Runs the phases of a phases file (scripts/phase-rules.mk says how to write
# one) with GNU make: side by side (-j), each as soon as what it needs has
# passed, the others going on when one fails (-k), each phase's report
# printed in one piece when it ends (--output-sync). Prints a table of every
# phase at the end and fails, naming them, if any phase failed or could not
# run. Ctrl+C (or SIGTERM) stops every phase.
#
# Usage: scripts/run-phases.sh PHASES-FILE [NAME...]
#          runs the phases named and those they need (default: all)
#        scripts/run-phases.sh --groups PHASES-FILE [NAME...]
#          prints the package groups those phases need, one a line
# From the environment: PHASE_LOGS, the folder of the logs (test-logs);
# PHASE_T0, when the run started (an EPOCHREALTIME; default now); and
# PHASE_BEFORE, the phases run before this (test.sh's packages), which the
# table lists first; PHASE_TICK, the seconds between the lines that name the
# phases still running (default 60), so that no minute passes without a word.
set -euo pipefail

groups_only=""
if [ "${1:-}" = --groups ]; then
  groups_only=yes
  shift
fi
file=${1:?usage: scripts/run-phases.sh [--groups] PHASES-FILE [NAME...]}
shift
export PHASE_LOGS=${PHASE_LOGS:-test-logs}
export PHASE_T0=${PHASE_T0:-${EPOCHREALTIME/,/.}}
before=${PHASE_BEFORE:-}
export -n PHASE_BEFORE
make=(make -f "$file" -r --no-print-directory -s)

# The phases of the file, in order, with what each needs and its title.
list=$("${make[@]}" list-phases)
order=()
declare -A needs title
while IFS='|' read -r name need text; do
  order+=("$name")
  needs[$name]=$need
  title[$name]=$text
done <<<"$list"

# The phases asked for and, before them, what they need.
declare -A wanted
want() {
  local need
  [ -n "${wanted[$1]:-}" ] && return 0
  wanted[$1]=yes
  for need in ${needs[$1]}; do
    case $need in packages-*) ;; *) want "$need" ;; esac
  done
}
goals=("$@")
[ ${#goals[@]} -gt 0 ] || goals=("${order[@]}")
for name in "${goals[@]}"; do
  if [ -z "${needs[$name]+set}" ]; then
    echo "run-phases: no phase '$name' in $file (phases: ${order[*]})" >&2
    exit 2
  fi
  want "$name"
done
selected=()
for name in "${order[@]}"; do
  [ -n "${wanted[$name]:-}" ] && selected+=("$name")
done

if [ -n "$groups_only" ]; then
  for name in "${selected[@]}"; do
    for need in ${needs[$name]}; do
      case $need in packages-*) echo "${need#packages-}" ;; esac
    done
  done | sort -u
  exit 0
fi

mkdir -p "$PHASE_LOGS"
for name in "${selected[@]}"; do
  rm -f "$PHASE_LOGS/$name.log" "$PHASE_LOGS/$name.state"
done

# make in a process group of its own (job control), so that an interrupt
# stops it and every process of every phase; the phases announce their
# start on descriptor 3, this terminal.
exec 3>&1
set -m
"${make[@]}" -k -j --output-sync=target "${goals[@]}" 2>"$PHASE_LOGS/make.log" &
make_pid=$!
set +m
tick=${PHASE_TICK:-60}
# Every tick, the phases started and not ended, with how long they have run
# (ending with this script, however it ends).
ticker() {
  local name state now running
  while sleep "$tick" && kill -0 $$ 2>/dev/null; do
    now=${EPOCHREALTIME/,/.}
    running=""
    for name in "${selected[@]}"; do
      state=$PHASE_LOGS/$name.state
      [ -f "$state" ] && ! grep -q '^result' "$state" || continue
      running+=$(awk -v now="$now" -v name="$name" \
        '$1 == "start" { printf ", %s (%d min %02d s)", name, (now - $2) / 60, (now - $2) % 60 }' "$state")
    done
    [ -z "$running" ] || echo "== still running: ${running#, }"
  done
}
ticker &
ticker_pid=$!
interrupted=""
stop() {
  interrupted=yes
  kill -TERM -- "-$make_pid" 2>/dev/null || true
}
trap stop INT TERM
make_status=0
while kill -0 "$make_pid" 2>/dev/null; do
  wait "$make_pid" || make_status=$?
done
trap - INT TERM
kill "$ticker_pid" 2>/dev/null || true
wait "$ticker_pid" 2>/dev/null || true

seconds() { awk -v t="$1" 'BEGIN { t = int(t + 0.5); if (t < 60) printf "%d s", t; else printf "%d min %02d s", t / 60, t % 60 }'; }

# A phase's state: its start (seconds after PHASE_T0), wall and CPU seconds,
# and result ("" when it never started).
read_state() {
  local state=$PHASE_LOGS/$1.state
  start="" took="" cpu="" result=""
  [ -f "$state" ] || return 0
  read -r start took cpu result < <(awk -v t0="$PHASE_T0" -v now="${EPOCHREALTIME/,/.}" '
    $1 == "start" { start = $2 } $1 == "end" { end = $2 } $1 == "cpu" { cpu += $2 }
    $1 == "result" { result = $2 } $1 == "note" { $1 = ""; note = $0 }
    END { if (!end) { end = now; result = "stopped" }
          printf "%.1f %.1f %.1f %s%s\n", start - t0, end - start, cpu, result, note ? ":" note : "" }' "$state")
}

# Why a phase that never started did not: the first of its needs that did not
# pass.
why_not() {
  local need
  for need in ${needs[$1]:-}; do
    case $need in
      packages-*)
        grep -qx "${need#packages-} installed" "$PHASE_LOGS/packages.groups" 2>/dev/null ||
          { echo "skipped: needs ${need#packages-} packages"; return; } ;;
      *)
        [ "$(grep -s '^result' "$PHASE_LOGS/$need.state")" = "result passed" ] ||
          { echo "skipped: needs $need"; return; } ;;
    esac
  done
  [ -n "$interrupted" ] && { echo "not started (interrupted)"; return; }
  echo "not started"
}

[ -n "$interrupted" ] && echo "== interrupted: every phase was stopped"
rows=() failed=() skipped=()
total_cpu=0
for name in $before "${selected[@]}"; do
  read_state "$name"
  label=${title[$name]:-$name}
  label=${label%% (*}
  if [ -n "$result" ]; then
    rows+=("$(printf '   %-20s %12s %12s %12s  %s' "$label" "$(seconds "$start")" "$(seconds "$took")" \
      "$(seconds "$cpu")" "$result")")
    total_cpu=$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN { print a + b }')
    [ "$result" = passed ] || failed+=("$name")
  else
    rows+=("$(printf '   %-20s %12s %12s %12s  %s' "$label" - - - "$(why_not "$name")")")
    skipped+=("$name")
  fi
done
wall=$(awk -v a="${EPOCHREALTIME/,/.}" -v b="$PHASE_T0" 'BEGIN { print a - b }')
echo "== summary: $(seconds "$wall") in all, CPU $(seconds "$total_cpu") (phases overlap)"
printf '   %-20s %12s %12s %12s  %s\n' phase started took CPU result
printf '%s\n' "${rows[@]}"

if [ -n "$interrupted" ]; then
  echo "== INTERRUPTED${failed[*]:+: ${failed[*]}}${skipped[*]:+ (not run: ${skipped[*]})}; logs in $PHASE_LOGS/"
  exit 130
fi
if [ ${#failed[@]} -gt 0 ] || [ ${#skipped[@]} -gt 0 ]; then
  echo "== FAILED: ${failed[*]:-no phase failed}${skipped[*]:+ (not run: ${skipped[*]})}; logs in $PHASE_LOGS/"
  exit 1
fi
if [ "$make_status" -ne 0 ]; then
  # Every phase passed, yet make failed: its own error (a fault in the file).
  echo "== FAILED: make exited with status $make_status:"
  sed 's/^/   | /' "$PHASE_LOGS/make.log"
  exit 1
fi
echo "== every phase passed (logs in $PHASE_LOGS/)"
