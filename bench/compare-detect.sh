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

# A batch: 2,000 GBK novels of 64 KiB (what replace and add detect before they write), beside
# uchardet over the same files; and the cost a file as the batch grows from 10 files to
# 100,000 (the same files named again and again), which must stay flat.
many="$work/many"
if [[ ! -f "$many/2000.txt" ]]; then
    mkdir -p "$many"
    for ((i = 1; i <= 2000; i++)); do
        "$build/bench/make-corpus" --size 64K --chapter-every 8K --seed "$i" "$many/$i.txt" >/dev/null
    done
fi
files=("$many"/*.txt)
cat "${files[@]}" >/dev/null
measure "txtsplitter-cli detect, 2,000 x 64 KiB" : bash -c 'to /dev/null "$0" detect "$@"' "$cli" "${files[@]}"
ours_many=$MEDIAN_SECONDS
measure "uchardet, 2,000 x 64 KiB" : bash -c 'to /dev/null uchardet "$@"' "${files[@]}"
verdict "detect 2,000 files: ours / uchardet" "$(ratio "$ours_many" "$MEDIAN_SECONDS")" 0.05
list="$work/many-100000.txt"
for ((i = 0; i < 50; i++)); do printf '%s\n' "${files[@]}"; done >"$list"
measure "txtsplitter-cli detect, 10 files" : bash -c 'to /dev/null "$0" detect "$@"' "$cli" "${files[@]:0:10}"
per_10="$(echo "$MEDIAN_SECONDS / 10" | bc -l)"
measure "txtsplitter-cli detect, 100,000 files" : bash -c 'xargs -d "\n" "$0" detect <"$1" >/dev/null' "$cli" "$list"
per_100000="$(echo "$MEDIAN_SECONDS / 100000" | bc -l)"
printf '  a file: %.3f ms among 10, %.3f ms among 2,000, %.3f ms among 100,000\n' \
    "$(echo "$per_10 * 1000" | bc -l)" "$(echo "$ours_many / 2" | bc -l)" "$(echo "$per_100000 * 1000" | bc -l)"
verdict "detect, a file among 100,000 / among 2,000" "$(ratio "$per_100000" "$(echo "$ours_many / 2000" | bc -l)")" 1.25
echo
"$here/detect-accuracy.py" "$build" "${SNIPPETS:-200}"
echo
"$here/detect-real.py" "$build" --snippets "${REAL_SNIPPETS:-200}" --hard "${HARD:-100}" \
    --phrases "${PHRASES:-3000}" --mixed "${MIXED:-40}"
