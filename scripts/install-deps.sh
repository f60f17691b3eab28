#!/usr/bin/env bash
# Installs everything the saver needs to build, run and be tested, with apt-get.
# Does nothing when every package is already there.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # Qt 6 with the xcb and offscreen platforms
  qt6-base-dev qt6-qpa-plugins libqt6svg6 libxcb1-dev libxcb-shm0-dev libx11-dev
  qt6-tools-dev qt6-l10n-tools  # lrelease and its CMake functions: the English translation
  # sound: GStreamer and its plugins, a small General MIDI soundfont, ALSA
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
  gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-alsa gstreamer1.0-pulseaudio
  timgm6mb-soundfont libasound2-dev
  # pictures and text; uchardet guesses the encoding of imported lyrics
  libjpeg62-turbo-dev fonts-ipafont-gothic fonts-liberation fonts-comic-neue fontconfig
  libuchardet-dev fonts-wqy-microhei  # Chinese and Korean words need glyphs the Japanese fonts lack
  libzip-dev  # songs zipped with their picture subcode
  # looking at the running saver, among the desktop programs people pair it with
  xvfb xdotool x11-utils x11-xkb-utils imagemagick openbox
  # two monitors that can be switched on and off: the X.Org dummy driver's outputs
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  xsecurelock  # a real screen locker with the saver as its face
  # Wayland: our own layer-shell client (protocol code from wayland-scanner,
  # keys through xkbcommon), Qt's Wayland platform for compositors without
  # layer-shell, and a headless sway to test it in, with its idle daemon, a
  # screenshot tool, a key typer and a client that reports the keys it gets
  libwayland-dev wayland-protocols libxkbcommon-dev qt6-wayland
  sway swayidle grim wtype wev
  # independent readers to check our own against: MIDI files (lengths and
  # lyric events), and LRC and ASS subtitles
  python3-mido ffmpeg
  # the Debian package: its dependencies found by dpkg-shlibdeps, its checks
  # by lintian, file and xmllint
  dpkg-dev lintian file libxml2-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
