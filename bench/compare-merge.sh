#!/usr/bin/env bash
# Merging three generated novels of 170 MiB each: `txtsplitter-cli merge` against
# `cat a b c > out`, alternately in the same run, each target new and the disk synced
# before every run. Prints the median times, their ratio and the peak memory of each.
# Limits: at most 1.25 x the time of cat, at most 64 MiB of peak memory; exit status 1
# when one is exceeded.
#
#   bench/compare-merge.sh [BUILD_DIR]      (default: build)
#   RUNS=N (default 5), MERGE_PART_SIZE=BYTES (default 170M), BENCH_OUT=folder
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cli="$build/cli/txtsplitter-cli"
make_corpus="$build/bench/make-corpus"
runs="${RUNS:-5}"
part_size="${MERGE_PART_SIZE:-170M}"
out="${BENCH_OUT:-$root/bench/out}/merge"
mkdir -p "$out"

for tool in "$cli" "$make_corpus" /usr/bin/time; do
    [ -x "$tool" ] || { echo "compare-merge: $tool is missing (build first)" >&2; exit 2; }
done

# The corpus is made once and kept; a different size asked for makes it anew.
parts=()
for i in 1 2 3; do
    part="$out/novel$i.txt"
    stamp="$out/novel$i.size"
    if [ ! -f "$part" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$part_size" ]; then
        "$make_corpus" --size "$part_size" --seed "$i" "$part"
        echo "$part_size" > "$stamp"
    fi
    parts+=("$part")
done

# Runs a command; prints "<seconds> <peak KiB>".
measure() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$out/time.txt" "$@"
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(tail -n 1 "$out/time.txt")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat_times=() cli_times=() cat_peak=0 cli_peak=0
for ((run = 1; run <= runs; run++)); do
    rm -f "$out/by-cat.txt" "$out/by-cli.txt"
    sync
    read -r us kib < <(measure sh -c 'cat "$@" > "$0"' "$out/by-cat.txt" "${parts[@]}")
    cat_times+=("$us"); (( kib > cat_peak )) && cat_peak=$kib
    sync
    read -r us kib < <(measure "$cli" merge --quiet --output "$out/by-cli.txt" "${parts[@]}")
    cli_times+=("$us"); (( kib > cli_peak )) && cli_peak=$kib
done
cmp -s "$out/by-cat.txt" "$out/by-cli.txt" || { echo "compare-merge: outputs differ" >&2; exit 1; }
rm -f "$out/by-cat.txt" "$out/by-cli.txt" "$out/time.txt"

cat_us=$(printf '%s\n' "${cat_times[@]}" | median)
cli_us=$(printf '%s\n' "${cli_times[@]}" | median)
awk -v cat="$cat_us" -v cli="$cli_us" -v catk="$cat_peak" -v clik="$cli_peak" \
    -v runs="$runs" -v size="$part_size" '
BEGIN {
    ratio = cli / cat
    printf "merge 3 x %s (median of %d): cat %.3f s, txtsplitter-cli %.3f s, ratio %.2f (limit 1.25)\n",
           size, runs, cat / 1e6, cli / 1e6, ratio
    printf "merge peak memory: cat %.1f MiB, txtsplitter-cli %.1f MiB (limit 64 MiB)\n",
           catk / 1024, clik / 1024
    exit (ratio > 1.25 || clik > 64 * 1024) ? 1 : 0
}'
