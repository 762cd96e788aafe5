#!/usr/bin/env bash
# The console at rest: starts the whole program (Release build) on a virtual
# display and the private sound server, lets start-up settle, then measures the
# process over 60 s with nothing playing and the pointer still. Prints
#   idle_cpu_percent: <% of one core>
#   idle_wakeups_per_s: <voluntary + involuntary context switches of every thread, per second>
# and each thread's share. Run by hand (not in CI): bench/console/idle.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-60}
settle=${VELMORA_IDLE_SETTLE:-10}
bin="${VELMORA_BIN:-$root/build/bench/bin/velmora}"
source "$root/tools/deps.sh"
source "$root/tools/sound-server.sh"
source "$root/bench/console/common.sh"
velmora_bench_need "$bin"

velmora_bench_prepare_with_sound_server
velmora_bench_display
"$bin" >"$work/console.log" 2>&1 &
console=$!
pids+=($console)
sleep "$settle"
kill -0 "$console" 2>/dev/null || { echo "the console ended during start-up:" >&2; cat "$work/console.log" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
before=$(velmora_thread_counts "$console")
cpu0=$(velmora_cpu_ticks "$console")
sleep "$seconds"
after=$(velmora_thread_counts "$console")
cpu1=$(velmora_cpu_ticks "$console")

awk -v s="$seconds" -v t="$ticks" -v c0="$cpu0" -v c1="$cpu1" '
  NR == FNR { b[$1] = $3; name[$1] = $2; next }
  { d = $3 - b[$1]; total += d; per[$2] += d }
  END {
    for (n in per) if (per[n] > 0) printf "  %-20s %8.1f wake-ups/s\n", n, per[n] / s
    printf "idle_cpu_percent: %.2f\n", 100 * (c1 - c0) / t / s
    printf "idle_wakeups_per_s: %.1f\n", total / s
  }' <(echo "$before") <(echo "$after")
