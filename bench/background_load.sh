#!/usr/bin/env bash
# The fixed background load of the benchmarks: with BENCH_LOAD=N (N > 0) in the environment,
# start_background_load starts N processes that each keep one processor busy (at normal priority,
# as another program beside an installation would) until the benchmark ends, so that a figure
# "under load" can be given and repeated. BENCH_LOAD=all means one per processor. Sourced by the
# benchmark scripts; stop_background_load runs from their exit trap.
background_load_pids=()

start_background_load() {
  local count=${BENCH_LOAD:-0}
  [ "$count" = all ] && count=$(nproc)
  [[ "$count" =~ ^[0-9]+$ ]] || { echo "BENCH_LOAD must be a number or all, not '$count'" >&2; exit 2; }
  [ "$count" -gt 0 ] || return 0
  local i
  for ((i = 0; i < count; i++)); do
    # A shell loop that spins on a builtin: no file, no memory, no system call.
    bash -c 'while :; do :; done' &
    background_load_pids+=($!)
  done
  echo "background load: $count busy processes on $(nproc) processors"
}

stop_background_load() {
  [ "${#background_load_pids[@]}" -gt 0 ] || return 0
  kill "${background_load_pids[@]}" 2>/dev/null || true
  wait "${background_load_pids[@]}" 2>/dev/null || true
  background_load_pids=()
}

# The load average as the benchmark ends, beside its figures.
report_load_average() {
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
}
