#!/usr/bin/env bash
# The ADO driver base over ODBC against plain ODBC calls, in the same run: bulk insert and full
# read of a 200,000-row, 7-column catalogue-like table through the MariaDB ODBC driver on a
# throw-away MariaDB server on loopback; prints the figures per row and the ratios.
#
# Usage: bench/ado_driver_bench.sh [rows] [rounds]   (BUILD_DIR the build folder, default
# build-bench; JOBS the parallel build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" ado_driver_bench "${1:-200000}" "${2:-3}"
