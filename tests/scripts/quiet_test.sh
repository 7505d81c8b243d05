#!/usr/bin/env bash
# The quiet runner: a failing command's whole output reaches standard error with its exit code,
# a succeeding one prints only its last line. The error goes to standard output, as ninja prints it.
set -u
quiet="$1"
failures=0
check() { # name, condition
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

errfile=$(mktemp)
trap 'rm -f "$errfile"' EXIT
out=$(bash "$quiet" sh -c 'echo building; echo "x.cpp:3: error: expected ;"; echo more; exit 7' 2>"$errfile")
code=$?
err=$(cat "$errfile")
check "a failure keeps its exit code" '[ "$code" -eq 7 ]'
check "a failure shows the compiler error" 'grep -q "x.cpp:3: error: expected ;" <<<"$err"'
check "a failure shows the output before the error" 'grep -q building <<<"$err"'
check "a failure prints nothing on standard output" '[ -z "$out" ]'

out=$(bash "$quiet" sh -c 'echo step 1; echo warning >&2; echo build-dir' 2>/dev/null)
code=$?
check "a success exits 0" '[ "$code" -eq 0 ]'
check "a success prints only the last line" '[ "$out" = build-dir ]'

echo "$((6 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
