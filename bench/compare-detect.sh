#!/usr/bin/env bash
# Encoding detection: the time for a 1 GiB GBK novel against a 4 KiB one (detection reads
# a bounded prefix, so the two should match), beside uchardet on the same files; then the
# accuracy table of bench/detect-accuracy.py (ours, uchardet, enca, python3-chardet).
#   bench/compare-detect.sh BUILD_DIR      (SIZE=1G RUNS=5 SNIPPETS=200)
# Needs bench/install-bench-deps.sh (uchardet, enca, python3-chardet, manpages-zh,
# fortunes-zh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/detect"
size="${SIZE:-1G}"
mkdir -p "$work"
big="$work/novel-$size.txt"
small="$work/novel-4K.txt"
if [[ ! -f "$big" ]]; then
    "$build/bench/make-corpus" --size "$size" --chapter-every 8K "$big"
fi
head -c 4096 "$big" >"$small"
cat "$big" >/dev/null  # warm the page cache

echo "files: $size and 4 KiB GBK novels, $RUNS runs each, warm page cache"
measure "txtsplitter-cli detect (4 KiB)" : "$cli" detect "$small"
ours_small=$MEDIAN_SECONDS
measure "txtsplitter-cli detect ($size)" : "$cli" detect "$big"
ours_big=$MEDIAN_SECONDS
measure "uchardet (4 KiB)" : uchardet "$small"
measure "uchardet ($size)" : uchardet "$big"
peer_big=$MEDIAN_SECONDS
verdict "ours: $size / 4 KiB" "$(ratio "$ours_big" "$ours_small")" 1.5
verdict "ours / uchardet on $size" "$(ratio "$ours_big" "$peer_big")" 1.0
echo
"$here/detect-accuracy.py" "$build" "${SNIPPETS:-200}"
