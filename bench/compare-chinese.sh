#!/usr/bin/env bash
# Simplified/Traditional conversion: txtsplitter-cli convert --chinese against OpenCC's own
# program on the same text (Debian's Chinese documentation repeated to SIZE, LF line ends):
#   - UTF-8 to UTF-8 with s2t against `opencc -c s2t.json`, the bytes compared;
#   - GBK to Big5 with s2tw against iconv -f GBK -t UTF-8 | opencc -c s2tw.json | iconv -c -t BIG5
#     (iconv -c drops what Big5 lacks where ours writes "?": the bytes are compared with
#     every "?" left out of both);
#   - ours' peak memory beyond the source, which it maps whole.
#   bench/compare-chinese.sh BUILD_DIR   (SIZE=128 in MiB, RUNS=1 to change them)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
RUNS="${RUNS:-1}"  # OpenCC's program takes most of a minute on 128 MiB
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/chinese"
size_mib="${SIZE:-128}"
mkdir -p "$work"
command -v opencc >/dev/null || { echo "opencc is not installed (bench/install-bench-deps.sh)"; exit 1; }

utf8="$work/docs-utf8-${size_mib}M.txt"
gbk="$work/docs-gbk-${size_mib}M.txt"
if [[ ! -f "$utf8" ]]; then
    seed="$work/seed.txt"
    : >"$seed"
    for doc in /usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz \
        /usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz; do
        [[ -f "$doc" ]] && zcat "$doc" >>"$seed"
    done
    [[ -s "$seed" ]] || { echo "Debian's Chinese documentation is not installed (bench/install-bench-deps.sh)"; exit 1; }
    # Valid UTF-8 only, every line ended by LF.
    iconv -c -f UTF-8 -t UTF-8 "$seed" | tr -d '\r' >"$seed.clean"
    bytes=$((size_mib * 1048576))
    while (($(stat -c %s "$utf8.part" 2>/dev/null || echo 0) < bytes)); do
        cat "$seed.clean" >>"$utf8.part"
    done
    # Cut after the last whole line.
    head -c "$bytes" "$utf8.part" | sed '$d' >"$utf8"
    rm -f "$utf8.part" "$seed" "$seed.clean"
fi
[[ -f "$gbk" ]] || iconv -c -f UTF-8 -t GBK "$utf8" >"$gbk"
cat "$utf8" "$gbk" >/dev/null  # warm the page cache
utf8_mib="$(echo "$(stat -c %s "$utf8") / 1048576" | bc -l)"
gbk_mib="$(echo "$(stat -c %s "$gbk") / 1048576" | bc -l)"
fresh() { rm -f "$work/out.txt" "$work/peer.txt"; sync; }

printf 'corpus: Debian Chinese docs, %.0f MiB UTF-8 and %.0f MiB GBK; %s run(s) each, warm page cache, %s cores\n' \
    "$utf8_mib" "$gbk_mib" "$RUNS" "$(nproc)"

measure "opencc -c s2t.json (UTF-8)" fresh opencc -c s2t.json -i "$utf8" -o "$work/peer.txt"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli convert --chinese s2t" fresh \
    "$cli" convert --quiet --encoding utf-8 --to utf-8 --eol lf --chinese s2t "$utf8" "$work/out.txt"
ours=$MEDIAN_SECONDS
verdict "s2t: ours / opencc" "$(ratio "$ours" "$peer")" 0.5
verdict "s2t: peak memory beyond the source (MiB)" "$(echo "$PEAK_KIB / 1024 - $utf8_mib" | bc -l)" 64
"$cli" convert --quiet --encoding utf-8 --to utf-8 --eol lf --chinese s2t "$utf8" "$work/out.txt"
opencc -c s2t.json -i "$utf8" -o "$work/peer.txt"
if cmp -s "$work/out.txt" "$work/peer.txt"; then
    echo "  same bytes as opencc: yes"
else
    echo "  same bytes as opencc: NO" && exit 1
fi

pipeline="iconv -f GBK -t UTF-8 '$gbk' | opencc -c s2tw.json | iconv -c -t BIG5 >'$work/peer.txt'"
measure "iconv | opencc -c s2tw.json | iconv -c" fresh sh -c "$pipeline"
peer=$MEDIAN_SECONDS
measure "txtsplitter-cli convert --chinese s2tw" fresh \
    "$cli" convert --quiet --encoding gbk --to big5 --eol lf --chinese s2tw "$gbk" "$work/out.txt"
ours=$MEDIAN_SECONDS
verdict "GBK to Big5, s2tw: ours / pipeline" "$(ratio "$ours" "$peer")" 0.5
verdict "GBK to Big5: peak memory beyond the source (MiB)" "$(echo "$PEAK_KIB / 1024 - $gbk_mib" | bc -l)" 64
message="$("$cli" convert --encoding gbk --to big5 --eol lf --chinese s2tw "$gbk" "$work/out.txt")"
sh -c "$pipeline"
echo "  ours: $message"
# Where ours wrote "?" the pipeline wrote nothing; 0x3F is no byte of a Big5 pair, so the two
# are compared with every "?" left out.
if cmp -s <(tr -d '?' <"$work/out.txt") <(tr -d '?' <"$work/peer.txt"); then
    echo "  same bytes as the pipeline (the \"?\" of ours left out): yes"
else
    echo "  same bytes as the pipeline (the \"?\" of ours left out): NO" && exit 1
fi
rm -f "$work/out.txt" "$work/peer.txt"
