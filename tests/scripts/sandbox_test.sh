#!/usr/bin/env bash
# The scripts' sandbox: whatever places the caller's session names, every place a program of the
# sandbox would write to lies below the sandbox's folder; what is only read stays.
set -u
sandbox_script="$1"
failures=0
check() { # name, condition
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/sandbox"
# A session with every kind of XDG variable pointing at the user's real places.
environment=$(env -i PATH="$PATH" HOME=/home/someone XDG_DATA_HOME=/home/someone/.local/share \
  XDG_CONFIG_HOME=/home/someone/.config XDG_CACHE_HOME=/home/someone/.cache XDG_STATE_HOME=/home/someone/.local/state \
  XDG_BIN_HOME=/home/someone/.local/bin XDG_DESKTOP_DIR=/home/someone/Desktop XDG_DOCUMENTS_DIR=/home/someone/Documents \
  XDG_RUNTIME_DIR=/run/user/1000 XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_SESSION_TYPE=x11 \
  TMPDIR=/tmp TMP=/tmp TEMP=/var/tmp \
  bash -c 'source "$1" && sandbox_environment "$2" && env' _ "$sandbox_script" "$folder")
places=$(grep -E '^(HOME|KORVANE_SYSTEM_ROOT|XDG_[A-Z_]*_(HOME|DIR)|TMPDIR|TMP|TEMP)=' <<<"$environment")
outside=$(grep -v -E "^[A-Z_]+=$folder/" <<<"$places")

check "every place lies in the sandbox" '[ -z "$outside" ]'
check "the XDG base folders are set below its home" \
  '[ "$(grep -c -E "^XDG_(CONFIG|DATA|CACHE|STATE)_HOME=$folder/home/" <<<"$places")" -eq 4 ]'
check "the runtime folder is its own" 'grep -qx "XDG_RUNTIME_DIR=$folder/runtime" <<<"$places"'
check "the temporary folders are its own, for the installer and the Java VM alike" \
  '[ "$(grep -c -x -E "(TMPDIR|TMP|TEMP)=$folder/tmp" <<<"$places")" -eq 3 ] && [ -d "$folder/tmp" ]'
check "the search paths and the session stay" \
  'grep -qx "XDG_DATA_DIRS=/usr/local/share:/usr/share" <<<"$environment" && grep -qx "XDG_SESSION_TYPE=x11" <<<"$environment"'
check "the folders are made, the runtime folder for the user alone" \
  '[ -d "$folder/home" ] && [ -d "$folder/system" ] && [ "$(stat -c %a "$folder/runtime")" = 700 ]'
[ -n "$outside" ] && echo "outside the sandbox: $outside"

echo "$((6 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
