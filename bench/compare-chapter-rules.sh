#!/usr/bin/env bash
# The smart heading rule on a 128 MiB GBK novel (a heading every 6.7 KB, about 20,000
# chapters), side by side with grep -c -P given the standard rule's pattern, in the C
# locale; then the rules' precision and recall on the generated novels of chapter-quality.
#   chapters --rule smart NOVEL  vs  grep -c -P PATTERN NOVEL   (both to a file)
#   bench/compare-chapter-rules.sh BUILD_DIR      (SIZE=128M CHAPTER_EVERY=6700 RUNS=5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/chapters"
chapter_corpus "$build" "$work"

# "第(.){1,50}章( )+(.)*" in code page 936.
pattern="$standard_pattern"
export LC_ALL=C

echo "corpus: $size GBK novel, $RUNS runs each, warm page cache"
measure "grep -c -P (to a file)" : bash -c 'to "$0" grep -c -P "$1" "$2"' "$work/grep.txt" "$pattern" "$corpus"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli chapters --rule smart" : bash -c 'to "$0" "$1" chapters --rule smart "$2"' "$work/smart.txt" "$cli" "$corpus"
ours=$MEDIAN_SECONDS
headings="$(wc -l <"$work/smart.txt")"
echo "  headings: $headings listed, grep counted $(cat "$work/grep.txt")"
[[ $headings -eq $(cat "$work/grep.txt") ]] || { echo "  the counts differ" && exit 1; }
verdict "chapters --rule smart: ours / grep -c -P" "$(ratio "$ours" "$peer")" 1.0
measure "grep -c -P on 2 cores" : taskset -c 0,1 bash -c 'to "$0" grep -c -P "$1" "$2"' "$work/grep.txt" "$pattern" "$corpus"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli chapters --rule smart on 2 cores" : taskset -c 0,1 bash -c 'to "$0" "$1" chapters --rule smart "$2"' "$work/smart.txt" "$cli" "$corpus"
verdict "smart on 2 cores: ours / grep -c -P" "$(ratio "$MEDIAN_SECONDS" "$peer")" 1.0
rm -f "$work/grep.txt" "$work/smart.txt"

echo
echo "heading rules on generated novels (precision, recall, F1):"
"$build/bench/chapter-quality"
