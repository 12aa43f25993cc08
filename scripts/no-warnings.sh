#!/usr/bin/env bash
# Runs a build and fails if it failed or if the compiler or linker warned
# (a "warning:" in its output), so that the tree keeps building without a
# warning. Usage: scripts/no-warnings.sh COMMAND [ARG...]
set -euo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" 2>&1 | tee "$out"
if grep -q 'warning:' "$out"; then
  echo "no-warnings: the build warned (above): the tree builds without a warning"
  exit 1
fi
