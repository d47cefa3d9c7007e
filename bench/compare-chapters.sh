#!/usr/bin/env bash
# The chapter jobs side by side with the tools a user would pick instead, on one generated
# GBK novel of 128 MiB with a heading every 6.7 KB (about 20,000 chapters):
#   chapters NOVEL              vs  LC_ALL=C grep -c -P PATTERN NOVEL  (output to a file:
#                                   grep stops at the first match when it writes to /dev/null)
#   chapter-split NOVEL FOLDER  vs  LC_ALL=C csplit -z NOVEL /PATTERN/ '{*}'
# Both peers get the heading pattern's own bytes (csplit in its basic syntax). Each job runs
# RUNS times into fresh folders, after a sync, and the best time counts. Prints the times,
# the ratios (ours / peer, at most 1.0 is the goal) and our peak memory against its bound
# (the novel's size + 64 MiB).
#
# Environment: BUILD_DIR (default: build), OUT_DIR (default: bench/out), RUNS (default: 3),
# SIZE (default: 128M), CHAPTER_EVERY (default: 6700).

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${OUT_DIR:-$root/bench/out}
runs=${RUNS:-3}
cli=$build/cli/txtsplitter-cli
corpus_maker=$build/bench/make-corpus
novel=$out/chapters-novel.txt

for program in "$cli" "$corpus_maker"; do
    [[ -x $program ]] || { echo "compare-chapters: build $program first" >&2; exit 1; }
done
command -v grep >/dev/null && command -v csplit >/dev/null

mkdir -p "$out"
if [[ ! -f $novel ]] || [[ $(stat -c %s "$novel") -ne $(numfmt --from=iec "${SIZE:-128M}") ]]; then
    "$corpus_maker" --size "${SIZE:-128M}" --chapter-every "${CHAPTER_EVERY:-6700}" "$novel"
fi
size=$(stat -c %s "$novel")

# "第(.){1,50}章( )+(.)*" in code page 936, and the same in basic regular-expression syntax.
pattern=$(printf '\xb5\xda(.){1,50}\xd5\xc2( )+(.)*')
basic_pattern=$(printf '\xb5\xda\\(.\\)\\{1,50\\}\xd5\xc2\\( \\)\\+\\(.\\)*')

now() { date +%s%N; }

# measure NAME COMMAND...: runs once, leaves the seconds in $seconds and the peak KiB in $peak.
measure() {
    local start end
    sync
    start=$(now)
    /usr/bin/time -f '%M' -o "$out/time.txt" "$@"
    end=$(now)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    peak=$(tail -n 1 "$out/time.txt")
}

best() { printf '%s\n' "$@" | sort -g | head -n 1; }

declare -a ours_list peer_list ours_peaks
report_rows=()

# chapters against grep -c -P
ours_list=() peer_list=() ours_peaks=()
for ((i = 0; i < runs; i++)); do
    measure "$cli" chapters "$novel" >"$out/chapters-ours.txt"
    ours_list+=("$seconds") ours_peaks+=("$peak")
    measure env LC_ALL=C grep -c -P "$pattern" "$novel" >"$out/chapters-grep.txt"
    peer_list+=("$seconds")
done
headings=$(wc -l <"$out/chapters-ours.txt")
if [[ $headings -ne $(cat "$out/chapters-grep.txt") ]]; then
    echo "compare-chapters: chapters listed $headings headings, grep counted $(cat "$out/chapters-grep.txt")" >&2
    exit 1
fi
report_rows+=("chapters $(best "${ours_list[@]}") $(best "${peer_list[@]}") $(best "${ours_peaks[@]}") $headings")

# chapter-split against csplit -z
ours_list=() peer_list=() ours_peaks=()
for ((i = 0; i < runs; i++)); do
    rm -rf "$out/chapters-ours" "$out/chapters-csplit"
    mkdir "$out/chapters-ours" "$out/chapters-csplit"
    measure "$cli" chapter-split --quiet "$novel" "$out/chapters-ours"
    ours_list+=("$seconds") ours_peaks+=("$peak")
    measure env LC_ALL=C csplit -z -s -n 5 -f "$out/chapters-csplit/xx" "$novel" "/$basic_pattern/" '{*}'
    peer_list+=("$seconds")
done
files=$(find "$out/chapters-ours" -type f | wc -l)
peer_files=$(find "$out/chapters-csplit" -type f | wc -l)
if [[ $files -ne $peer_files ]]; then
    echo "compare-chapters: chapter-split wrote $files files, csplit $peer_files" >&2
    exit 1
fi
# Our files in number order give back the novel.
(cd "$out/chapters-ours" && find . -type f -printf '%f\n' | sort -n | tr '\n' '\0' | xargs -0 cat) |
    cmp -s - "$novel" || { echo "compare-chapters: the chapter files do not make the novel" >&2; exit 1; }
report_rows+=("chapter-split $(best "${ours_list[@]}") $(best "${peer_list[@]}") $(best "${ours_peaks[@]}") $files")
rm -rf "$out/chapters-ours" "$out/chapters-csplit" "$out/time.txt"

limit_kib=$((size / 1024 + 64 * 1024))
printf '%-14s %9s %9s %7s %11s %11s %8s\n' job ours_s peer_s ratio peak_MiB limit_MiB items
for row in "${report_rows[@]}"; do
    read -r job ours peer peak items <<<"$row"
    awk -v job="$job" -v ours="$ours" -v peer="$peer" -v peak="$peak" -v limit="$limit_kib" \
        -v items="$items" 'BEGIN {
            note = (peak + 0 > limit + 0) ? "  OVER THE MEMORY BOUND" : ""
            printf "%-14s %9.3f %9.3f %7.2f %11.1f %11.1f %8d%s\n", job, ours, peer, ours / peer,
                   peak / 1024, limit / 1024, items, note
        }'
done
