#!/usr/bin/env bash
# Conversion of a UTF-8 novel with a mark: txtsplitter-cli convert against iconv of the same
# text without its mark (ours also rewrites the line ends and drops the mark); and the line
# list's load and save of a GBK novel against cp of it.
#   bench/compare-convert.sh BUILD_DIR   (SIZE=190M GBK_SIZE=128M RUNS=5 to change them)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
roundtrip="$build/bench/linelist-roundtrip"
work="${BENCH_OUT:-$here/out}/convert"
size="${SIZE:-190M}"
gbk_size="${GBK_SIZE:-128M}"
mkdir -p "$work"
marked="$work/novel-utf8-$size.txt"
unmarked="$work/novel-utf8-$size-nomark.txt"
gbk="$work/novel-gbk-$gbk_size.txt"
[[ -f "$marked" ]] || "$build/bench/make-corpus" --size "$size" --encoding utf8-bom "$marked"
[[ -f "$unmarked" ]] || tail -c +4 "$marked" >"$unmarked"
[[ -f "$gbk" ]] || "$build/bench/make-corpus" --size "$gbk_size" "$gbk"
cat "$marked" "$unmarked" "$gbk" >/dev/null  # warm the page cache
file_mib="$(echo "$(stat -c %s "$marked") / 1048576" | bc -l)"

fresh() { rm -f "$work/out.txt"; sync; }

echo "corpus: $size UTF-8 novel with a mark, $gbk_size GBK novel; $RUNS runs each, warm page cache"
measure "iconv -f UTF-8 -t CP936 (no mark)" fresh sh -c "iconv -f UTF-8 -t CP936 '$unmarked' >'$work/out.txt'"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli convert" fresh "$cli" convert --quiet "$marked" "$work/out.txt"
ours=$MEDIAN_SECONDS
verdict "convert: ours / iconv" "$(ratio "$ours" "$peer")" 0.5
verdict "convert: peak memory / file size" "$(echo "$PEAK_KIB / 1024 / $file_mib" | bc -l)" 3

# Same bytes as iconv's (the corpus has CR LF line ends already).
fresh
"$cli" convert --quiet "$marked" "$work/out.txt"
if iconv -f UTF-8 -t CP936 "$unmarked" | cmp -s - "$work/out.txt"; then
    echo "  same bytes as iconv: yes"
else
    echo "  same bytes as iconv: NO" && exit 1
fi

measure "cp (GBK)" fresh cp "$gbk" "$work/out.txt"
cp_seconds=$MEDIAN_SECONDS
measure "LineList load + save (GBK)" fresh "$roundtrip" "$gbk" "$work/out.txt"
verdict "line list: load + save / cp" "$(ratio "$MEDIAN_SECONDS" "$cp_seconds")" 2
# The corpus is all CR LF but for its last line, which gets its break.
if { cat "$gbk"; [[ "$(tail -c 2 "$gbk" | od -An -tx1 | tr -d ' \n')" == 0d0a ]] || printf '\r\n'; } |
    cmp -s - "$work/out.txt"; then
    echo "  saved file is the source with CR LF line ends: yes"
else
    echo "  saved file is the source with CR LF line ends: NO" && exit 1
fi
rm -f "$work/out.txt"
