#!/usr/bin/env bash
# Installs every Debian 12 package that KOVIXMaster needs to build, test and benchmark.
# Run as root; safe to run again (apt skips what is installed).
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  # arm64 C++ headers: the engine is compile-checked for 64-bit Arm
  libstdc++-12-dev-arm64-cross
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # session model (locales: the number-format tests run under de_DE.UTF-8)
  nlohmann-json3-dev uuid-dev libutf8proc-dev locales
  # audio files: libsndfile, and FFmpeg for M4A/AAC
  libsndfile1-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  # real-time output (PortAudio; ALSA and JACK for silencing its device scan), tested on a JACK
  # dummy server; rate conversion for servers at another rate than the song (zita-resampler)
  portaudio19-dev libasound2-dev jackd2 libjack-jackd2-dev libzita-resampler-dev
  # the plug-in bundle and the real hosts that load it; peers for the benchmarks
  lv2-dev liblilv-dev lilv-utils jalv sordi lsp-plugins-lv2 x42-plugins valgrind
  # Qt 6 Widgets, fonts, and an X server for screenshots of real windows
  qt6-base-dev fonts-dejavu-core fontconfig xvfb xauth x11-apps imagemagick
  # independent references used by the tests and benchmarks
  libebur128-dev sox libsox-fmt-mp3 ffmpeg
  # the application's desktop entry and package type are checked with the real tools; Ctrl+Q
  # reaches the real window under Xvfb
  desktop-file-utils shared-mime-info xdotool
  # the plug-in's X11 view in jalv.qt5 (suil's x11-in-qt5 wrapper; only recommended by libsuil)
  libqt5x11extras5
)

# A German locale, so tests can prove that texts ignore the process locale.
ensure_german_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages present."
  ensure_german_locale
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
ensure_german_locale
