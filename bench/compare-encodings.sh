#!/usr/bin/env bash
# The tools on UTF-8 copies of the benchmark novels (no mark: detection names them), side
# by side with the tools a user would pick instead, in one run:
#   split --size 10000 (UTF-8)      vs  GNU split -b 10000k (which cuts characters)
#   chapter-split (UTF-8)           vs  csplit -z with the pattern's UTF-8 bytes (C locale)
#   replace (UTF-8)                 vs  sed -i s///gI followed by sync of the file
#   convert --to gb18030 (UTF-8)    vs  iconv -f UTF-8 -t GB18030
#   convert --to utf-8 (GBK)        vs  iconv -f GBK -t UTF-8
#   bench/compare-encodings.sh BUILD_DIR   (SIZE=128M CHAPTER_SIZE=128M RUNS=5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/encodings"
size="${SIZE:-128M}"
chapter_size="${CHAPTER_SIZE:-128M}"
mkdir -p "$work"
gbk="$work/novel-gbk-$size.txt"
utf8="$work/novel-utf8-$size.txt"
chapters="$work/chapters-utf8-$chapter_size.txt"
[[ -f "$gbk" ]] || "$build/bench/make-corpus" --size "$size" --chapter-every 8K "$gbk"
[[ -f "$utf8" ]] || iconv -f GBK -t UTF-8 "$gbk" >"$utf8"
if [[ ! -f "$chapters" ]]; then
    "$build/bench/make-corpus" --size "$chapter_size" --chapter-every 6700 "$work/chapters-gbk.txt"
    iconv -f GBK -t UTF-8 "$work/chapters-gbk.txt" >"$chapters"
    rm -f "$work/chapters-gbk.txt"
fi
cat "$gbk" "$utf8" "$chapters" >/dev/null  # warm the page cache
[[ "$("$cli" detect "$utf8" "$chapters")" == "utf-8"$'\n'"utf-8" ]] || { echo "not detected as UTF-8" && exit 1; }

# The file with CR LF after its last line, as the line rules give it.
with_break() { cat "$1"; [[ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" == 0d0a ]] || printf '\r\n'; }
fresh() { rm -rf "$work/parts" "$work/ours" "$work/csplit" "$work/out.txt" &&
    mkdir -p "$work/parts" "$work/ours" "$work/csplit"; sync; }
fresh_file() { fresh && cp "$utf8" "$work/file.txt" && cat "$work/file.txt" >/dev/null && sync; }

echo "corpus: $size UTF-8 and GBK novels, a $chapter_size UTF-8 novel of about $(( $(stat -c %s "$chapters") / 6700 )) chapters; $RUNS runs each, warm page cache"

measure "GNU split -b 10000k (UTF-8)" fresh split -b 10000k "$utf8" "$work/parts/novel"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli split --size 10000 (UTF-8)" fresh "$cli" split --quiet --size 10000 "$utf8" "$work/parts"
verdict "split: ours / GNU split" "$(ratio "$MEDIAN_SECONDS" "$peer")" 1.0
fresh
"$cli" split --quiet --size 10000 "$utf8" "$work/parts"
(cd "$work/parts" && ls | sort -V | xargs cat) | cmp -s - "$utf8" || { echo "  parts do not join" && exit 1; }
for part in "$work"/parts/*; do
    iconv -f UTF-8 -t UTF-8 "$part" >/dev/null 2>&1 || { echo "  $part cuts a character" && exit 1; }
done
echo "  parts join to the source, and none cuts a character: yes"

# "第(.){1,50}章( )+(.)*" with the UTF-8 bytes of 第 and 章, in basic syntax.
basic_pattern="$(printf '\xe7\xac\xac\\(.\\)\\{1,50\\}\xe7\xab\xa0\\( \\)\\+\\(.\\)*')"
measure "csplit -z (UTF-8, C locale)" fresh env LC_ALL=C csplit -z -s -n 5 -f "$work/csplit/xx" "$chapters" "/$basic_pattern/" '{*}'
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli chapter-split (UTF-8)" fresh "$cli" chapter-split --quiet "$chapters" "$work/ours"
verdict "chapter-split: ours / csplit -z" "$(ratio "$MEDIAN_SECONDS" "$peer")" 1.0
fresh
"$cli" chapter-split --quiet "$chapters" "$work/ours"
env LC_ALL=C csplit -z -s -n 5 -f "$work/csplit/xx" "$chapters" "/$basic_pattern/" '{*}'
echo "  files: $(ls "$work/ours" | wc -l) written, csplit wrote $(ls "$work/csplit" | wc -l)"
(cd "$work/ours" && ls | sort -n | tr '\n' '\0' | xargs -0 cat) | cmp -s - "$chapters" ||
    { echo "  chapter files do not join" && exit 1; }
echo "  chapter files join to the novel: yes"

for pair in "天下:武林" "Chapter:CHAPTER"; do
    find="${pair%%:*}" with="${pair#*:}"
    measure "sed -i s/$find/$with/gI + sync (UTF-8)" fresh_file \
        sh -c "LC_ALL=C sed -i 's/$find/$with/gI' '$work/file.txt' && sync '$work/file.txt'"
    peer=$MEDIAN_SECONDS
    measure "txtsplitter-cli replace $find (UTF-8)" fresh_file \
        "$cli" replace --quiet --find "$find" --with "$with" "$work/file.txt"
    verdict "replace $find: ours / sed -i + sync" "$(ratio "$MEDIAN_SECONDS" "$peer")" 0.5
done
fresh_file
"$cli" replace --quiet --find "天下" --with "武林" "$work/file.txt"
# The corpus is all CR LF but for its last line, which gets its break.
with_break "$utf8" | LC_ALL=C sed 's/天下/武林/g' |
    cmp -s - "$work/file.txt" || { echo "  replace differs from sed" && exit 1; }
echo "  replace gives sed's bytes: yes"

measure "iconv -f UTF-8 -t GB18030" fresh sh -c "iconv -f UTF-8 -t GB18030 '$utf8' >'$work/out.txt'"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli convert --to gb18030" fresh "$cli" convert --quiet --to gb18030 "$utf8" "$work/out.txt"
verdict "convert UTF-8 -> GB18030: ours / iconv" "$(ratio "$MEDIAN_SECONDS" "$peer")" 0.5
with_break "$utf8" | iconv -f UTF-8 -t GB18030 | cmp -s - "$work/out.txt" || { echo "  differs from iconv" && exit 1; }

measure "iconv -f GBK -t UTF-8" fresh sh -c "iconv -f GBK -t UTF-8 '$gbk' >'$work/out.txt'"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli convert --to utf-8 (GBK)" fresh "$cli" convert --quiet --to utf-8 "$gbk" "$work/out.txt"
verdict "convert GBK -> UTF-8: ours / iconv" "$(ratio "$MEDIAN_SECONDS" "$peer")" 0.5
with_break "$gbk" | iconv -f GBK -t UTF-8 | cmp -s - "$work/out.txt" || { echo "  differs from iconv" && exit 1; }
echo "  conversions give iconv's bytes: yes"
rm -rf "$work/parts" "$work/ours" "$work/csplit" "$work/out.txt" "$work/file.txt"
