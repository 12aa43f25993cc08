#!/usr/bin/env bash
# The test of what runs ./test.sh's phases (scripts/run-phases.sh, phase.sh,
# phase-rules.mk, no-warnings.sh): runs it on throwaway phases in a
# temporary folder, at a niceness 3 above the caller's, and checks that
#   - a failing step in the middle of a phase fails it, and its later steps
#     do not run; so does a failing command at the head of a pipeline, and
#     a compile that warns;
#   - a phase that needs a failed one is skipped, and the table says so;
#     one that does not starts even after the failure;
#   - a clean phase (a compile without a warning) passes, at the caller's
#     niceness (never raised back);
#   - the run fails naming the failed phases, and passes when only the
#     clean phase is asked for;
#   - a phase that runs longer than a tick is named on a line of its own;
#   - SIGTERM (as Ctrl+C) stops the run and every process of its phases.
set -euo pipefail
unset PHASE_T0 PHASE_BEFORE PHASE_LOGS PHASE_TITLE PHASE_SHOW PHASE_FAILURE PHASE_TEE
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
faults=()
fault() { faults+=("$1"); }

niceness=$(($(nice) + 3))
[ "$niceness" -le 19 ] || niceness=19
printf 'int main() { return 0; }\n' >clean.cpp
printf 'static int unused() { return 1; }\nint main() { return 0; }\n' >warned.cpp
cat >phases.mk <<EOF
phases += clean failing pipeline warned after waits later long
define clean.steps
$here/no-warnings.sh c++ -Wall -Wextra -c clean.cpp -o clean.o
test "\$\$(nice)" = $niceness
touch clean.done
endef
define failing.steps
touch failing.first
false
touch failing.after
endef
define pipeline.steps
false | cat
touch pipeline.after
endef
warned.steps := $here/no-warnings.sh c++ -Wall -Wextra -c warned.cpp -o warned.o
after.needs := failing
after.steps := touch after.ran
waits.steps := for _ in \$\$(seq 1 100); do grep -qs 'result failed' logs/failing.state && break; sleep 0.1; done
later.needs := waits
later.steps := touch later.ran
long.needs := clean
long.steps := sleep 60 & echo \$\$! >long.pid; wait
include $here/phase-rules.mk
EOF

run() { PHASE_LOGS=$work/logs nice -n 3 "$here/run-phases.sh" phases.mk "$@"; }
result() { grep -s '^result' "logs/$1.state" | cut -d' ' -f2; }

# Every phase but the long one.
status=0
run clean failing pipeline warned after later >all.txt 2>&1 || status=$?
[ "$status" = 1 ] || fault "the run exited with status $status, not 1"
[ "$(result clean)" = passed ] || fault "the clean phase did not pass (at niceness $niceness)"
[ -e clean.done ] || fault "the clean phase's last step did not run"
[ "$(result failing)" = failed ] || fault "a failing step did not fail its phase"
[ -e failing.first ] || fault "the failing phase's first step did not run"
[ ! -e failing.after ] || fault "the step after a failing one ran"
[ "$(result pipeline)" = failed ] || fault "a pipeline whose first command failed did not fail its phase"
[ ! -e pipeline.after ] || fault "the step after a failing pipeline ran"
[ "$(result warned)" = failed ] || fault "a compile that warned did not fail its phase"
[ ! -e after.ran ] || fault "a phase that needs a failed one ran"
[ -e later.ran ] || fault "a phase that started after a failure, needing none that failed, did not run"
grep -Eq '^ +after .* skipped: needs failing$' all.txt || fault "the table does not say that after needs failing"
grep -qx '== FAILED: failing pipeline warned (not run: after); logs in '"$work"'/logs/' all.txt ||
  fault "the run's last line does not name the failed phases"

# The clean phase alone.
rm -rf logs
status=0
run clean >clean.txt 2>&1 || status=$?
[ "$status" = 0 ] || fault "the clean phase alone exited with status $status"
[ ! -e logs/failing.state ] || fault "a phase not asked for ran"

# SIGTERM while the long phase's process runs.
rm -rf logs
PHASE_TICK=1 PHASE_LOGS=$work/logs nice -n 3 "$here/run-phases.sh" phases.mk long >long.txt 2>&1 &
runner=$!
for _ in $(seq 1 600); do
  [ -s long.pid ] && break
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
status=0
if [ -s long.pid ]; then
  for _ in $(seq 1 100); do
    grep -qE '^== still running: long \(0 min 0[0-9] s\)$' long.txt && break
    sleep 0.1
  done
  grep -qE '^== still running: long' long.txt || fault "no line named the long phase while it ran"
  kill -TERM "$runner"
  wait "$runner" || status=$?
  [ "$status" = 130 ] || fault "the interrupted run exited with status $status, not 130"
  for _ in $(seq 1 50); do kill -0 "$(cat long.pid)" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$(cat long.pid)" 2>/dev/null || fault "a phase's process outlived the interrupted run"
else
  fault "the long phase did not start"
  kill -TERM "$runner" 2>/dev/null || true
  wait "$runner" || true
fi

if [ ${#faults[@]} -gt 0 ]; then
  printf 'runner-test: FAILED: %s\n' "${faults[@]}"
  for out in all clean long; do
    echo "runner-test: the run's output ($out):"
    sed 's/^/    /' "$out.txt"
  done
  exit 1
fi
echo "runner-test: a failing step, a failing pipeline and a compiler warning failed their phases; the phase after was skipped; a clean phase passed at niceness $niceness; a long phase was named while it ran; SIGTERM stopped every phase"
