#!/usr/bin/env bash
# How well the smart and the standard heading rule find the chapters of books of real text
# (web-novel downloads made of Debian's Chinese documentation and 古文观止, and classical
# books with their own sections): precision, recall and F1 per book and over each set, from
# bench/chapter-books.py. The generated novels of chapter-quality are in
# compare-chapter-rules.sh.
#   bench/compare-chapter-quality.sh BUILD_DIR      (SEED=1)
# Needs bench/install-bench-deps.sh (the documentation and chinese-poetry).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
"$here/chapter-books.py" "$build" --seed "${SEED:-1}"
