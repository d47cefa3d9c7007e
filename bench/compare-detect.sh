#!/usr/bin/env bash
# Encoding detection: the time for a 1 GiB GBK novel against its first 64 KiB and 4 KiB
# (detection reads a bounded prefix, so the time must not grow with the file), beside
# uchardet on the same files; then the
# accuracy table of bench/detect-accuracy.py (ours, uchardet, enca, python3-chardet), and
# the tables of bench/detect-real.py on real text the frequency tables never saw.
#   bench/compare-detect.sh BUILD_DIR      (SIZE=1G RUNS=5 SNIPPETS=200; for detect-real.py
#   REAL_SNIPPETS=200 HARD=100 PHRASES=3000 MIXED=40)
# Needs bench/install-bench-deps.sh (uchardet, enca, python3-chardet and the texts).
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
prefix="$work/novel-64K.txt"
if [[ ! -f "$big" ]]; then
    "$build/bench/make-corpus" --size "$size" --chapter-every 8K "$big"
fi
head -c 4096 "$big" >"$small"
head -c 65536 "$big" >"$prefix"
cat "$big" >/dev/null  # warm the page cache

echo "files: a $size GBK novel and its first 64 KiB and 4 KiB, $RUNS runs each, warm page cache"
measure "txtsplitter-cli detect (4 KiB)" : "$cli" detect "$small"
measure "txtsplitter-cli detect (64 KiB)" : "$cli" detect "$prefix"
ours_prefix=$MEDIAN_SECONDS
measure "txtsplitter-cli detect ($size)" : "$cli" detect "$big"
ours_big=$MEDIAN_SECONDS
measure "uchardet (4 KiB)" : uchardet "$small"
measure "uchardet (64 KiB)" : uchardet "$prefix"
measure "uchardet ($size)" : uchardet "$big"
peer_big=$MEDIAN_SECONDS
verdict "ours: $size / 64 KiB" "$(ratio "$ours_big" "$ours_prefix")" 1.25
verdict "ours / uchardet on $size" "$(ratio "$ours_big" "$peer_big")" 1.0
echo
"$here/detect-accuracy.py" "$build" "${SNIPPETS:-200}"
echo
"$here/detect-real.py" "$build" --snippets "${REAL_SNIPPETS:-200}" --hard "${HARD:-100}" \
    --phrases "${PHRASES:-3000}" --mixed "${MIXED:-40}"
