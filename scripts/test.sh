#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: a short fuzzing run
# of the terminal's key decoder, the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and then all the tests, unit and end-to-end,
# on the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh --test

echo "== fuzzing the terminal's key decoder (libFuzzer, ASan, UBSan)"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DRAYS_FUZZ=ON -DRAYS_TESTS=OFF \
  -DRAYS_BENCHMARKS=OFF -DRAYS_PLATFORM=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target terminal_key_decoder_fuzz
mkdir -p build-fuzz/corpus
build-fuzz/fuzz/terminal_key_decoder_fuzz -max_total_time="${RAYS_FUZZ_SECONDS:-30}" \
  -print_final_stats=1 build-fuzz/corpus fuzz/corpus 2>&1 | tail -n 6

echo "== the core and the platform-neutral pieces alone, without SDL, on the software arithmetic"
cmake -S . -B build-neutral -DRAYS_PLATFORM=OFF -DRAYS_PORTABLE_NUMERICS=ON -DRAYS_BENCHMARKS=OFF \
  -DRAYS_WERROR=ON >/dev/null
cmake --build build-neutral -j"$jobs"
ctest --test-dir build-neutral --output-on-failure -j"$jobs"

echo "== the core on 64-bit ARM: cross-built, run under qemu-user"
scripts/test-aarch64.sh

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRAYS_SANITIZE=address,undefined \
  -DRAYS_BENCHMARKS=OFF -DRAYS_END_TO_END=OFF -DRAYS_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAYS_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
