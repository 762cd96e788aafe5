# Starts a private sound server with two null outputs, "PA_Out" (pa_out) and
# "Monitor_Out" (monitor_out), for tests and benchmarks. Sourced, not run.
#
# velmora_start_sound_server <runtime-folder> [record]
#   Writes the server's configuration into the folder (a fresh 0700 folder),
#   starts the server, exports PULSE_SERVER and XDG_RUNTIME_DIR and waits until
#   it answers. With "record", each output's monitor is also recorded into
#   <folder>/<output>.raw (float32 stereo 44.1 kHz); otherwise the monitors are
#   read and thrown away, which keeps an idle null output from stalling a new
#   stream. The pids started are appended to the array `pids`. Returns non-zero
#   when the server does not answer.
velmora_start_sound_server() {
  local rt="$1" record="${2:-}"
  cat > "$rt/ci.pa" <<PA
load-module module-null-sink sink_name=pa_out sink_properties=device.description=PA_Out
load-module module-null-sink sink_name=monitor_out sink_properties=device.description=Monitor_Out
load-module module-native-protocol-unix auth-anonymous=1 socket=$rt/native
set-default-sink pa_out
PA
  export XDG_RUNTIME_DIR="$rt"
  export PULSE_SERVER="unix:$rt/native"
  pulseaudio -n -F "$rt/ci.pa" --daemonize=no --use-pid-file=no --exit-idle-time=-1 \
    --disallow-exit --log-target="file:$rt/pa.log" &
  pids+=($!)
  local _
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || return 1
  local out
  for out in pa_out monitor_out; do
    if [ "$record" = record ]; then
      parec --latency-msec=20 --format=float32le --rate=44100 --channels=2 -d "$out.monitor" >"$rt/$out.raw" 2>/dev/null &
    else
      parec --latency-msec=20 -d "$out.monitor" >/dev/null 2>&1 &
    fi
    pids+=($!)
  done
}
