#!/usr/bin/env bash
# Builds tovek with its tests and runs them; `./test.sh --sanitize` runs the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup-debian"
jobs="$(nproc)"
cmake -S "$here" -B "$here/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build-test" -j"$jobs"
ctest --test-dir "$here/build-test" -j"$jobs" --output-on-failure
if [ "${1:-}" = "--sanitize" ]; then
  cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVEK_SANITIZE=ON -DTOVEK_BENCH=OFF >/dev/null
  cmake --build "$here/build-asan" -j"$jobs"
  # The window tests run SDL against a display, whose libraries keep memory for
  # the life of the process: they run without the leak check.
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" -j"$jobs" --output-on-failure -E '^WindowTest\.'
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$here/build-asan" -j"$jobs" --output-on-failure -R '^WindowTest\.'
fi
