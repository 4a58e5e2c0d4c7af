#!/usr/bin/env bash
# Builds the demo's web page (installing what it needs, with sudo) and serves it
# on http://127.0.0.1:8000/ (PORT=... for another port) until Ctrl+C.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/web/setup-debian"
echo "Building the page (the first time also its libraries, about two minutes)" >&2
"$here/web/build" "$here/build"
exec python3 "$here/web/serve.py" "$here/build-web/site" "${PORT:-8000}"
