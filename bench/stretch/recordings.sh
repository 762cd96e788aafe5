#!/usr/bin/env bash
# Fetches the real recordings bench_stretch judges the time-stretcher on
# beside its synthetic material: music from two Debian game packages (three
# Ogg Vorbis tracks of frozen-bubble-data, two WAV tracks of
# chromium-bsu-data), converted to 44.1 kHz 16-bit stereo WAV. They are not
# ours to ship: keep them out of the repository (the default folder,
# build/recordings, is ignored with the rest of build/).
#
#   bench/stretch/recordings.sh [FOLDER]
#   VELMORA_STRETCH_FILES=FOLDER VELMORA_STRETCH_SECONDS=400 build/bench/bin/bench_stretch
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tools/deps.sh"
velmora_install_packages "${VELMORA_STRETCH_BENCH_PACKAGES[@]}"

out=${1:-$root/build/recordings}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/velmora-recordings.XXXXXX)
trap 'rm -rf "$work"' EXIT
# apt-get download fetches as the _apt user where it can: give it a folder it may write.
chmod 755 "$work"
(cd "$work" && apt-get download -q frozen-bubble-data chromium-bsu-data)
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/tree"; done

convert() {
  # -R: the same dither every time, so every run judges the same samples.
  sox -R "$1" -r 44100 -c 2 -b 16 "$2"
  echo "$2"
}
for name in frozen-mainzik-1p frozen-mainzik-2p introzik; do
  convert "$work/tree/usr/share/games/frozen-bubble/snd/$name.ogg" "$out/$name.wav"
done
for name in music_game music_menu; do
  convert "$work/tree/usr/share/games/chromium-bsu/wav/$name.wav" "$out/$name.wav"
done
echo "Judge them with: VELMORA_STRETCH_FILES=$out VELMORA_STRETCH_SECONDS=400 $root/build/bench/bin/bench_stretch"
