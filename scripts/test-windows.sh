#!/usr/bin/env bash
# Cross-builds rays for 64-bit Windows with Debian's mingw-w64 and tests it
# under Wine: every cross-built unit test and the snapshot tool's pages
# against tests/golden byte for byte, on both arithmetic paths (the x87 one,
# which mingw-w64's long double is, and the software one); then the real
# rays.exe in a window on a private Xvfb with openbox (tests/windows/
# test_window.py: screenshots against the pages, Enter, Esc, Left, Right,
# F11, F12 by xdotool, the frame interval); then the ZIP and the installer,
# each installed, run (rays.exe --version) and removed, leaving nothing.
#
# Installs what is missing (with sudo when not root). GoogleTest for the
# target is built from Debian's sources into the build directory; Wine runs in
# a prefix there, never ~/.wine, with a home of its own so that nothing it
# links or writes (the user's folders, menu entries) lands in the real one.
# Runs unattended; the build directory is build-windows, or
# $RAYS_WINDOWS_BUILD. RAYS_WINDOWS_PRESSES sets how many single Enter and
# Esc presses the window test makes (20).
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
started=$SECONDS
build=${RAYS_WINDOWS_BUILD:-build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
target=$build/target-root   # the target's libraries: GoogleTest, and Boost's headers
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
log=$build/setup.log
: >"$log"

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "$@" </dev/null >>"$log" 2>&1; }
fail() { echo "test-windows: $*" >&2; tail -n 20 "$log" >&2; exit 1; }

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

# Wine's server and desktop take the display they are started with, for
# every program after them: the private X server comes first.
xvfb_pid="" openbox_pid=""
export WINEPREFIX=$build/wine-prefix
cleanup() {
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
display_file=$build/display
rm -f "$display_file"
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset </dev/null >"$display_file" \
  2>"$build/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
[[ -s $display_file ]] || fail "Xvfb did not start: $(cat "$build/xvfb.log")"
export DISPLAY=:$(head -n 1 "$display_file")
openbox --sm-disable </dev/null >"$build/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
export HOME=$build/home WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$HOME/Pictures"
scripts/wine-run.sh "$WINEPREFIX" cmd /c exit 0 || fail "Wine did not start in $WINEPREFIX"

results=()
# The snapshot's pages under Wine against tests/golden: the same bytes, or
# where the golden pages are of an older writer (libpng's RGB; the pages are
# written indexed now) the same pixels; and the same bytes as the build
# machine's own rays-snapshot writes, built natively from these sources.
native_pages=$build/pages-linux
snapshot() {  # build, arithmetic
  local pages=$build/pages-$2 same_bytes=0 same_pixels=0 as_linux=0 differing=() total
  rm -rf "$pages" && mkdir -p "$pages"
  scripts/wine-run.sh "$WINEPREFIX" "$1/tools/rays-snapshot.exe" "$pages" >/dev/null
  for golden in tests/golden/page*.png; do
    local page=$pages/$(basename "$golden")
    cmp -s "$native_pages/$(basename "$golden")" "$page" && as_linux=$((as_linux + 1))
    if cmp -s "$golden" "$page"; then
      same_bytes=$((same_bytes + 1))
    elif python3 - "$golden" "$page" <<'PYTHON'
import pathlib, sys
sys.path.insert(0, "tests/packaging")
import png_reading
golden, page = (png_reading.frames(pathlib.Path(path).read_bytes()) for path in sys.argv[1:])
sys.exit(0 if golden == page else 1)
PYTHON
    then
      same_pixels=$((same_pixels + 1))
    else
      differing+=("$(basename "$golden")")
    fi
  done
  total=$(ls tests/golden/page*.png | wc -l)
  [[ ${#differing[@]} -eq 0 ]] || fail "$2: ${differing[*]} differ from tests/golden"
  [[ $as_linux -eq $total ]] || fail "$2: only $as_linux of $total pages are the Linux build's bytes"
  echo "$((same_bytes + same_pixels)) of $total snapshot pages equal tests/golden ($same_bytes byte for byte, $same_pixels pixel for pixel), all $total byte for byte as on Linux"
}

for arithmetic in x87 software; do
  tree=$build/$arithmetic
  options=(-DRAYS_PORTABLE_NUMERICS=OFF)
  # The program itself once; the software arithmetic's build is the core's.
  [[ $arithmetic == software ]] && options=(-DRAYS_PORTABLE_NUMERICS=ON -DRAYS_PLATFORM=OFF)
  echo "== cross-building for Windows, $arithmetic arithmetic"
  cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$target" \
    -DRAYS_WINEPREFIX="$WINEPREFIX" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAYS_BENCHMARKS=OFF \
    -DRAYS_END_TO_END=OFF -DRAYS_WERROR=ON "${options[@]}" >"$build/configure-$arithmetic.log" 2>&1 ||
    { cat "$build/configure-$arithmetic.log" >&2; exit 1; }
  grep -E "rays arithmetic" "$build/configure-$arithmetic.log" || true
  cmake --build "$tree" -j"$jobs" >"$build/build-$arithmetic.log" 2>&1 ||
    { grep -E "error|Error" -A3 "$build/build-$arithmetic.log" | head -n 40 >&2; exit 1; }
  echo "== the unit tests under Wine, $arithmetic arithmetic"
  if ! ctest --test-dir "$tree" --output-on-failure -j"$jobs" >"$build/ctest-$arithmetic.log" 2>&1; then
    grep -E "Failed|Failure|Expected|Which is|tests passed" "$build/ctest-$arithmetic.log" | head -n 40 >&2
    echo "windows: FAILED: $(grep -E "tests passed" "$build/ctest-$arithmetic.log")"
    exit 1
  fi
  tests_line=$(grep -E "tests passed" "$build/ctest-$arithmetic.log")
  if [[ ! -d $native_pages ]]; then
    cmake --build "$tree/host-tools" --target rays-snapshot >>"$log" 2>&1 ||
      fail "building the native rays-snapshot failed"
    mkdir -p "$native_pages"
    "$tree/host-tools/tools/rays-snapshot" "$native_pages" >/dev/null
  fi
  echo "== rays-snapshot under Wine against tests/golden, $arithmetic arithmetic"
  pages_line=$(snapshot "$tree" "$arithmetic")
  echo "$tests_line; $pages_line"
  results+=("$arithmetic: $tests_line; $pages_line")
done

exe=$build/x87/src/windows/rays.exe
echo "== rays.exe in a window under Wine on Xvfb $DISPLAY"
if ! (cd tests/windows && RAYS_EXE=$exe RAYS_ICON=$build/x87/generated/icon/rays.ico \
      RAYS_WINDOWS_PRESSES=${RAYS_WINDOWS_PRESSES:-20} PYTHONDONTWRITEBYTECODE=1 \
      python3 -m unittest -v test_window) >"$build/window.log" 2>&1; then
  tail -n 40 "$build/window.log" >&2
  echo "windows: FAILED: the window test (see $build/window.log)"
  exit 1
fi
grep -E "^(Return|Escape) once|frame interval|^Ran " "$build/window.log" | sed 's/^/  /'
results+=("window: $(grep -E "^Ran " "$build/window.log"), all passed")

echo "== the ZIP and the installer under Wine"
(cd "$build/x87" && cpack -G "ZIP;NSIS" >"$build/cpack.log" 2>&1) || fail "cpack failed"
drive_c=$WINEPREFIX/drive_c
# What Wine holds outside its own windows folder and the temporary files:
# after an uninstall, the same as before the install.
footprint() {
  (cd "$drive_c" && find . -path ./windows -prune -o -path "./users/*/Temp" -prune -o -print |
    sort)
  grep -ciE '(^|[^a-z])rays([^a-z]|$)' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" || true
}
version_of() { wine "$1" --version </dev/null | head -n 1; }
before=$(footprint)
zip=$(ls "$build"/x87/rays-*-windows-x64.zip)
unpacked=$drive_c/rays-zip
rm -rf "$unpacked" && mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
zip_version=$(version_of "$(ls "$unpacked"/*/rays.exe)")
rm -rf "$unpacked"
[[ $zip_version == "rays "* ]] || fail "the ZIP's rays.exe --version said '$zip_version'"
installer=$(ls "$build"/x87/rays-*-windows-x64.exe)
wine "$installer" /S </dev/null >>"$log" 2>&1 || fail "the installer failed"
installed=$drive_c/"Program Files"/rays
[[ -f $installed/rays.exe ]] || fail "the installer put no rays.exe in $installed"
installed_version=$(version_of "C:\\Program Files\\rays\\rays.exe")
[[ $installed_version == "$zip_version" ]] ||
  fail "the installed rays.exe --version said '$installed_version'"
# The uninstaller copies itself to the temporary folder and runs from there,
# so it is done when the folder has gone.
wine "C:\\Program Files\\rays\\Uninstall.exe" /S </dev/null >>"$log" 2>&1 || fail "the uninstaller failed"
for _ in $(seq 100); do [[ -e $installed ]] || break; sleep 0.1; done
sleep 0.5
after=$(footprint)
if [[ $before != "$after" ]]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "the uninstall left something behind"
fi
echo "ZIP and installer: install, '$installed_version', uninstall leaving nothing"
results+=("packages: $(basename "$zip") and $(basename "$installer"): installed, '$installed_version', removed leaving nothing")

echo "windows: passed in $((SECONDS - started)) s"
printf '  %s\n' "${results[@]}"
