#!/usr/bin/env bash
# The unattended installation (mode 0) of a generated sample medium of about 1 GB against `cp -a`
# and `rsync -a` of exactly the files the installation copies (the medium's files an installation
# made before the timed rounds holds at the same place: not the installer itself, its language
# files, its configuration, ADOBE or ExtInstaller), and against `cp -a` of the whole medium as a
# second line, in the same run: three rounds each, taking turns, every run into a new folder after
# the written data has reached the disk; the best time of each counts, as the machine may be
# shared. Timed as each returns and with a sync inside each one's timed part (the time until the
# data is on the disk), on the medium warm (in memory, as the generator left it) and cold (its
# files evicted from the page cache before each turn, as a medium just put in). The installer's
# time is the whole program: start-up, volume check, copy, after-copy work (menu entries,
# uninstall entry, project file), external installers, exit. Every run is checked: the
# installation's exit code 0 and every data file of the medium installed, each peer's copy whole.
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
cmake --build "$build_dir" --target orl_install orl_language_libraries evict_page_cache --parallel "${JOBS:-4}" >/dev/null

source bench/background_load.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/unattended_install_bench.XXXXXX")
trap 'stop_background_load; rm -rf "$work"' EXIT
medium="$work/medium"
bash scripts/make-sample-medium.sh "$medium" --build-dir "$build_dir" --instdir "$work/unused" \
     --data-mb "$megabytes" >/dev/null
files=$(find "$medium/DATA" -type f | wc -l)
bytes=$(du -sb "$medium" | cut -f1)

# Every place the installer writes to inside the work folder.
source scripts/sandbox.sh
sandbox_environment "$work"
export QT_QPA_PLATFORM=offscreen
install_into() { "$medium/install" -NOSINGLESTART "$medium/Install.cfg" "-INSTALLPATH:$1" 0 2>"$work/install.err"; }

# What the installation copies: the files of an installation made beforehand that lie at the same
# place on the medium (what it writes itself, the uninstall log or the runtime's record, is not
# on the medium).
install_into "$work/probe" || { echo "the installation failed:" >&2; cat "$work/install.err" >&2; exit 3; }
copied_list="$work/copied.list"
(cd "$work/probe" && find . -type f -printf '%P\n') | while IFS= read -r f; do
  if [ -f "$medium/$f" ]; then printf '%s\n' "$f"; fi
done | sort >"$copied_list"
copied_files=$(wc -l <"$copied_list")
# The peers copy the medium's top-level entries that hold these files, each whole with one command,
# as they would copy the whole medium; an entry the installation copies only in part would leave
# them more to copy than the installation, so it stops the benchmark.
mapfile -t copied_tops < <(cut -d/ -f1 "$copied_list" | sort -u)
for top in "${copied_tops[@]}"; do
  [ "$(find "$medium/$top" -type f | wc -l)" -eq "$(awk -F/ -v top="$top" '$1 == top' "$copied_list" | wc -l)" ] ||
    { echo "the installation copies $top only in part" >&2; exit 3; }
done
copied_bytes=$(cd "$medium" && tr '\n' '\0' <"$copied_list" | du -cb --files0-from=- | tail -n 1 | cut -f1)
rm -rf "$work/probe" "$HOME" "$KORVANE_SYSTEM_ROOT"
mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT"
printf 'medium: %d files, %.1f MB in all; the installation copies %d files, %.1f MB of it (%d data files)\n' \
       "$(find "$medium" -type f | wc -l)" "$(echo "$bytes / 1000000" | bc -l)" "$copied_files" \
       "$(echo "$copied_bytes / 1000000" | bc -l)" "$files"

now() { date +%s.%N; }
round=0
sync_inside=0
cold=0
# Each contender copies into a new folder and is checked afterwards; with sync_inside a sync ends
# its timed part, so that the time until the data is on the disk counts too; with cold the
# medium's files are evicted from the page cache first, and what is left cached of them is noted.
run_timed() {
  local label=$1 target=$2 check=$3
  shift 3
  sync
  [ "$cold" = 1 ] && "$build_dir/bin/evict_page_cache" "$medium" >>"$work/evicted"
  local start; start=$(now)
  "$@" || { echo "$label failed with exit code $?:" >&2; cat "$work/install.err" >&2 2>/dev/null; exit 3; }
  [ "$sync_inside" = 1 ] && sync
  local end; end=$(now)
  $check "$target" || { echo "$label copied too little" >&2; exit 3; }
  rm -rf "$target" "$HOME" "$KORVANE_SYSTEM_ROOT"
  mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT"
  sync
  echo "$end - $start" | bc -l
}
# Every data file of the medium is there; every file the installation copies, with its size.
all_data() { [ "$(find "$1/DATA" -type f | wc -l)" -eq "$files" ]; }
all_copied() {
  [ "$(cd "$1" && find . -type f | wc -l)" -eq "$copied_files" ] &&
    [ "$(cd "$1" && tr '\n' '\0' <"$copied_list" | du -cb --files0-from=- | tail -n 1 | cut -f1)" -eq "$copied_bytes" ]
}
cp_copied() { mkdir "$1" && (cd "$medium" && cp -a -t "$1" "${copied_tops[@]}"); }
rsync_copied() { mkdir "$1" && (cd "$medium" && rsync -a "${copied_tops[@]}" "$1/"); }
run_cp() { round=$((round + 1)); run_timed "cp -a" "$work/cp$round" all_copied cp_copied "$work/cp$round"; }
run_rsync() {
  round=$((round + 1))
  run_timed "rsync -a" "$work/rsync$round" all_copied rsync_copied "$work/rsync$round"
}
run_cp_medium() { round=$((round + 1)); run_timed "cp -a of the medium" "$work/medium$round" all_data cp -a "$medium" "$work/medium$round"; }
run_install() { round=$((round + 1)); run_timed "the installation" "$work/inst$round" all_data install_into "$work/inst$round"; }

best() { printf '%s\n' "$@" | sort -g | head -n 1; }
# The figures of one contender: its times, its best and the megabytes per second of what it copied.
report() {
  local label=$1 amount=$2 best=$3
  shift 3
  printf '  %-28s %.3f s, %.3f s, %.3f s (best %.3f s, %.0f MB/s)\n' "$label" "$@" "$best" \
         "$(echo "$amount / 1000000 / $best" | bc -l)"
}
contenders=(run_cp run_rsync run_install run_cp_medium)
start_background_load
for cold in 0 1; do
for sync_inside in 0 1; do
  printf '%s, %s\n' "$([ "$cold" = 1 ] && echo "cold medium (evicted from the page cache before each turn)" || echo "warm medium (in memory)")" \
         "$([ "$sync_inside" = 1 ] && echo "with a sync inside the timed part:" || echo "as the installation returns:")"
  : >"$work/evicted"
  cp_times=() rsync_times=() install_times=() medium_times=()
  for turn in 0 1 2; do
    # Each round starts with the next contender.
    for k in 0 1 2 3; do
      c=${contenders[$(((k + turn) % 4))]}
      t=$($c)
      case $c in
        run_cp) cp_times+=("$t") ;;
        run_rsync) rsync_times+=("$t") ;;
        run_install) install_times+=("$t") ;;
        run_cp_medium) medium_times+=("$t") ;;
      esac
    done
  done
  cp_best=$(best "${cp_times[@]}")
  rsync_best=$(best "${rsync_times[@]}")
  install_best=$(best "${install_times[@]}")
  medium_best=$(best "${medium_times[@]}")
  report "cp -a:" "$copied_bytes" "$cp_best" "${cp_times[@]}"
  report "rsync -a:" "$copied_bytes" "$rsync_best" "${rsync_times[@]}"
  report "unattended install 0:" "$copied_bytes" "$install_best" "${install_times[@]}"
  report "cp -a of the whole medium:" "$bytes" "$medium_best" "${medium_times[@]}"
  printf '  ratio install / cp -a: %.2f, rsync -a / cp -a: %.2f (goal: at most 1.0); install / cp -a of the medium: %.2f\n' \
         "$(echo "$install_best / $cp_best" | bc -l)" "$(echo "$rsync_best / $cp_best" | bc -l)" \
         "$(echo "$install_best / $medium_best" | bc -l)"
  if [ "$cold" = 1 ]; then
    sort -n -k1,1 "$work/evicted" | tail -n 1 | {
      read -r cached total
      printf '  left in the page cache after an eviction: at most %.1f of %.1f MB\n' \
             "$(echo "$cached / 1000000" | bc -l)" "$(echo "$total / 1000000" | bc -l)"
    }
  fi
done
done
report_load_average
