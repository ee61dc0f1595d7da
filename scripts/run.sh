#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the demo, with a line for each
# stage so a first build does not pass in silence. Options go to rays itself,
# e.g. scripts/run.sh --terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { printf 'run.sh: %s\n' "$*"; }

say "checking the Debian packages the build needs (installing any that are missing)"
scripts/install-deps.sh

# The tests and benchmarks are built where their libraries are installed
# (scripts/install-deps.sh --test), and left out where only the program's are.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
tests=OFF benchmarks=OFF
installed libgtest-dev && tests=ON
installed libbenchmark-dev && benchmarks=ON

say "configuring the build in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAYS_TESTS=$tests \
  -DRAYS_BENCHMARKS=$benchmarks >/dev/null

say "building rays"
# CMake's own progress lines, shortened to the percentage and the file.
cmake --build build -j"$(nproc)" --target rays |
  sed -nu -E 's|^\[ *([0-9]+)%\] Building CXX object .*/([^/]+)\.o$|  \1%  \2|p'

say "Esc or Enter ends the demo; Left and Right change its speed"
# The demo blanks the terminal as it starts; leave the line on view a moment.
sleep 2
exec build/src/rays "$@"
