#!/usr/bin/env bash
# The Debian packages that only the benchmarks use (never linked into the program): the
# peers of the detection benchmark (uchardet, enca, python3-chardet) and the real Chinese
# texts it takes its snippets from (manpages-zh, fortunes-zh). The packages the program,
# its tests and the other benchmarks need are in scripts/install-deps.sh.
set -euo pipefail
"$(dirname "$0")/../scripts/install-deps.sh"
packages=(uchardet enca python3-chardet manpages-zh fortunes-zh)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
run=()
[ "$(id -u)" -eq 0 ] || run=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -q
"${run[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
