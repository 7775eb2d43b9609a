#!/usr/bin/env bash
# Installs the Debian 12 packages the player and its tests need.
# Quick when everything is present: dpkg is asked first, apt only for what is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  # user interface
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev libxcb1-dev
  # video engine
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-gl gstreamer1.0-x
  # audio engine
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev portaudio19-dev
  # plug-ins
  ladspa-sdk liblilv-dev
  # tags and measuring
  libflac-dev libwavpack-dev libmediainfo-dev
  # discs
  libcdio-dev libdvdread-dev libdvdnav-dev libbluray-dev
  # tests, fixtures and peers
  libgtest-dev xvfb xauth x11-utils imagemagick gstreamer1.0-tools gstreamer1.0-alsa
  gstreamer1.0-plugins-base-apps ffmpeg flac wavpack vorbis-tools lame mediainfo
  python3-mutagen swh-lv2 dvdauthor dbus dbus-x11 fonts-dejavu-core
  # driving the player from outside: keys on the X server, MPRIS
  xdotool playerctl libglib2.0-bin
  # a peer player that reads the playlist files we write
  mpv
  # desktop integration and the package, checked by their own tools
  lintian desktop-file-utils xdg-utils appstream
  # fuzzing the readers, and the tag-scan benchmark's peer
  clang libclang-rt-14-dev libtag1-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
