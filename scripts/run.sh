#!/usr/bin/env bash
# Installs what the project needs, builds it and runs the installer's main job: the sample
# catalogue medium (scripts/make-sample-medium.sh) installed without questions (mode 0), then a
# short report of what was installed, the menu entries, the uninstall entry and the exit code.
# The medium, the installation and every place the installer writes to (home, the XDG folders,
# system root, runtime folder; scripts/sandbox.sh) lie below one temporary folder, removed at the
# end.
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
source scripts/sandbox.sh
sandbox_environment "$work"
# A user's home has a desktop folder: the installation puts its links there.
mkdir -p "$HOME/Desktop"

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

medium="$work/medium"
inst_dir="$work/system/opt/Korvane Sample"
bash scripts/make-sample-medium.sh "$medium" --build-dir "$build_dir" --instdir "$inst_dir" >/dev/null
echo "Installing the sample medium unattended (mode 0) into $inst_dir ..."
set +e
QT_QPA_PLATFORM=offscreen "$medium/install" -NOSINGLESTART "$medium/Install.cfg" 0 2>"$work/install.err"
code=$?
set -e

echo
echo "== What was installed (below $inst_dir)"
if [ -d "$inst_dir" ]; then
  (cd "$inst_dir" && find . -type f | sed 's|^\./|  |' | sort)
else
  echo "  nothing"
fi
echo "== Menu entries"
find "$HOME" "$KORVANE_SYSTEM_ROOT" -name '*.desktop' 2>/dev/null | sort | while read -r entry; do
  printf '  %s\n    %s\n' "$entry" "$(grep -m1 '^Exec=' "$entry")"
done
echo "== Uninstall entry"
store="$KORVANE_SYSTEM_ROOT/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg"
if [ -f "$store" ]; then
  awk '/^\[.*Uninstall\\VQ_/ { on = 1; print "  " $0; next } /^\[/ { on = 0 }
       on && /"(DisplayName|DisplayVersion|InstallLocation|UnInstallString)"/ { print "    " $0 }' "$store"
else
  echo "  none"
fi
echo "== Messages of the run"
sed 's/^/  /' "$work/install.err"
echo "== Exit code: $code"
exit "$code"
