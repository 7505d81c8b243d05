#!/usr/bin/env bash
# Copies a generated medium of about 1.1 GB (thousands of small files and four large ones)
# through the copy page's run, with `cp -a` and with `rsync -a`, and prints the times and the
# ratios to `cp -a`: as each copy returns, and with a sync inside each one's timed part, on the
# medium warm (in memory, as generated) and cold (its files evicted from the page cache before each
# turn). The medium lives in a temporary folder that is removed afterwards, whatever happens.
#
# Usage: bench/copy_page_bench.sh [megabytes]   (TMPDIR chooses the file system; BUILD_DIR the
# build folder, default build-bench; JOBS the parallel build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" copy_page_bench "${1:-1100}"
