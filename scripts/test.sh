#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: a short fuzzing run
# of the terminal's key decoder, the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and then all the tests, unit and end-to-end,
# on the normal build. Ends with a summary of what ran and how it went.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

results=()
current=""
begin() {
  current=$1
  echo "== $current"
}
passed() { results+=("passed  $current${1:+ ($1)}"); }
summarise() {
  local status=$?
  [[ $status -ne 0 && -n $current ]] && results+=("FAILED  $current")
  echo
  echo "== summary"
  printf '  %s\n' "${results[@]}"
  [[ $status -eq 0 ]] && echo "  everything passed" || echo "  stopped at the first failure"
}
trap summarise EXIT

scripts/install-deps.sh --test

begin "fuzzing the terminal's key decoder and its answers' reader (libFuzzer, ASan, UBSan)"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DRAYS_FUZZ=ON -DRAYS_TESTS=OFF \
  -DRAYS_BENCHMARKS=OFF -DRAYS_PLATFORM=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target terminal_key_decoder_fuzz terminal_replies_fuzz
mkdir -p build-fuzz/corpus build-fuzz/corpus-replies
fuzz_seconds=${RAYS_FUZZ_SECONDS:-30}
# Side by side: the two take one core each.
build-fuzz/fuzz/terminal_replies_fuzz -max_total_time="$fuzz_seconds" \
  -print_final_stats=1 build-fuzz/corpus-replies fuzz/corpus-replies >build-fuzz/replies.log 2>&1 &
replies_fuzz=$!
build-fuzz/fuzz/terminal_key_decoder_fuzz -max_total_time="$fuzz_seconds" \
  -print_final_stats=1 build-fuzz/corpus fuzz/corpus 2>&1 | tail -n 6
wait "$replies_fuzz" || { tail -n 30 build-fuzz/replies.log; exit 1; }
tail -n 6 build-fuzz/replies.log
passed "${fuzz_seconds} s each, no failing input"

begin "the core and the rooms below the back ends alone, without SDL or POSIX, on the software arithmetic"
cmake -S . -B build-neutral -DRAYS_PLATFORM=OFF -DRAYS_PORTABLE_NUMERICS=ON -DRAYS_BENCHMARKS=OFF \
  -DRAYS_END_TO_END=OFF \
  -DRAYS_WERROR=ON >/dev/null
cmake --build build-neutral -j"$jobs"
ctest --test-dir build-neutral --output-on-failure -j"$jobs"
passed

begin "the core on 64-bit ARM: cross-built, run under qemu-user"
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
# from a pipe), its sixel and kitty pictures (on answering pseudo-terminals, in kitty) and beside
# a Wayland display without a seat: a leak of its own or undefined
# behaviour ends it with a status these tests do not accept. (SDL's offscreen driver, which
# e2e_pipe uses, loads Mesa, whose own leaks are not suppressed.)
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L e2e \
  -R '^(e2e_titles|e2e_screenshot|terminal_keys_TerminalTitle|terminal_end_to_end|terminal_wayland_without_seat|terminal_pixels_choice|terminal_pixels_sixel2png|terminal_pixels_kitty)$'
passed

begin "build and test: unit and end-to-end (window under Xvfb, terminal under tmux)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAYS_WERROR=ON -DRAYS_TESTS=ON \
  -DRAYS_BENCHMARKS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
passed
