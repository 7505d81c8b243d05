#!/usr/bin/env bash
# Runs a command with its output held back: on success prints only the output's last line, on
# failure prints the whole output on standard error (a build's compiler errors must reach the user
# and the CI log) and ends with the command's exit code.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
  cat "$log" >&2
  echo "failed with exit code $code: $*" >&2
  exit "$code"
fi
tail -n 1 "$log"
