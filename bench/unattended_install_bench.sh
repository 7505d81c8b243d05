#!/usr/bin/env bash
# The unattended installation (mode 0) of a generated sample medium of about 1 GB against
# `cp -a` and `rsync -a` of the same medium, in the same run: three rounds each, taking turns, every
# run into a new folder after the written data has reached the disk; the best time of each counts,
# as the machine may be shared. Timed twice: as each returns, and with a sync inside each one's
# timed part (the time until the data is on the disk). The installer's time is the whole program: start-up, volume check, copy,
# after-copy work (menu entries, uninstall entry, project file), external installers, exit. Every
# installation is checked: exit code 0 and every data file of the medium installed.
#
# Usage: bench/unattended_install_bench.sh [megabytes]   (TMPDIR chooses the file system;
# BUILD_DIR the build folder, default build-bench; JOBS the parallel build jobs, default 4;
# BENCH_LOAD=N runs it beside N busy processes, see background_load.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-1000}
build_dir=${BUILD_DIR:-build-bench}
# A build folder configured with the benchmarks already (scripts/build.sh --bench) is used as it is.
grep -q '^ORL_BUILD_BENCHMARKS:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null ||
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORL_BUILD_TESTS=OFF \
        -DORL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target orl_install orl_language_libraries --parallel "${JOBS:-4}" >/dev/null

source bench/background_load.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/unattended_install_bench.XXXXXX")
trap 'stop_background_load; rm -rf "$work"' EXIT
medium="$work/medium"
bash scripts/make-sample-medium.sh "$medium" --build-dir "$build_dir" --instdir "$work/unused" \
     --data-mb "$megabytes" >/dev/null
files=$(find "$medium/DATA" -type f | wc -l)
bytes=$(du -sb "$medium" | cut -f1)
printf 'medium: %d data files, %.1f MB in all\n' "$files" "$(echo "$bytes / 1000000" | bc -l)"

# Every system-wide place of the installer inside the work folder.
export HOME="$work/home" KORVANE_SYSTEM_ROOT="$work/system" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

now() { date +%s.%N; }
round=0
sync_inside=0
# Each contender copies the medium into a new folder and is checked afterwards; with sync_inside
# a sync ends its timed part, so that the time until the data is on the disk counts too.
run_timed() {
  local label=$1 target=$2
  shift 2
  sync
  local start; start=$(now)
  "$@" || { echo "$label failed with exit code $?:" >&2; cat "$work/install.err" >&2 2>/dev/null; exit 3; }
  [ "$sync_inside" = 1 ] && sync
  local end; end=$(now)
  [ "$(find "$target/DATA" -type f | wc -l)" -eq "$files" ] || { echo "$label copied too little" >&2; exit 3; }
  rm -rf "$target" "$HOME" "$KORVANE_SYSTEM_ROOT"
  mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT"
  sync
  echo "$end - $start" | bc -l
}
run_cp() { round=$((round + 1)); run_timed "cp -a" "$work/cp$round" cp -a "$medium" "$work/cp$round"; }
run_rsync() { round=$((round + 1)); run_timed "rsync -a" "$work/rsync$round" rsync -a "$medium/" "$work/rsync$round"; }
install_into() { "$medium/install" -NOSINGLESTART "$medium/Install.cfg" "-INSTALLPATH:$1" 0 2>"$work/install.err"; }
run_install() { round=$((round + 1)); run_timed "the installation" "$work/inst$round" install_into "$work/inst$round"; }

best() { printf '%s\n' "$@" | sort -g | head -n 1; }
report() {
  local label=$1 best=$2
  shift 2
  printf '  %-24s %.3f s, %.3f s, %.3f s (best %.3f s, %.0f MB/s)\n' "$label" "$@" "$best" \
         "$(echo "$bytes / 1000000 / $best" | bc -l)"
}
contenders=(run_cp run_rsync run_install)
start_background_load
for sync_inside in 0 1; do
  [ "$sync_inside" = 1 ] && echo "with a sync inside the timed part:" || echo "as the installation returns:"
  cp_times=() rsync_times=() install_times=()
  for turn in 0 1 2; do
    # Each round starts with the next contender.
    for k in 0 1 2; do
      c=${contenders[$(((k + turn) % 3))]}
      t=$($c)
      case $c in
        run_cp) cp_times+=("$t") ;;
        run_rsync) rsync_times+=("$t") ;;
        run_install) install_times+=("$t") ;;
      esac
    done
  done
  cp_best=$(best "${cp_times[@]}")
  rsync_best=$(best "${rsync_times[@]}")
  install_best=$(best "${install_times[@]}")
  report "cp -a:" "$cp_best" "${cp_times[@]}"
  report "rsync -a:" "$rsync_best" "${rsync_times[@]}"
  report "unattended install 0:" "$install_best" "${install_times[@]}"
  printf '  ratio install / cp -a: %.2f, rsync -a / cp -a: %.2f (goal: at most 1.0)\n' \
         "$(echo "$install_best / $cp_best" | bc -l)" "$(echo "$rsync_best / $cp_best" | bc -l)"
done
report_load_average
