#!/usr/bin/env bash
# Takes the README's screenshots on a private Xvfb display: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target txt-screenshots >/dev/null

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
read -r -u "$fd" display
mkdir -p docs
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$build/tools/txt-screenshots" docs
