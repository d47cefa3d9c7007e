#!/usr/bin/env bash
# Merging three generated GBK novels of 170 MiB each: txtsplitter-cli merge against
# `cat a b c > out`, in the same run, on a warm page cache. The target goes beside the
# novels (bench/out/, one file system) and is measured twice: new (removed before each run)
# and replacing the output of the run before.
#   bench/compare-merge.sh BUILD_DIR      (SIZE=170M RUNS=5 to change the defaults)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/merge"
size="${SIZE:-170M}"
mkdir -p "$work"
novels=()
for i in 1 2 3; do
    novel="$work/novel$i-$size.txt"
    if [[ ! -f "$novel" ]]; then
        "$build/bench/make-corpus" --size "$size" --chapter-every 8K --seed "$i" "$novel"
    fi
    novels+=("$novel")
done
cat "${novels[@]}" >/dev/null  # warm the page cache

new() { rm -f "$work/by-cat.txt" "$work/by-cli.txt"; sync; }
existing() { sync; }

echo "corpus: 3 x $size GBK novels, $RUNS runs each, warm page cache"
for target in new existing; do
    new
    if [[ $target == existing ]]; then
        cat "${novels[@]}" > "$work/by-cat.txt"
        cp "$work/by-cat.txt" "$work/by-cli.txt"
    fi
    measure "cat a b c > out ($target target)" "$target" \
        sh -c 'cat "$@" > "$0"' "$work/by-cat.txt" "${novels[@]}"
    peer=$MEDIAN_SECONDS
    measure "txtsplitter-cli merge ($target target)" "$target" \
        "$cli" merge --quiet --output "$work/by-cli.txt" "${novels[@]}"
    ours=$MEDIAN_SECONDS
    verdict "$target target: ours / cat" "$(ratio "$ours" "$peer")" 1.25
    verdict "$target target: our peak memory (MiB)" "$(echo "$PEAK_KIB / 1024" | bc -l)" 64
done

# The merged file is the novels one after the other.
if cmp -s "$work/by-cat.txt" "$work/by-cli.txt"; then
    echo "  merged file equals cat's: yes"
else
    echo "  merged file equals cat's: NO" && exit 1
fi
rm -f "$work/by-cat.txt" "$work/by-cli.txt"
