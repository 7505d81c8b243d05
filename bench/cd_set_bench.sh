#!/usr/bin/env bash
# Unpacks generated sets of three discs of about 1 GB each (zip -s; one of random data, stored, one
# of text, deflated) with the CD-set copy page and with Info-ZIP's unzip of the same archive joined
# into one file (zip -s 0, timed too), on the discs warm and cold (evicted from the page cache before
# each turn), as each returns and with a sync inside each timed part, and prints the times and the
# ratios. The sets live in a temporary folder that is removed afterwards, whatever happens.
#
# Usage: bench/cd_set_bench.sh [megabytes]   (TMPDIR chooses the file system; BUILD_DIR the build
# folder, default build-bench; JOBS the parallel build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" cd_set_bench "${1:-1000}"
