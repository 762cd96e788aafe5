# Package lists and the installer shared by tools/run and tools/test.
# Sourced, not run.

VELMORA_RUNTIME_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libmpg123-dev libfftw3-dev libpulse-dev
  fonts-liberation2
)
# rubberband-cli: Rubber Band R3, the quality yardstick bench_stretch measures against.
VELMORA_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev libmp3lame-dev lame pulseaudio rubberband-cli
)
# What the console benches need: a virtual display, a pointer to move on it,
# and stress-ng for the run beside a loaded machine.
VELMORA_CONSOLE_BENCH_PACKAGES=(
  xvfb xdotool stress-ng
)
# What bench/stretch/recordings.sh needs to turn the recordings it fetches
# (Ogg Vorbis and WAV) into 44.1 kHz 16-bit stereo WAV.
VELMORA_STRETCH_BENCH_PACKAGES=(
  sox libsox-fmt-base
)
# What tools/fuzz needs beyond the runtime list: clang and its libFuzzer runtime.
VELMORA_FUZZ_PACKAGES=(
  clang libclang-rt-14-dev
)

# Installs whatever of the given packages is missing (nothing when all are there).
velmora_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Copies what ships with the program into a data folder when missing.
velmora_install_shipped() {
  local root="$1" home="$2"
  mkdir -p "$home/Catalogs" "$home/Help"
  [ -e "$home/Catalogs/Genres.gnr" ] || cp "$root/resources/Genres.gnr" "$home/Catalogs/Genres.gnr"
  if [ -e "$root/resources/default.htm" ] && [ ! -e "$home/Help/default.htm" ]; then
    cp "$root/resources/default.htm" "$home/Help/default.htm"
  fi
}

velmora_data_folder() {
  if [ -n "${VELMORA_HOME:-}" ]; then echo "$VELMORA_HOME"; else echo "${XDG_DATA_HOME:-$HOME/.local/share}/Velmora"; fi
}
