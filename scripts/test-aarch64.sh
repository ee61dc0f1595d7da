#!/usr/bin/env bash
# Cross-builds the core, its tests and rays-snapshot for 64-bit ARM Linux
# with Debian's toolchain, runs the tests and the snapshot tool under
# qemu-user, and checks that the pages it writes are the golden ones. There
# long double is not the x87 format, so this is the software extended
# arithmetic on a processor of another kind.
#
# Installs what is missing (with sudo when not root). The target's zlib and
# GoogleTest go into the build directory, not the system: zlib's static
# library unpacked from Debian's arm64 package, GoogleTest built from the
# sources Debian ships in /usr/src/googletest.
# Runs unattended; the build directory is build-aarch64, or
# $RAYS_AARCH64_BUILD. A test, so warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
build=${RAYS_AARCH64_BUILD:-build-aarch64}
mkdir -p "$build"
build=$(cd "$build" && pwd)
target=$build/target-root   # the target's libraries, laid out as on the target
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
log=$build/setup.log
: >"$log"

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "$@" </dev/null >>"$log" 2>&1; }
fail() { echo "test-aarch64: $*" >&2; tail -n 20 "$log" >&2; exit 1; }

# The build machine's side: the cross compiler, qemu, the header-only Boost
# the software arithmetic needs, and GoogleTest's sources.
packages=(cmake make g++-aarch64-linux-gnu qemu-user libboost-dev googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "== installing ${missing[*]}"
  apt_get update || fail "apt-get update failed"
  apt_get install -y --no-install-recommends "${missing[@]}" || fail "installing ${missing[*]} failed"
fi

# The target's zlib: only its static library and headers, unpacked from the
# arm64 package, so nothing of the build machine changes but apt's list of
# architectures.
if [[ ! -f $target/usr/lib/aarch64-linux-gnu/libz.a ]]; then
  echo "== unpacking the arm64 zlib into $target"
  if [[ " $(dpkg --print-foreign-architectures | tr '\n' ' ') " != *" arm64 "* ]]; then
    "${sudo[@]}" dpkg --add-architecture arm64
    apt_get update || fail "apt-get update failed"
  fi
  debs=$build/debs
  rm -rf "$debs" && mkdir -p "$debs"
  # apt-get download drops to the _apt user, which must be able to write here.
  chmod 0777 "$debs"
  # A list older than the archive names files no longer there: update once.
  (cd "$debs" && apt_get download zlib1g-dev:arm64) ||
    { apt_get update && (cd "$debs" && apt_get download zlib1g-dev:arm64); } ||
    fail "downloading zlib1g-dev:arm64 failed"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$target"; done
  # Static libraries only: the programs then need at run time only the C and
  # C++ libraries of the cross toolchain, which qemu finds with -L.
  rm -f "$target"/usr/lib/aarch64-linux-gnu/*.so
fi

# GoogleTest for the target, from Debian's sources.
if [[ ! -f $target/usr/lib/cmake/GTest/GTestConfig.cmake ]]; then
  echo "== building GoogleTest for aarch64"
  cmake -S /usr/src/googletest -B "$build/googletest" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$target/usr" -DCMAKE_INSTALL_LIBDIR=lib \
    >>"$log" 2>&1 || fail "configuring GoogleTest failed"
  cmake --build "$build/googletest" -j"$jobs" >>"$log" 2>&1 || fail "building GoogleTest failed"
  cmake --install "$build/googletest" >>"$log" 2>&1 || fail "installing GoogleTest failed"
fi

echo "== cross-building the core, its tests and rays-snapshot"
cmake -S . -B "$build/rays" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$target" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAYS_PLATFORM=OFF -DRAYS_BENCHMARKS=OFF -DRAYS_END_TO_END=OFF -DRAYS_WERROR=ON \
  >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
grep -E "long double|rays arithmetic" "$build/configure.log" || true
cmake --build "$build/rays" -j"$jobs"

echo "== the core tests under qemu-aarch64"
if ! ctest --test-dir "$build/rays" --output-on-failure -j"$jobs" >"$build/ctest.log" 2>&1; then
  grep -E "Failed|Failure|Expected|Which is|tests passed" "$build/ctest.log" | head -n 40 >&2
  echo "aarch64: FAILED: $(grep -E "tests passed" "$build/ctest.log"); $((SECONDS - started)) s"
  exit 1
fi
tail -n 3 "$build/ctest.log"
tests_line=$(grep -E "tests passed" "$build/ctest.log")

echo "== rays-snapshot under qemu-aarch64, against tests/golden"
pages=$build/pages
rm -rf "$pages" && mkdir -p "$pages"
qemu-aarch64 -L /usr/aarch64-linux-gnu "$build/rays/tools/rays-snapshot" "$pages"
compared=$(scripts/compare-pages.py "$pages") && pages_ok=1 || pages_ok=0

elapsed=$((SECONDS - started))
arithmetic=$(grep -q "RAYS_PORTABLE_NUMERICS:BOOL=ON" "$build/rays/CMakeCache.txt" && echo software || echo x87)
if [[ $pages_ok -eq 0 ]]; then
  echo "aarch64: FAILED: $compared; $tests_line; $arithmetic extended arithmetic; ${elapsed} s"
  exit 1
fi
echo "aarch64: $tests_line under qemu; $compared; $arithmetic extended arithmetic; ${elapsed} s"
