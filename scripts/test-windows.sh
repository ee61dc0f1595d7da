#!/usr/bin/env bash
# Cross-builds rays for 64-bit Windows with Debian's mingw-w64 and tests it
# under Wine: every cross-built unit test and the snapshot tool's pages
# against tests/golden byte for byte, on both arithmetic paths (the x87 one,
# which mingw-w64's long double is, and the software one); then the real
# rays.exe in windows on private Xvfb screens with openbox (tests/windows/
# test_window.py: screenshots against the pages, Enter, Esc, Left, Right,
# F11, F12 by xdotool, the frame interval); then the ZIP and the installer,
# each installed, run (rays.exe --version) and removed, leaving nothing.
#
# What needs nothing of another part runs beside it. Wine's prefixes are
# made while GoogleTest compiles; the two arithmetic's builds compile side by
# side, and then their tests run side by side. The software arithmetic's
# build makes only what the arithmetic changes, the core's tests and
# rays-snapshot: the rest is the same code, compiled with the same flags, as
# in the x87 build, which tests it. The window tests share out the screens
# (RAYS_WINDOWS_LANES of them, 6), each an Xvfb with openbox and a Wine
# prefix of its own: a screen has one keyboard focus and a Wine server one
# foreground window, so each run has both to itself. Meanwhile the packages
# are made, installed and removed in the prefix of the unit tests.
#
# Installs what is missing (with sudo when not root). GoogleTest for the
# target is built from Debian's sources into the build directory; Wine runs in
# prefixes there, never ~/.wine, with a home of its own so that nothing it
# links or writes (the user's folders, menu entries) lands in the real one.
# Runs unattended; the build directory is build-windows, or
# $RAYS_WINDOWS_BUILD. RAYS_WINDOWS_PRESSES sets how many single Enter and
# Esc presses the window test makes (20).
set -euo pipefail
# Each job started in the background has a process group of its own, so that
# a failure ends it with everything it started.
set -m
cd "$(dirname "$0")/.."
source=$PWD
started=$SECONDS
build=${RAYS_WINDOWS_BUILD:-build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
target=$build/target-root   # the target's libraries: GoogleTest, and Boost's headers
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
screen_count=${RAYS_WINDOWS_LANES:-6}
[[ $screen_count =~ ^[1-9][0-9]?$ ]] || { echo "RAYS_WINDOWS_LANES must be 1 to 99" >&2; exit 2; }
log=$build/setup.log
: >"$log"

background=()   # the jobs still running
x_pids=()       # the X servers and window managers
prefixes=()     # the Wine prefixes, whose servers end with the script
cleanup() {
  local pid prefix ending=()
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null &
    ending+=($!)
  done
  for pid in "${ending[@]}"; do wait "$pid" || true; done
  for pid in "${x_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
# start NAME COMMAND...: COMMAND in the background, its output in NAME.log.
start() {
  local name=$1
  shift
  "$@" </dev/null >"$build/$name.log" 2>&1 &
  background+=($!)
  eval "${name//-/_}_pid=$!"
}
# finish NAME: waits for the job NAME; 1 when it failed.
finish() {
  local pid_name=${1//-/_}_pid status=0
  wait "${!pid_name}" || status=$?
  local left=()
  for pid in "${background[@]}"; do [[ $pid != "${!pid_name}" ]] && left+=("$pid"); done
  background=("${left[@]}")
  return $status
}

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "$@" </dev/null >>"$log" 2>&1; }
fail() { echo "test-windows: $*" >&2; tail -n 20 "$log" >&2; exit 1; }
# fail_with NAME WHAT: fails, showing the end of NAME.log.
fail_with() { tail -n 40 "$build/$1.log" >&2; echo "test-windows: $2 (see $build/$1.log)" >&2; exit 1; }

packages=(cmake make g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine nsis googletest
  libboost-dev zlib1g-dev g++ xvfb xdotool x11-utils openbox imagemagick python3 unzip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "== installing ${missing[*]}"
  apt_get update || fail "apt-get update failed"
  apt_get install -y --no-install-recommends "${missing[@]}" || fail "installing ${missing[*]} failed"
fi

# The screens: the first for the prefix of the unit tests, the pages and the
# packages, the others for the window tests. Wine's server and desktop take
# the display they are started with, for every program after them: each
# screen comes before its prefix's server.
screens=$((screen_count + 1))
displays=()
for n in $(seq 0 $((screens - 1))); do
  rm -f "$build/display-$n"
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset </dev/null \
    >"$build/display-$n" 2>"$build/xvfb-$n.log" &
  x_pids+=($!)
done
for n in $(seq 0 $((screens - 1))); do
  for _ in $(seq 100); do [[ -s $build/display-$n ]] && break; sleep 0.1; done
  [[ -s $build/display-$n ]] || fail "Xvfb did not start: $(cat "$build/xvfb-$n.log")"
  displays+=(":$(head -n 1 "$build/display-$n")")
  DISPLAY=${displays[n]} openbox --sm-disable </dev/null >"$build/openbox-$n.log" 2>&1 &
  x_pids+=($!)
done
for display in "${displays[@]}"; do
  for _ in $(seq 100); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
done
export DISPLAY=${displays[0]}
export HOME=$build/home WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$HOME/Pictures"
export WINEPREFIX=$build/wine-prefix
prefixes=("$WINEPREFIX")
window_screens=""
for n in $(seq 1 "$screen_count"); do
  prefixes+=("$build/wine-prefix-$n")
  window_screens+="${displays[n]} $build/wine-prefix-$n"$'\n'
done

# Making a prefix is seconds of work, so one is made and the others are
# copies of it, each then started on its own screen. The first prefix's
# server ends with its last program, so that the copies take the registry as
# written; scripts/wine-run.sh waits meanwhile, holding the same lock.
# Debian's Wine names the folder of a prefix's server in the prefix's file
# wineserver: a copy without it gets a server of its own.
make_prefixes() {
  local copy n
  mkdir -p "$WINEPREFIX"
  {
    flock 9
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
      wineserver -p0 9>&- && wine wineboot 9>&- && wineserver -w 9>&-
    fi
    for copy in "${prefixes[@]:1}"; do
      rm -rf "$copy" && cp -a "$WINEPREFIX" "$copy" && rm -f "$copy/wineserver"
    done
  } 9>>"$WINEPREFIX/.start-lock"
  local started=()
  for n in $(seq 1 "$screen_count"); do
    DISPLAY=${displays[n]} scripts/wine-run.sh "${prefixes[n]}" cmd /c exit 0 &
    started+=($!)
  done
  for n in "${started[@]}"; do wait "$n"; done
}
echo "== making the Wine prefixes, beside the builds"
start prefixes make_prefixes

toolchain=$source/cmake/x86_64-w64-mingw32.cmake
if [[ ! -f $target/lib/cmake/GTest/GTestConfig.cmake ]]; then
  echo "== building GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$target" \
    -DCMAKE_INSTALL_LIBDIR=lib >>"$log" 2>&1 || fail "configuring GoogleTest failed"
  cmake --build "$build/googletest" -j"$jobs" >>"$log" 2>&1 || fail "building GoogleTest failed"
  cmake --install "$build/googletest" >>"$log" 2>&1 || fail "installing GoogleTest failed"
fi
# Boost.Multiprecision is header-only, but mingw-w64's compiler never looks in
# /usr/include: the target's tree gets a link to it.
mkdir -p "$target/include"
ln -sfn /usr/include/boost "$target/include/boost"

# cross_build ARITHMETIC TARGET...: configures and builds TARGET... (all when
# none) with that arithmetic in $build/ARITHMETIC. The code is the release's
# (RelWithDebInfo's -O2), without the debugging information, which takes a
# third of the compiler's time and which the packages strip anyway.
optimised="-O2 -DNDEBUG"
cross_build() {
  local arithmetic=$1 tree=$build/$1 options=(-DRAYS_PORTABLE_NUMERICS=OFF) targets=()
  shift
  [[ $arithmetic == software ]] && options=(-DRAYS_PORTABLE_NUMERICS=ON -DRAYS_PLATFORM=OFF)
  [[ $# -gt 0 ]] && targets=(--target "$@")
  cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$target" \
    -DRAYS_WINEPREFIX="$WINEPREFIX" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimised" -DRAYS_BENCHMARKS=OFF \
    -DRAYS_END_TO_END=OFF -DRAYS_WERROR=ON "${options[@]}" &&
    cmake --build "$tree" -j"$jobs" "${targets[@]}"
}
echo "== cross-building for Windows, the x87 and the software arithmetic side by side"
start build-x87 cross_build x87
# The core's tests and the pages are what the software arithmetic changes.
start build-software cross_build software core_tests rays-snapshot
# build_failed ARITHMETIC: the compiler's errors, and the end.
build_failed() {
  grep -E "error|Error" -A3 "$build/build-$1.log" | head -n 40 >&2
  fail_with "build-$1" "the $1 build failed"
}
finish build-x87 || build_failed x87
grep -m 1 -E "rays arithmetic" "$build/build-x87.log" || true

# The snapshot's pages as the build machine's own rays-snapshot writes them,
# built natively from these sources in the x87 build's tree of tools for the
# build machine (which has the core already, for the icon).
native_pages=$build/pages-linux
native_snapshot() {
  rm -rf "$native_pages"
  cmake --build "$build/x87/host-tools" --target rays-snapshot &&
    mkdir -p "$native_pages" && "$build/x87/host-tools/tools/rays-snapshot" "$native_pages"
}
start native-pages native_snapshot

# unit_tests ARITHMETIC CTEST-OPTION...: the build's unit tests under Wine.
# Now and then Wine fails to start a program at all: no line of output, a
# failure after 0.02 s (once in many runs, PngWriter's here). A test that fails
# is run once more; the summary names any that needed it.
unit_tests() {
  ctest --test-dir "$build/$1" --output-on-failure -j"$jobs" --repeat until-pass:2 "${@:2}"
}
echo "== the unit tests under Wine, both arithmetics side by side"
start ctest-x87 unit_tests x87
finish build-software || build_failed software
grep -m 1 -E "rays arithmetic" "$build/build-software.log" || true
# Only the core's tests were built: the others are the x87 build's, and so
# are the checks of the sources, which need no Windows.
start ctest-software unit_tests software -E '_NOT_BUILT$|^(include_layers|source_format)$'

# The snapshot's pages under Wine against tests/golden (scripts/compare-pages.py),
# and the same bytes as the build machine's own rays-snapshot writes.
snapshot() {  # arithmetic
  local pages=$build/pages-$1 as_linux=0 total compared
  rm -rf "$pages" && mkdir -p "$pages"
  scripts/wine-run.sh "$WINEPREFIX" "$build/$1/tools/rays-snapshot.exe" "$pages" >/dev/null
  compared=$(scripts/compare-pages.py "$pages") || { echo "$1: $compared"; return 1; }
  for golden in tests/golden/page*.png; do
    cmp -s "$native_pages/$(basename "$golden")" "$pages/$(basename "$golden")" && as_linux=$((as_linux + 1))
  done
  total=$(ls tests/golden/page*.png | wc -l)
  [[ $as_linux -eq $total ]] || { echo "$1: only $as_linux of $total pages are the Linux build's bytes"; return 1; }
  echo "$compared, all $total byte for byte as on Linux"
}
finish native-pages || fail_with native-pages "building or running the native rays-snapshot failed"
echo "== rays-snapshot under Wine against tests/golden, both arithmetics side by side"
start pages-x87 snapshot x87
start pages-software snapshot software

results=()
for arithmetic in x87 software; do
  if ! finish "ctest-$arithmetic"; then
    grep -E "Failed|Failure|Expected|Which is|tests passed" "$build/ctest-$arithmetic.log" | head -n 40 >&2
    echo "windows: FAILED: $arithmetic: $(grep -E "tests passed" "$build/ctest-$arithmetic.log")"
    exit 1
  fi
  tests_line=$(grep -E "tests passed" "$build/ctest-$arithmetic.log")
  again=$(grep -E '\*\*\*(Failed|Exception)' "$build/ctest-$arithmetic.log" |
    sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u | paste -sd ' ' - || true)
  [[ -z $again ]] || tests_line+=" (passed on a second run: $again)"
  finish "pages-$arithmetic" || fail_with "pages-$arithmetic" "$arithmetic: the pages differ"
  pages_line=$(tail -n 1 "$build/pages-$arithmetic.log")
  echo "$arithmetic: $tests_line; $pages_line"
  results+=("$arithmetic: $tests_line; $pages_line")
done

# The ZIP and the installer, in the first prefix, which nothing else uses now.
drive_c=$WINEPREFIX/drive_c
# What Wine holds outside its own windows folder and the temporary files:
# after an uninstall, the same as before the install.
footprint() {
  (cd "$drive_c" && find . -path ./windows -prune -o -path "./users/*/Temp" -prune -o -print |
    sort)
  grep -ciE '(^|[^a-z])rays([^a-z]|$)' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" || true
}
version_of() { wine "$1" --version </dev/null | head -n 1; }
packages_test() {
  local before after zip unpacked zip_version installer installed installed_version
  (cd "$build/x87" && cpack -G "ZIP;NSIS") || { echo "cpack failed"; return 1; }
  before=$(footprint)
  zip=$(ls "$build"/x87/rays-*-windows-x64.zip)
  unpacked=$drive_c/rays-zip
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  unzip -q "$zip" -d "$unpacked"
  zip_version=$(version_of "$(ls "$unpacked"/*/rays.exe)")
  rm -rf "$unpacked"
  [[ $zip_version == "rays "* ]] || { echo "the ZIP's rays.exe --version said '$zip_version'"; return 1; }
  installer=$(ls "$build"/x87/rays-*-windows-x64.exe)
  wine "$installer" /S || { echo "the installer failed"; return 1; }
  installed=$drive_c/"Program Files"/rays
  [[ -f $installed/rays.exe ]] || { echo "the installer put no rays.exe in $installed"; return 1; }
  installed_version=$(version_of "C:\\Program Files\\rays\\rays.exe")
  [[ $installed_version == "$zip_version" ]] ||
    { echo "the installed rays.exe --version said '$installed_version'"; return 1; }
  # The uninstaller copies itself to the temporary folder and runs from there,
  # so it is done when the folder has gone.
  wine "C:\\Program Files\\rays\\Uninstall.exe" /S || { echo "the uninstaller failed"; return 1; }
  for _ in $(seq 100); do [[ -e $installed ]] || break; sleep 0.1; done
  sleep 0.5
  after=$(footprint)
  if [[ $before != "$after" ]]; then
    diff <(echo "$before") <(echo "$after") || true
    echo "the uninstall left something behind"
    return 1
  fi
  echo "packages: $(basename "$zip") and $(basename "$installer"): installed, '$installed_version', removed leaving nothing"
}
echo "== the ZIP and the installer under Wine, beside the window tests"
start packages packages_test

finish prefixes || fail_with prefixes "making the Wine prefixes failed"
exe=$build/x87/src/windows/rays.exe
echo "== rays.exe in windows under Wine on $screen_count Xvfb screens (${displays[*]:1})"
if ! (cd tests/windows && RAYS_EXE=$exe RAYS_ICON=$build/x87/generated/icon/rays.ico \
      RAYS_WINDOWS_SCREENS=$window_screens RAYS_WINDOWS_PRESSES=${RAYS_WINDOWS_PRESSES:-20} \
      PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v test_window) >"$build/window.log" 2>&1; then
  tail -n 40 "$build/window.log" >&2
  echo "windows: FAILED: the window test (see $build/window.log)"
  exit 1
fi
grep -E "^(Return|Escape) once|frame interval|^Ran " "$build/window.log" | sed 's/^/  /'
results+=("window: $(grep -E "^Ran " "$build/window.log"), all passed")

finish packages || fail_with packages "the ZIP and the installer: $(tail -n 1 "$build/packages.log")"
tail -n 1 "$build/packages.log"
results+=("$(tail -n 1 "$build/packages.log")")

echo "windows: passed in $((SECONDS - started)) s"
printf '  %s\n' "${results[@]}"
