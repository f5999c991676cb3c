#!/usr/bin/env bash
# Installs the Debian 12 packages KOVIXMaster needs; safe to run again.
#
#   bash scripts/install-deps.sh         everything: build, run, test and benchmark (scripts/test.sh)
#   bash scripts/install-deps.sh --run   only what building and running the application and the
#                                        plug-in bundle need (scripts/run.sh)
#
# When everything is present it changes nothing and needs no root. Otherwise it installs the rest
# as root, one line per step (the full output goes to a log it names if a step fails); as a
# normal user it prints the one sudo command that does it and fails.
set -euo pipefail

run_packages=(
  # toolchain
  cmake ninja-build g++ pkg-config
  # session model
  nlohmann-json3-dev uuid-dev libutf8proc-dev
  # audio files: libsndfile, mpg123 for MP3, and FFmpeg for M4A/AAC
  libsndfile1-dev libmpg123-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  # real-time output (PortAudio; ALSA and JACK for silencing its device scan); rate conversion
  # for servers at another rate than the song (zita-resampler)
  portaudio19-dev libasound2-dev libjack-jackd2-dev libzita-resampler-dev
  # the plug-in bundle and its X11 view
  lv2-dev libxcb1-dev
  # Qt 6 Widgets, its German texts for the file panels, fonts
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core fontconfig
  # run.sh without a display: the window on a virtual screen, and its screenshot
  xvfb xauth xdotool imagemagick
)

test_packages=(
  # sanitizer and fuzzer builds
  clang libclang-rt-14-dev
  # arm64 C++ headers: the engine is compile-checked for 64-bit Arm
  libstdc++-12-dev-arm64-cross
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the number-format tests run under de_DE.UTF-8
  locales
  # real-time tests on a JACK dummy server
  jackd2
  # the real hosts that load the plug-in; peers for the benchmarks; valgrind
  liblilv-dev lilv-utils jalv sordi lsp-plugins-lv2 x42-plugins valgrind
  # screenshots of real windows
  x11-apps
  # independent references used by the tests and benchmarks
  libebur128-dev sox libsox-fmt-mp3 ffmpeg
  # the application's desktop entry and package type are checked with the real tools
  desktop-file-utils shared-mime-info
  # the plug-in's X11 view in jalv.qt5 (suil's x11-in-qt5 wrapper; only recommended by libsuil)
  libqt5x11extras5
)

packages=("${run_packages[@]}")
need_locale=false
case "${1:-}" in
  --run) ;;
  "") packages+=("${test_packages[@]}"); need_locale=true ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# A German locale, so tests can prove that texts ignore the process locale.
locale_missing=false
if $need_locale && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  locale_missing=true
fi

if [ ${#missing[@]} -eq 0 ] && ! $locale_missing; then
  echo "All packages present."
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages need root. Run once:" >&2
  echo "  sudo bash $(cd "$(dirname "$0")" && pwd)/install-deps.sh ${1:-}" >&2
  exit 1
fi

# apt prints hundreds of lines: each step shows one, and its output goes to a log that is kept
# and named only when a step fails.
log=$(mktemp /tmp/kovixmaster-install.XXXXXX)
step() {
  local what=$1
  shift
  echo "  $what"
  if ! "$@" >>"$log" 2>&1; then
    echo "Failed: $what. The last lines of its output:" >&2
    tail -n 15 "$log" >&2
    echo "The whole output is in $log" >&2
    exit 1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the missing Debian packages with apt-get (this takes some minutes):"
  echo "${missing[*]}" | fold -s -w 96 | sed 's/^/  /'
  export DEBIAN_FRONTEND=noninteractive
  step "apt-get update: the package lists" apt-get update
  step "apt-get install: these packages and what they depend on" \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
if $locale_missing; then
  echo "Adding the German locale de_DE.UTF-8 (the tests run under it):"
  step "locale-gen de_DE.UTF-8" \
    bash -c "sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen && locale-gen"
fi
rm -f "$log"
echo "Packages installed."
