#!/usr/bin/env bash
# Builds rays as a web page with Emscripten into build-web/site/ and serves that folder on
# localhost, printing the address. --build-only stops after the build.
#   RAYS_WEB_BUILD  the build folder instead of build-web (the site goes to its site/)
#   RAYS_WEB_PORT   the port to serve on instead of 8000
#   RAYS_WERROR     ON to treat compiler warnings as errors (the tests' build does)
#   RAYS_PICTURES   a rays-pictures already built for this machine, for the site's icons
#                   (otherwise one is built in the build folder's host/)
#   RAYS_SITE_URL   where the site will be served from, ending in /, for link previews
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RAYS_WEB_BUILD:-$root/build-web}
port=${RAYS_WEB_PORT:-8000}
serve=1
case "${1:-}" in
  --build-only) serve=0 ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--build-only]" >&2; exit 2 ;;
esac

for tool in emcmake emcc node python3 c++; do
  command -v "$tool" >/dev/null || {
    echo "web.sh: $tool is missing (scripts/install-deps.sh --test installs it)" >&2
    exit 1
  }
done
# Debian's Emscripten runs its JavaScript tools with node and finds their modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The icons and the link preview's picture come from the pages the core draws, by a tool
# built for this machine, not for the browser.
pictures=${RAYS_PICTURES:-}
if [[ -z $pictures ]]; then
  cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=Release -DRAYS_PLATFORM=OFF \
    -DRAYS_TESTS=OFF -DRAYS_BENCHMARKS=OFF -DRAYS_END_TO_END=OFF -DRAYS_WERROR="${RAYS_WERROR:-OFF}" >&2
  cmake --build "$build/host" -j4 --target rays-pictures >&2
  pictures=$build/host/tools/rays-pictures
fi

# Configured every time: it takes a moment, and mends a folder whose configure failed.
emcmake cmake -S "$root" -B "$build/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DRAYS_WEB_SITE_DIR="$build/site" -DRAYS_PICTURES="$pictures" \
  -DRAYS_SITE_URL="${RAYS_SITE_URL:-}" -DRAYS_WERROR="${RAYS_WERROR:-OFF}" >&2
cmake --build "$build/cmake" -j4 >&2

if [[ $serve -eq 0 ]]; then
  echo "$build/site"
  exit 0
fi
echo "rays: http://127.0.0.1:$port/"
exec python3 -m http.server --bind 127.0.0.1 --directory "$build/site" "$port"
