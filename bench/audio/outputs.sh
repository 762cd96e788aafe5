#!/usr/bin/env bash
# Runs bench_outputs against a private sound server with two null outputs:
# the longest hold of the sound thread's lock and the latency's recovery after
# a stall (about eleven minutes: a stall is held for ten). Run by hand:
#   bench/audio/outputs.sh [seconds of changes (20)]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin="$root/build/bench/bin/bench_outputs"
source "$root/tools/deps.sh"
source "$root/tools/sound-server.sh"
source "$root/bench/console/common.sh"
velmora_bench_need "$bin"
velmora_bench_prepare_with_sound_server
QT_QPA_PLATFORM=offscreen "$bin" "$@"
