#!/usr/bin/env bash
# The H2 driver against plain JDBC in Java and H2's SCRIPT/RUNSCRIPT, in the same run: bulk insert
# and full read of a 200,000-row, 7-column catalogue-like table; prints the figures per row and
# the ratios. The databases live in a temporary folder that is removed afterwards.
#
# Usage: bench/h2_driver_bench.sh [rows] [rounds]   (BUILD_DIR the build folder, default
# build-bench; JOBS the parallel build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" h2_driver_bench "${1:-200000}" "${2:-3}"
