#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing rays need,
# skipping the ones already there. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libpng-dev libsdl2-dev libncurses-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
)
if [[ "${1:-}" == "--test" ]]; then
  # The end-to-end tests: a real X server, real key events, a real terminal.
  packages+=(xvfb xdotool x11-utils imagemagick tmux)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
