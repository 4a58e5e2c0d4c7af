#!/usr/bin/env bash
# Builds tovek with its tests and runs them; `./test.sh --sanitize` (CI) also
# runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# together with the sweeps (the fault matrix, the memory and Esc sweeps), a
# whole demo run under both, and a short run of every fuzz target. Every build
# here treats a warning as an error.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup-debian"
jobs="$(nproc)"
cmake -S "$here" -B "$here/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVEK_WERROR=ON >/dev/null
cmake --build "$here/build-test" -j"$jobs"
ctest --test-dir "$here/build-test" -j"$jobs" --output-on-failure -LE sweep
if [ "${1:-}" = "--sanitize" ]; then
  cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVEK_SANITIZE=ON -DTOVEK_BENCH=OFF -DTOVEK_WERROR=ON >/dev/null
  cmake --build "$here/build-asan" -j"$jobs"
  # The suite with the sweeps (hundreds of whole runs on damaged files, less
  # memory and Esc at any time, each bounded in machine and host time). The
  # window tests run SDL against a display, whose libraries keep memory for the
  # life of the process: they run without the leak check.
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" -j"$jobs" --output-on-failure -E '^WindowTest\.'
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$here/build-asan" -j"$jobs" --output-on-failure -R '^WindowTest\.'
  # The whole demo as a user runs it, every scene, under both sanitizers: any
  # report ends it with a status other than 0.
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$here/build-asan/tovek" --headless --no-screen --time-limit 600
  echo "whole demo run under ASan and UBSan: clean"
  # Every fuzz target for a short time.
  TOVEK_WERROR=ON "$here/tests/fuzz/run" --seconds "${TOVEK_FUZZ_SECONDS:-30}" --parallel "$jobs"
fi
