#!/usr/bin/env bash
# Installs the Debian packages rays needs, skipping the ones already there. Uses sudo when
# not run as root.
#   (no flag)   what building and running the program and its Debian package need
#   --test      and the tests, the benchmarks, the fuzzer and the tools of development
#   --measure   and what scripts/measure-pacing.py needs
set -euo pipefail

case "${1:-}" in
  "" | --test | --measure) ;;
  *) echo "usage: scripts/install-deps.sh [--test | --measure]" >&2; exit 2 ;;
esac

# The compiler, CMake, and dpkg-dev (dpkg-buildflags, dpkg-shlibdeps) for the package; the
# libraries the program links (SDL2 and Xlib for the window, libwayland-client to ask a
# Wayland display for a seat, ncurses' terminfo, zlib for the pictures F12 saves and the
# build's own), and Boost.Multiprecision's headers for the software arithmetic.
packages=(
  build-essential cmake pkg-config
  zlib1g-dev libsdl2-dev libx11-dev libwayland-dev libboost-dev libncurses-dev
)
# FFmpeg's libraries and libaom for recording video (.webm, .mkv, .mp4); without them the
# build records APNG and GIF only.
packages+=(libavformat-dev libavcodec-dev libavutil-dev libaom-dev)
if [[ -n "${1:-}" ]]; then
  # GoogleTest, Google Benchmark, clang with libFuzzer, clang-format.
  packages+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format)
  # The end-to-end tests: a real X server, real key events, a real terminal, and a window
  # manager for full screen.
  packages+=(xvfb xdotool x11-utils imagemagick tmux openbox)
  # Recordings read back by FFmpeg's own tools; the screensaver run by xscreensaver.
  packages+=(ffmpeg xscreensaver)
fi
if [[ "${1:-}" == "--test" ]]; then
  # The desktop entry's and the metainfo's validators, and the package's (lintian).
  packages+=(desktop-file-utils appstream lintian)
  # The README's picture of the terminal: the program in xterm, whose font has braille.
  packages+=(xterm fonts-dejavu-core)
  # A Wayland compositor without a seat (weston's headless back end).
  packages+=(weston)
  # Terminals that show pixels (sixel, kitty's graphics), foot's under weston,
  # libsixel's decoder for the sixels without a display, and screen, inside
  # which the picture is braille.
  packages+=(kitty foot libsixel-bin screen)
  # The web page and its tests in a real browser (scripts/web.sh, tests/web).
  packages+=(emscripten chromium)
  # Debian's nodejs and npm, unless a node with its own npm is there already.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
  # The Windows build and its tests under Wine (scripts/test-windows.sh): mingw-w64 with
  # its zlib, GoogleTest's sources to build for it, Wine, NSIS for the installer.
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine nsis unzip)
fi
if [[ "${1:-}" == "--measure" ]]; then
  # scripts/measure-pacing.py times page copy to present with uprobes.
  packages+=(linux-perf)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  echo "Installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

if [[ "${1:-}" == "--test" ]]; then
  # The browser tests drive Chromium with puppeteer-core, from npm at the version locked in
  # tests/web/package-lock.json.
  web_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/web" && pwd)
  [[ -d $web_tests/node_modules/puppeteer-core ]] ||
    npm ci --prefix "$web_tests" --no-audit --no-fund >&2
fi
