#!/usr/bin/env bash
# Builds tovek and runs the demo: in a window where there is a display, else
# recorded to tovek.mp4. Options are passed on to tovek (see ./build/tovek --help).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup-debian"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DTOVEK_TESTS=OFF -DTOVEK_BENCH=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" >/dev/null
exec "$here/build/tovek" "$@"
