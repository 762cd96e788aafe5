# Shared by the console benchmarks: a throw-away data folder, a virtual display
# and readings from /proc. Sourced, not run; the caller has sourced
# tools/deps.sh and tools/sound-server.sh and sets `root`.

# A fresh temporary folder (`work`, runtime folder `rt`) for data, settings and
# the sound server, removed with everything started (`pids`) at exit.
velmora_bench_prepare() {
  work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
  rt="$work/runtime"
  mkdir -p "$rt" "$work/home" "$work/config" "$work/data"
  chmod 700 "$rt"
  pids=()
  trap velmora_bench_cleanup EXIT
  export VELMORA_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
  unset VELMORA_AUDIO
  velmora_install_shipped "$root" "$VELMORA_HOME"
}

# velmora_bench_prepare, then the private sound server in its runtime folder.
velmora_bench_prepare_with_sound_server() {
  velmora_bench_prepare
  velmora_start_sound_server "$rt" || { echo "the private sound server did not start" >&2; exit 1; }
}

# Ends the script with a hint when the benchmark program $1 has not been built.
velmora_bench_need() {
  [ -x "$1" ] || { echo "build the benchmarks first (tools/bench or tools/test): $1 is missing" >&2; exit 1; }
}

velmora_bench_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# Starts a virtual display (Xvfb) and points the programs at it.
velmora_bench_display() {
  command -v Xvfb >/dev/null || velmora_install_packages xvfb xdotool
  local n=$((90 + RANDOM % 400))
  Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
  local _
  for _ in $(seq 1 50); do
    xdotool getmouselocation >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the virtual display did not start" >&2
  return 1
}

# One line per thread of process $1: "tid name switches" (voluntary + involuntary).
velmora_thread_counts() {
  local task name v n
  for task in /proc/"$1"/task/*; do
    name=$(tr ' ' '_' <"$task/comm" 2>/dev/null) || continue
    v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null) || continue
    n=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null) || continue
    echo "${task##*/} $name $((v + n))"
  done
}

# User plus system CPU ticks of process $1, all threads.
velmora_cpu_ticks() {
  awk '{print $14 + $15}' /proc/"$1"/stat
}
