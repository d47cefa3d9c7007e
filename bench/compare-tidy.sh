#!/usr/bin/env bash
# Deleting advertising lines from many novels: txtsplitter-cli tidy --default-rules (each file
# decoded in its detected encoding, six PCRE2 line rules, every rewrite durable) against the
# literal replace of the same tool (txtsplitter-cli replace) and sed -i '/…/d' (C locale, one
# literal), on FILES (2,000) GBK novels of SMALL (64 KiB) with 5 planted lines each
# (bench/plant-ads.py). First the check: after tidy every file is its pristine novel again,
# byte for byte (the planted lines gone, nothing else touched). Then the times, each run on
# fresh copies (untimed).
#   bench/compare-tidy.sh BUILD_DIR  (FILES=2000 SMALL=64K RUNS=5 to change them)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/tidy"
files="${FILES:-2000}"
small="${SMALL:-64K}"
mkdir -p "$work/pristine" "$work/many"

if [[ "$(cat "$work/pristine/size" 2>/dev/null)" != "$files x $small" ]]; then
    rm -rf "$work/pristine" "$work/planted"
    mkdir -p "$work/pristine"
    for ((i = 1; i <= files; i++)); do
        "$build/bench/make-corpus" --size "$small" --chapter-every 8K --seed "$i" \
            "$work/pristine/$i.txt" >/dev/null
    done
    echo "$files x $small" >"$work/pristine/size"
fi
if [[ ! -d "$work/planted" ]]; then
    /usr/bin/python3 "$here/plant-ads.py" "$work/pristine" "$work/planted" >/dev/null
fi
many=()
for ((i = 1; i <= files; i++)); do many+=("$work/many/$i.txt"); done
fresh_many() { rm -f "$work"/many/*.txt && cp "$work"/planted/*.txt "$work/many/" && cat "$work"/many/*.txt >/dev/null && sync; }

echo "corpus: $files GBK novels of $small with 5 planted advertising lines each, $RUNS runs each"
fresh_many
"$cli" tidy --quiet --default-rules "${many[@]}"
same=0
for ((i = 1; i <= files; i++)); do
    cmp -s "$work/many/$i.txt" "$work/pristine/$i.txt" && same=$((same + 1))
done
echo "  files equal to their pristine novel after tidy: $same of $files"

measure "tidy --default-rules" fresh_many "$cli" tidy --quiet --default-rules "${many[@]}"
ours=$MEDIAN_SECONDS
measure "replace --find 本书首发 (literal)" fresh_many \
    "$cli" replace --quiet --find 本书首发 --with "" "${many[@]}"
literal=$MEDIAN_SECONDS
ad="$(printf '%s' 本书首发 | iconv -f UTF-8 -t GBK)"
measure "sed -i '/本书首发/d' (C locale)" fresh_many env LC_ALL=C sed -i "/$ad/d" "${many[@]}"
sed_seconds=$MEDIAN_SECONDS
verdict "tidy / literal replace" "$(ratio "$ours" "$literal")" 1.5
echo "  tidy / sed -i (which flushes nothing): $(ratio "$ours" "$sed_seconds")"

# Joining hard-wrapped lines on real paragraphs, held out from the tuning (with calibre beside
# it when CALIBRE=1: about 40 s a book).
echo " joining hard-wrapped lines (bench/tidy-join-quality.py)"
join_args=(--widths 20,30,40,60)
[[ "${CALIBRE:-0}" == 1 ]] || join_args+=(--no-calibre)
/usr/bin/python3 "$here/tidy-join-quality.py" "$build" "${join_args[@]}" | tail -4
