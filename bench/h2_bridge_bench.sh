#!/usr/bin/env bash
# The Java bridge against a plain Java program on the same H2 jar, in the same run: VM start, first
# connection to a new database, 100,000 single-row inserts and reads each way; prints the figures
# and the ratios. The databases live in a temporary folder that is removed afterwards.
#
# Usage: bench/h2_bridge_bench.sh [rows] [rounds]   (BUILD_DIR the build folder, default
# build-bench; JOBS the parallel build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" h2_bridge_bench "${1:-100000}" "${2:-5}"
