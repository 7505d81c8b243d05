#!/usr/bin/env bash
# Installs what the project needs, builds it and runs the installer's main job on the
# embedded default. Everything the run writes stays below a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=$(bash scripts/build.sh | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" KORVANE_SYSTEM_ROOT="$work/system" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export KORVANE_TRACE_STARTUP=1
echo "Starting the installer ..."
"$build_dir/bin/install"
echo "The installer ran its start-up and ended with exit code 0."
