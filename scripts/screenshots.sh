#!/usr/bin/env bash
# Takes the README's screenshots on a private Xvfb display:
#   scripts/screenshots.sh [BUILD_DIR [FOLDER]]
# into docs/ (or FOLDER). With QT_SCALE_FACTOR set (2 for the README's large pictures) the
# screen grows to match.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs}
scale=${QT_SCALE_FACTOR:-1}
cmake --build "$build" --target txt-screenshots >/dev/null

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 "$((1024 * scale))x$((768 * scale))x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
read -r -u "$fd" display
mkdir -p "$out"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$build/tools/txt-screenshots" "$out"
