#!/usr/bin/env bash
# The Debian packages that only the benchmarks use (never linked into the program): the
# peers of the detection benchmark (uchardet, enca, python3-chardet) and the real Chinese
# texts it takes its snippets from (manpages-zh, fortunes-zh), with everything the program
# and its tests need.
set -euo pipefail
exec "$(dirname "$0")/../scripts/install-deps.sh" uchardet enca python3-chardet manpages-zh fortunes-zh
