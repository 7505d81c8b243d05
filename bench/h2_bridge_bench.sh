#!/usr/bin/env bash
# The Java bridge against a plain Java program on the same H2 jar, in the same run: VM start, first
# connection to a new database, 100,000 single-row inserts and reads each way; prints the figures
# and the ratios. The databases live in a temporary folder that is removed afterwards.
#
# Usage: bench/h2_bridge_bench.sh [rows] [rounds]   (BUILD_DIR the build folder, default
# build-bench; JOBS the parallel build jobs, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORL_BUILD_TESTS=OFF \
      -DORL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target h2_bridge_bench --parallel "${JOBS:-4}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/h2-bridge-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build_dir/bin/h2_bridge_bench" "$work" "$build_dir/bench/java" "${1:-100000}" "${2:-5}"
