#!/usr/bin/env bash
# Configures and builds the project into a build folder (default: build, or build-asan with
# --sanitize). Prints the build folder's path as its last line.
# JOBS: the parallel build jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
if command -v ccache >/dev/null; then cmake_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
for arg in "$@"; do
  case "$arg" in
    --sanitize) build_dir=build-asan; cmake_args+=(-DORL_SANITIZE=ON) ;;
    --bench) cmake_args+=(-DORL_BUILD_BENCHMARKS=ON) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done
cmake -S . -B "$build_dir" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
echo "$build_dir"
