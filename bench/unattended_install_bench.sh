#!/usr/bin/env bash
# The unattended installation (mode 0) of a generated sample medium of about 1 GB against
# `cp -a` of the same medium, in the same run: three rounds each, taking turns, every run into a
# new folder after the written data has reached the disk; the best time of each counts, as the
# machine may be shared. The installer's time is the whole program: start-up, volume check, copy,
# after-copy work (menu entries, uninstall entry, project file), external installers, exit. Every
# installation is checked: exit code 0 and every data file of the medium installed.
#
# Usage: bench/unattended_install_bench.sh [megabytes]   (TMPDIR chooses the file system;
# BUILD_DIR the build folder, default build-bench; JOBS the parallel build jobs, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-1000}
build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORL_BUILD_TESTS=OFF \
      -DORL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --target orl_install orl_language_libraries --parallel "${JOBS:-4}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/unattended_install_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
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
run_cp() {
  round=$((round + 1))
  local target="$work/cp$round"
  sync
  local start; start=$(now)
  cp -a "$medium" "$target"
  local end; end=$(now)
  [ "$(find "$target/DATA" -type f | wc -l)" -eq "$files" ] || { echo "cp -a copied too little" >&2; exit 3; }
  rm -rf "$target"
  sync
  echo "$end - $start" | bc -l
}
run_install() {
  round=$((round + 1))
  local target="$work/inst$round"
  sync
  local start; start=$(now)
  "$medium/install" -NOSINGLESTART "$medium/Install.cfg" "-INSTALLPATH:$target" 0 2>"$work/install.err" || {
    echo "the installation failed with exit code $?:" >&2
    cat "$work/install.err" >&2
    exit 3
  }
  local end; end=$(now)
  [ "$(find "$target/DATA" -type f | wc -l)" -eq "$files" ] || { echo "the installation installed too little" >&2; exit 3; }
  rm -rf "$target" "$HOME" "$KORVANE_SYSTEM_ROOT"
  mkdir -p "$HOME" "$KORVANE_SYSTEM_ROOT"
  sync
  echo "$end - $start" | bc -l
}

cp_times=()
install_times=()
for turn in 0 1 2; do
  if [ $((turn % 2)) -eq 0 ]; then
    cp_times+=("$(run_cp)")
    install_times+=("$(run_install)")
  else
    install_times+=("$(run_install)")
    cp_times+=("$(run_cp)")
  fi
done
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
cp_best=$(best "${cp_times[@]}")
install_best=$(best "${install_times[@]}")
report() {
  local label=$1 best=$2
  shift 2
  printf '%-24s %.3f s, %.3f s, %.3f s (best %.3f s, %.0f MB/s)\n' "$label" "$@" "$best" \
         "$(echo "$bytes / 1000000 / $best" | bc -l)"
}
report "cp -a:" "$cp_best" "${cp_times[@]}"
report "unattended install 0:" "$install_best" "${install_times[@]}"
printf 'ratio install / cp -a: %.2f (goal: at most 1.3)\n' "$(echo "$install_best / $cp_best" | bc -l)"
