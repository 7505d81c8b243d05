#!/usr/bin/env bash
# Builds one benchmark program in a build folder of its own and runs it on a new temporary work
# folder, which is removed afterwards, whatever happens. The program's home, XDG folders, system
# root and runtime folder lie in that folder too (scripts/sandbox.sh), so that neither the Java VM
# nor Qt nor the program writes into the real home or /tmp.
#
# Usage: bench/run_bench.sh <target> [arguments after the work folder...]   (TMPDIR chooses the
# file system; BUILD_DIR the build folder, default build-bench; JOBS the parallel build jobs,
# default 4; BENCH_LOAD=N runs it beside N busy processes, see background_load.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
shift
build_dir=${BUILD_DIR:-build-bench}
# A build folder configured with the benchmarks already (scripts/build.sh --bench) is used as it is.
grep -q '^ORL_BUILD_BENCHMARKS:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null ||
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORL_BUILD_TESTS=OFF \
        -DORL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target "$target" --parallel "${JOBS:-4}" >/dev/null

source bench/background_load.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/$target.XXXXXX")
trap 'stop_background_load; rm -rf "$work"' EXIT
mkdir -p "$work/data"
start_background_load
(
  source scripts/sandbox.sh
  sandbox_environment "$work"
  "$build_dir/bin/$target" "$work/data" "$@"
)
report_load_average
