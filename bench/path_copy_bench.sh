#!/usr/bin/env bash
# Copies a generated tree of about 1.1 GB (thousands of small files and four large ones) with
# TVQPathCopy and with `cp -a`, and prints both times and their ratio. The tree lives in a
# temporary folder that is removed afterwards, whatever happens.
#
# Usage: bench/path_copy_bench.sh [megabytes]   (TMPDIR chooses the file system; BUILD_DIR the
# build folder, default build-bench; JOBS the parallel build jobs, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORL_BUILD_TESTS=OFF \
      -DORL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target path_copy_bench --parallel "${JOBS:-4}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/path-copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build_dir/bin/path_copy_bench" "$work" "${1:-1100}"
