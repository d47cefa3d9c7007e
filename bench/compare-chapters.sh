#!/usr/bin/env bash
# The chapter jobs on a 128 MiB GBK novel with a heading every 6.7 KB (about 20,000
# chapters), side by side with the tools a user would pick instead, given the heading
# pattern's own bytes (csplit in its basic syntax), in the C locale:
#   chapters NOVEL              vs  grep -c -P PATTERN NOVEL
#   chapter-split NOVEL FOLDER  vs  csplit -z NOVEL /PATTERN/ '{*}'  (the same files)
# Listings go to a file, not /dev/null: grep stops at the first match when its output is
# /dev/null. Creating 20,000 files is the floor of the split, not the pattern.
#   bench/compare-chapters.sh BUILD_DIR      (SIZE=128M CHAPTER_EVERY=6700 RUNS=5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/chapters"
chapter_corpus "$build" "$work"
memory_limit_mib="$(echo "$(stat -c %s "$corpus") / 1048576 + 64" | bc -l)"

# "第(.){1,50}章( )+(.)*" in code page 936, and the same in basic regular-expression syntax.
pattern="$standard_pattern"
basic_pattern="$(printf '\xb5\xda\\(.\\)\\{1,50\\}\xd5\xc2\\( \\)\\+\\(.\\)*')"
export LC_ALL=C

fresh() { rm -rf "$work/ours" "$work/csplit" && mkdir -p "$work/ours" "$work/csplit"; sync; }

echo "corpus: $size GBK novel, $RUNS runs each, warm page cache"
measure "grep -c -P (to a file)" : bash -c 'to "$0" grep -c -P "$1" "$2"' "$work/grep.txt" "$pattern" "$corpus"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli chapters (to a file)" : bash -c 'to "$0" "$1" chapters "$2"' "$work/chapters.txt" "$cli" "$corpus"
ours=$MEDIAN_SECONDS
peak_mib="$(echo "$PEAK_KIB / 1024" | bc -l)"
headings="$(wc -l <"$work/chapters.txt")"
echo "  headings: $headings listed, grep counted $(cat "$work/grep.txt")"
[[ $headings -eq $(cat "$work/grep.txt") ]] || { echo "  the counts differ" && exit 1; }
verdict "chapters: ours / grep -c -P" "$(ratio "$ours" "$peer")" 1.0
verdict "chapters: our peak memory (MiB)" "$peak_mib" "$(printf '%.0f' "$memory_limit_mib")"
# The same on two cores (a small machine): the scan's threads must not be what makes it fast.
measure "grep -c -P on 2 cores" : taskset -c 0,1 bash -c 'to "$0" grep -c -P "$1" "$2"' "$work/grep.txt" "$pattern" "$corpus"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli chapters on 2 cores" : taskset -c 0,1 bash -c 'to "$0" "$1" chapters "$2"' "$work/chapters.txt" "$cli" "$corpus"
verdict "chapters on 2 cores: ours / grep -c -P" "$(ratio "$MEDIAN_SECONDS" "$peer")" 1.0

# The two splits take turns, run by run. Each run begins by deleting the files of the one
# before, and ext4 passes over the inodes freed in the last minutes when it picks one for a
# new file: every run pays for the deletions before it, and more of them the more runs came
# shortly before. Taking turns puts the same state before either tool.
peer_times=()
ours_times=()
peak_kib=0
for ((turn = 0; turn < RUNS; turn++)); do
    RUNS=1 measure "csplit -z (run $((turn + 1)))" fresh \
        csplit -z -s -n 5 -f "$work/csplit/xx" "$corpus" "/$basic_pattern/" '{*}'
    peer_times+=("$MEDIAN_SECONDS")
    RUNS=1 measure "txtsplitter-cli chapter-split (run $((turn + 1)))" fresh \
        "$cli" chapter-split --quiet "$corpus" "$work/ours"
    ours_times+=("$MEDIAN_SECONDS")
    ((PEAK_KIB > peak_kib)) && peak_kib=$PEAK_KIB
done
peer="$(median "${peer_times[@]}")"
ours="$(median "${ours_times[@]}")"
echo "  chapter-split medians: csplit -z $peer s, ours $ours s"
peak_mib="$(echo "$peak_kib / 1024" | bc -l)"
verdict "chapter-split: ours / csplit -z" "$(ratio "$ours" "$peer")" 1.0
verdict "chapter-split: our peak memory (MiB)" "$peak_mib" "$(printf '%.0f' "$memory_limit_mib")"

# The same number of files as csplit, and the chapter files in number order give back the novel.
csplit -z -s -n 5 -f "$work/csplit/xx" "$corpus" "/$basic_pattern/" '{*}'
files="$(ls "$work/ours" | wc -l)"
echo "  files: $files written, csplit wrote $(ls "$work/csplit" | wc -l)"
[[ $files -eq $(ls "$work/csplit" | wc -l) ]] || { echo "  the counts differ" && exit 1; }
if (cd "$work/ours" && ls | sort -n | tr '\n' '\0' | xargs -0 cat) | cmp -s - "$corpus"; then
    echo "  chapter files join to the novel: yes"
else
    echo "  chapter files join to the novel: NO" && exit 1
fi
rm -rf "$work/ours" "$work/csplit" "$work/grep.txt" "$work/chapters.txt"
