#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: short fuzzing runs of
# the terminal's key decoder and of the reader of its answers, the ARM64 cross
# build under qemu, the Windows cross build under Wine, the unit tests and the
# program under AddressSanitizer and UndefinedBehaviorSanitizer, a Release
# build with clang, and then all the tests, unit and end-to-end, on a Release
# build with GCC. Every build treats warnings as errors. Ends with a summary of
# what ran and how it went.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cat <<'END'
scripts/test.sh changes this machine (through sudo when not run as root):
  - it installs the Debian packages that building and testing need and that are missing
    (about 1.7 GB when none is there), and puppeteer-core from npm into tests/web;
  - it adds arm64 as a dpkg architecture, for the ARM64 cross build's libraries;
  - run as root, it installs the rays package it builds system-wide, runs it, and removes it.
END

results=()
current=""
fuzzers=()
began=$SECONDS
begin() {
  current=$1
  began=$SECONDS
  echo "== $current"
}
# The summary tells each stage's time, from its beginning to its end.
passed() { results+=("passed  $current${1:+ ($1)}: $((SECONDS - began)) s"); }
summarise() {
  local status=$?
  # A fuzzing run still going when another stage failed ends with the script.
  [[ ${#fuzzers[@]} -gt 0 ]] && kill "${fuzzers[@]}" 2>/dev/null
  [[ $status -ne 0 && -n $current ]] && results+=("FAILED  $current")
  echo
  echo "== summary"
  printf '  %s\n' "${results[@]}"
  [[ $status -eq 0 ]] && echo "  everything passed in $SECONDS s" || echo "  stopped at the first failure"
}
trap summarise EXIT

scripts/install-deps.sh --test

begin "fuzzing the terminal's key decoder and its answers' reader (libFuzzer, ASan, UBSan): built, then run beside the other stages"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DRAYS_FUZZ=ON -DRAYS_TESTS=OFF \
  -DRAYS_BENCHMARKS=OFF -DRAYS_PLATFORM=OFF -DRAYS_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target terminal_key_decoder_fuzz terminal_replies_fuzz
mkdir -p build-fuzz/corpus build-fuzz/corpus-replies
# A number of inputs (about half a minute of one processor), not a time: the
# fuzzers run beside the other stages, scheduled only when a processor would
# otherwise idle, and take what the builds and the end-to-end tests (which
# mostly wait) leave over, so they cost next to no time of their own and do the
# same work on a small machine as on a large one.
fuzz_runs=${RAYS_FUZZ_RUNS:-250000}
chrt --idle 0 build-fuzz/fuzz/terminal_key_decoder_fuzz -runs="$fuzz_runs" -max_total_time=900 \
  -print_final_stats=1 build-fuzz/corpus fuzz/corpus >build-fuzz/fuzz.log 2>&1 &
fuzzers+=($!)
chrt --idle 0 build-fuzz/fuzz/terminal_replies_fuzz -runs="$fuzz_runs" -max_total_time=900 \
  -print_final_stats=1 build-fuzz/corpus-replies fuzz/corpus-replies >build-fuzz/replies.log 2>&1 &
fuzzers+=($!)
passed "started on $fuzz_runs inputs each"

begin "the core and the rooms below the back ends alone, without SDL or POSIX, on the software arithmetic: cross-built for 64-bit ARM, run under qemu-user"
scripts/test-aarch64.sh
passed

begin "Windows: cross-built with mingw-w64, unit tests, pages, the window and the installer under Wine"
scripts/test-windows.sh
passed

begin "unit tests and the program itself under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRAYS_SANITIZE=address,undefined \
  -DRAYS_BENCHMARKS=OFF -DRAYS_END_TO_END=ON -DRAYS_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE "e2e|web"
# The whole program in a window (keys, titles, F12), in the terminal (keys, titles, signals, keys
# from a pipe), its sixel and kitty pictures (on answering pseudo-terminals) and beside a Wayland
# display without a seat: a leak of its own or undefined behaviour ends it with a status these
# tests do not accept. (SDL's offscreen driver, which e2e_pipe uses, loads Mesa, whose own leaks
# are not suppressed. The test in a real kitty stays in the Release stage: under ASan its
# resize's picture came out where the test did not look for it in half the runs on a busy
# machine, a fault not yet understood; the kitty frames run under ASan in the choice test.)
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L e2e \
  -R '^(e2e_titles|e2e_screenshot|terminal_keys_TerminalTitle|terminal_end_to_end|terminal_wayland_without_seat|terminal_pixels_choice|terminal_pixels_sixel2png)$'
passed

# clang's Release build, without the tests, which the other stages build and
# run: on two processors they would double its time. GCC's Release build is
# the one every test runs on, below.
begin "Release build with clang: the core, the rooms below the back ends, the program and the tools"
CXX=clang++ cmake -S . -B build-release-clang -DCMAKE_BUILD_TYPE=Release -DRAYS_TESTS=OFF \
  -DRAYS_BENCHMARKS=OFF -DRAYS_WERROR=ON >/dev/null
cmake --build build-release-clang -j"$jobs"
passed

begin "Release build with GCC, and every test: unit and end-to-end (window under Xvfb, terminal under tmux)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRAYS_WERROR=ON -DRAYS_TESTS=ON \
  -DRAYS_BENCHMARKS=ON >/dev/null
cmake --build build -j"$jobs"
# The end-to-end tests mostly wait for frames and for the program to end, so
# a small machine runs six at a time: on two processors they keep them about
# half busy.
ctest --test-dir build --output-on-failure -j"$(( jobs > 6 ? jobs : 6 ))"
passed

begin "fuzzing the terminal's key decoder and its answers' reader: the results"
failed_fuzzers=0
for log in build-fuzz/fuzz.log build-fuzz/replies.log; do
  fuzzed=0
  wait "${fuzzers[0]}" || fuzzed=$?
  fuzzers=("${fuzzers[@]:1}")
  tail -n 6 "$log"
  if [[ $fuzzed -ne 0 ]]; then
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -n 20 >&2
    failed_fuzzers=1
  fi
done
[[ $failed_fuzzers -eq 0 ]] || exit 1
passed "$(grep -ohE "Done [0-9]+ runs in [0-9]+ s" build-fuzz/fuzz.log build-fuzz/replies.log |
  sed "s/^Done //" | paste -sd ',' | sed 's/,/, /g'), no failing input"
