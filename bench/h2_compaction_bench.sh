#!/usr/bin/env bash
# The user tables' file of the H2 driver after many small writes, each closing the file: 1,000
# edits of a 200-note user table, with and without the engine's compaction at closing, and what
# the disconnect's compaction makes of it. The database lives in a temporary folder that is
# removed afterwards.
#
# Usage: bench/h2_compaction_bench.sh [edits] [notes]   (BUILD_DIR the build folder, default
# build-bench; JOBS the parallel build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" h2_compaction_bench "${1:-1000}" "${2:-200}"
