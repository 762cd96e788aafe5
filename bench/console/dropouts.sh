#!/usr/bin/env bash
# Dropouts under a DJ's use: the whole console (Release build) on a virtual
# display and the private sound server at the default latency, both decks
# playing to PA_Out, the pointer moving over the console. Each run prints the
# engine's own underflow count next to what a recording of PA_Out shows, and
# PA_Out's buffer length each time it changes; the last run has stress-ng
# loading every core beside it. Run by hand (not in CI):
#   bench/console/dropouts.sh [seconds per run (300)] [runs (3)]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-300}
runs=${2:-3}
bin="$root/build/bench/bin/bench_dropouts"
source "$root/tools/deps.sh"
source "$root/tools/sound-server.sh"
source "$root/bench/console/common.sh"
velmora_bench_need "$bin"
velmora_install_packages "${VELMORA_CONSOLE_BENCH_PACKAGES[@]}"
unset VELMORA_LATENCY_MS  # the default latency

for run in $(seq 1 "$runs"); do
  (
    velmora_bench_prepare_with_sound_server
    velmora_bench_display
    hog=""
    if [ "$run" -eq "$runs" ] && [ "$runs" -gt 1 ]; then
      hog=" beside stress-ng --cpu $(nproc)"
      stress-ng --cpu "$(nproc)" --quiet &
      pids+=($!)
    fi
    # The pointer wanders over the console, as a hand on the mouse does.
    (
      x=400 y=300
      while :; do
        x=$(( (x + RANDOM % 41 - 20 + 1200) % 1200 )); y=$(( (y + RANDOM % 41 - 20 + 800) % 800 ))
        xdotool mousemove "$x" "$y" 2>/dev/null || true
        sleep 0.02
      done
    ) &
    pids+=($!)
    echo "run $run: $seconds s$hog, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    "$bin" "$seconds" 2>"$work/stderr.log" | grep --line-buffered -E '^(playing|underflows|silent_blocks|latency|longest_stall_ms|recording_gaps|longest_gap_ms|gaps|warning|the |not )' \
      | sed -u 's/^/  /'
    # The engine's log lines, each with its time.
    grep -h -B4 "Dropout on" "$VELMORA_HOME"/Logs/*.log 2>/dev/null | grep -E "DateTime|Dropout" \
      | paste - - | sed 's/^DateTime: /  log: /; s/\tErrorDesc: / /' || true
    echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    grep -c "underrun" "$rt/pa.log" | sed 's/^/  server log underruns: /' || true
  )
done
