#!/usr/bin/env bash
# Dropouts under a DJ's use: the whole console (Release build) on a virtual
# display and the private sound server at the default latency, both decks
# playing to PA_Out, the pointer moving over the console. Each run prints the
# engine's own underflow count next to what a recording of PA_Out shows; the
# last run has one busy loop per core beside it. Run by hand (not in CI):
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
unset VELMORA_LATENCY_MS  # the default latency

for run in $(seq 1 "$runs"); do
  (
    velmora_bench_prepare_with_sound_server
    velmora_bench_display
    hog=""
    if [ "$run" -eq "$runs" ] && [ "$runs" -gt 1 ]; then
      hog=" beside $(nproc) busy loops"
      for _ in $(seq 1 "$(nproc)"); do
        sh -c 'while :; do :; done' &
        pids+=($!)
      done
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
    echo "run $run: $seconds s$hog"
    "$bin" "$seconds" 2>"$work/stderr.log" | grep -E '^(playing|underflows|silent_blocks|latency_ms|recording_gaps|longest_gap_ms|gaps|warning|the |not )' \
      | sed 's/^/  /'
    # The engine's log lines, each with its time.
    grep -h -B4 "Dropout on" "$VELMORA_HOME"/Logs/*.log 2>/dev/null | grep -E "DateTime|Dropout" \
      | paste - - | sed 's/^DateTime: /  log: /; s/\tErrorDesc: / /' || true
    grep -c "underrun" "$rt/pa.log" | sed 's/^/  server log underruns: /' || true
  )
done
