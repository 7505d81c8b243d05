#!/usr/bin/env bash
# Unpacks a generated set of three discs of about 1 GB (zip -s) with the CD-set copy page and with
# Info-ZIP's unzip of the same archive joined into one file (zip -s 0), and prints both times and
# their ratio. The set lives in a temporary folder that is removed afterwards, whatever happens.
#
# Usage: bench/cd_set_bench.sh [megabytes]   (TMPDIR chooses the file system; BUILD_DIR the build
# folder, default build-bench; JOBS the parallel build jobs, default 4)
exec bash "$(dirname "$0")/run_bench.sh" cd_set_bench "${1:-1000}"
