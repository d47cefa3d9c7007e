#!/usr/bin/env bash
# Size and count split of a 512 MiB GBK novel: txtsplitter-cli against cp of the same file
# and GNU split. Outputs go beside the corpus (bench/out/, one file system) so that
# copy_file_range applies to every tool that uses it. The size split runs twice: on the
# novel as generated, and on one whose first 10000 KB part ends inside a character, so
# that every later part starts one byte off a page boundary (the kernel cannot hand whole
# pages over).
#   bench/compare-split.sh BUILD_DIR      (SIZE=512M RUNS=5 to change the defaults)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/split"
size="${SIZE:-512M}"
mkdir -p "$work"
corpus="$work/novel-$size.txt"
if [[ ! -f "$corpus" ]]; then
    "$build/bench/make-corpus" --size "$size" --chapter-every 8K "$corpus"
fi
misaligned="$work/novel-$size-misaligned.txt"
if [[ ! -f "$misaligned" ]]; then
    "$build/bench/make-corpus" --size "$size" --chapter-every 8K --straddle 10000K "$misaligned"
fi
cat "$corpus" "$misaligned" >/dev/null  # warm the page cache

fresh() { rm -rf "$work/parts" "$work/copy.txt" && mkdir -p "$work/parts"; sync; }

echo "corpus: $size GBK novel, $RUNS runs each, warm page cache"
measure "cp" fresh cp "$corpus" "$work/copy.txt"
cp_seconds=$MEDIAN_SECONDS

for mode in size misaligned count; do
    if [[ $mode == size ]]; then
        measure "GNU split -b 10000k" fresh split -b 10000k "$corpus" "$work/parts/novel"
        peer=$MEDIAN_SECONDS
        measure "txtsplitter-cli split --size 10000" fresh "$cli" split --quiet --size 10000 "$corpus" "$work/parts"
    elif [[ $mode == misaligned ]]; then
        measure "off the page: GNU split -b 10000k" fresh split -b 10000k "$misaligned" "$work/parts/novel"
        peer=$MEDIAN_SECONDS
        measure "off the page: txtsplitter-cli split --size 10000" fresh "$cli" split --quiet --size 10000 "$misaligned" "$work/parts"
    else
        measure "GNU split -n 2" fresh split -n 2 "$corpus" "$work/parts/novel"
        peer=$MEDIAN_SECONDS
        measure "txtsplitter-cli split --count 2" fresh "$cli" split --quiet --count 2 "$corpus" "$work/parts"
    fi
    ours=$MEDIAN_SECONDS
    peak_mib="$(echo "$PEAK_KIB / 1024" | bc -l)"
    label="--$mode"
    [[ $mode == misaligned ]] && label="--size, off the page"
    verdict "$label: ours / cp" "$(ratio "$ours" "$cp_seconds")" 1.25
    verdict "$label: ours / GNU split" "$(ratio "$ours" "$peer")" 1.0
    verdict "$label: our peak memory (MiB)" "$peak_mib" 64
done

# The parts join to the source; the first part of the misaligned novel is one byte short.
for source in "$corpus" "$misaligned"; do
    fresh
    "$cli" split --quiet --size 10000 "$source" "$work/parts"
    if (cd "$work/parts" && ls | sort -V | xargs cat) | cmp -s - "$source"; then
        echo "  parts join to the source ($(basename "$source")): yes"
    else
        echo "  parts join to the source ($(basename "$source")): NO" && exit 1
    fi
done
first="$(ls "$work/parts" | sort -V | head -1)"
[[ $(stat -c %s "$work/parts/$first") -eq $((10000 * 1024 - 1)) ]] || {
    echo "  the misaligned novel's first part is not one byte short" && exit 1
}
rm -rf "$work/parts" "$work/copy.txt"
