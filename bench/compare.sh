#!/usr/bin/env bash
# Runs every bench/compare-<job>.sh against the build in BUILD_DIR (default: build).
# Each script compares one job of txtsplitter-cli with the tool a user would pick instead,
# on the same generated corpus, and prints medians, ratios and peak memory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
status=0
for script in "$here"/compare-*.sh; do
    echo "== $(basename "$script" .sh | sed 's/^compare-//')"
    "$script" "$build" || status=1
    echo
done
exit $status
