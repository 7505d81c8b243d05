#!/usr/bin/env bash
# Installs what the project needs, builds it and runs the installer's main job on the
# embedded default. Everything the run writes stays below a temporary folder.
#
#   bash scripts/run.sh [--test-window <language code> [--png <file>]]
#
# --test-window first shows the test window (a small translated form) in that language ("EN",
# "FR", "DE"); with --png, or when there is no display, it is drawn into a PNG file instead
# (default: testwindow-<code>.png in the current folder).
set -euo pipefail
test_window=""
png=""
while [ $# -gt 0 ]; do
  case "$1" in
    --test-window) test_window="${2:?--test-window needs a language code}"; shift 2 ;;
    --png) png="${2:?--png needs a file name}"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
if [ -n "$png" ] && [ -z "$test_window" ]; then
  echo "--png needs --test-window" >&2
  exit 2
fi
if [ -n "$test_window" ] && [ -z "$png" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  png="testwindow-${test_window,,}.png"
fi
if [ -n "$png" ]; then
  png=$(realpath -m -- "$png")
fi

cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=$(bash scripts/build.sh | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" KORVANE_SYSTEM_ROOT="$work/system" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [ -n "$test_window" ]; then
  if [ -n "$png" ]; then
    echo "Drawing the test window in language $test_window ..."
    "$build_dir/bin/testwindow" "-LANGUAGE:$test_window" "-PNG:$png" >/dev/null
    echo "The test window is in $png."
  else
    echo "Showing the test window in language $test_window; close it to go on ..."
    "$build_dir/bin/testwindow" "-LANGUAGE:$test_window" || true
  fi
fi

export KORVANE_TRACE_STARTUP=1
echo "Starting the installer ..."
"$build_dir/bin/install"
echo "The installer ran its start-up and ended with exit code 0."
