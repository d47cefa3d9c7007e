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
verdict "convert: peak memory / file size" "$(echo "$PEAK_KIB / 1024 / $file_mib" | bc -l)" 1.1

# The same novel with a UTF-8 surrogate at its end: the marked file's lenient reading,
# refused with the count (status 1) unless --lossy.
lenient="$work/novel-utf8-$size-surrogate.txt"
[[ -f "$lenient" ]] || { cat "$marked"; printf '\xed\xa0\x80\r\n'; } >"$lenient"
measure "txtsplitter-cli convert --lossy (surrogate)" fresh "$cli" convert --quiet --lossy "$lenient" "$work/out.txt"
verdict "lenient: ours / iconv" "$(ratio "$MEDIAN_SECONDS" "$peer")" 0.5
# The other routes are held to every tool's bound: 1.1 x the file plus 64 MiB.
bound() { printf '%.3f' "$(echo "1.1 + 64 / $1" | bc -l)"; }
verdict "lenient: peak memory / file size" "$(echo "$PEAK_KIB / 1024 / $file_mib" | bc -l)" "$(bound "$file_mib")"

# GBK to GBK (the line rules only) and a marked UTF-16LE novel to GBK: memory bounded.
gbk_mib="$(echo "$(stat -c %s "$gbk") / 1048576" | bc -l)"
measure "iconv -f CP936 -t CP936" fresh sh -c "iconv -f CP936 -t CP936 '$gbk' >'$work/out.txt'"
peer_gbk=$MEDIAN_SECONDS
measure "txtsplitter-cli convert (GBK to GBK)" fresh "$cli" convert --quiet "$gbk" "$work/out.txt"
verdict "gbk to gbk: ours / iconv" "$(ratio "$MEDIAN_SECONDS" "$peer_gbk")" 1
verdict "gbk to gbk: peak memory / file size" "$(echo "$PEAK_KIB / 1024 / $gbk_mib" | bc -l)" "$(bound "$gbk_mib")"
utf16="$work/novel-utf16le-$gbk_size.txt"
[[ -f "$utf16" ]] || { printf '\xff\xfe'; iconv -f CP936 -t UTF-16LE "$gbk"; } >"$utf16"
utf16_mib="$(echo "$(stat -c %s "$utf16") / 1048576" | bc -l)"
measure "iconv -f UTF-16 -t CP936" fresh sh -c "iconv -f UTF-16 -t CP936 '$utf16' >'$work/out.txt'"
peer_utf16=$MEDIAN_SECONDS
measure "txtsplitter-cli convert (UTF-16LE to GBK)" fresh "$cli" convert --quiet "$utf16" "$work/out.txt"
verdict "utf-16le to gbk: ours / iconv" "$(ratio "$MEDIAN_SECONDS" "$peer_utf16")" 1.5
verdict "utf-16le to gbk: peak memory / file size" "$(echo "$PEAK_KIB / 1024 / $utf16_mib" | bc -l)" "$(bound "$utf16_mib")"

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
