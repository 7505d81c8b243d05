#!/usr/bin/env bash
# The XML export and import of a 200,000-row, 7-column table and of a table with 5,000 BLOBs
# against H2's own SCRIPT TO and RUNSCRIPT of the same tables, in the same run; prints rows per
# second for each, best of several rounds in which the contenders take turns. The databases live in
# a temporary folder that is removed afterwards.
#
# Usage: bench/xml_exchange_bench.sh [rows] [BLOB rows] [rows imported] [rounds] [export|import]
# ("export" runs the exports only, "import" the imports on blocks against RUNSCRIPT only, for a
# profile or a quick comparison; BUILD_DIR the build folder, default build-bench; JOBS the parallel
# build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" xml_exchange_bench "${1:-200000}" "${2:-5000}" "${3:-${1:-200000}}" "${4:-3}" "${5:-all}"
