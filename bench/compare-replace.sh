#!/usr/bin/env bash
# Replace and add text in place: txtsplitter-cli against sed -i (C locale) and perl -pi
# with the same texts, on one 128 MiB GBK novel and on 2,000 novels of 64 KiB; and adding
# a first and a last line against cat head file tail > tmp && mv (per file for the many,
# with a sync before the mv for the one). Every tool rewrites the files in place; each
# run starts from a fresh copy (untimed). Our rewrites flush every new content to the disk
# before the rename that puts it in place (so a crash never leaves a half-written file),
# in groups with one wait each; the peers do not flush at all.
#   bench/compare-replace.sh BUILD_DIR  (SIZE=128M FILES=2000 SMALL=64K RUNS=5 to change them)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/replace"
size="${SIZE:-128M}"
files="${FILES:-2000}"
small="${SMALL:-64K}"
mkdir -p "$work/many" "$work/many-pristine"

corpus="$work/novel-$size.txt"
[[ -f "$corpus" ]] || "$build/bench/make-corpus" --size "$size" --chapter-every 8K "$corpus"
if [[ ! -f "$work/many-pristine/$files.txt" || "$(cat "$work/many-pristine/size" 2>/dev/null)" != "$files x $small" ]]; then
    rm -f "$work"/many-pristine/*.txt
    for ((i = 1; i <= files; i++)); do
        "$build/bench/make-corpus" --size "$small" --chapter-every 8K --seed "$i" \
            "$work/many-pristine/$i.txt" >/dev/null
    done
    echo "$files x $small" >"$work/many-pristine/size"
fi
many=()
for ((i = 1; i <= files; i++)); do many+=("$work/many/$i.txt"); done

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
fresh_one() { cp "$corpus" "$work/file.txt" && cat "$work/file.txt" >/dev/null && sync; }
fresh_many() { rm -f "$work"/many/*.txt && cp "$work"/many-pristine/*.txt "$work/many/" && cat "$work"/many/*.txt >/dev/null && sync; }

echo "corpus: $size GBK novel and $files novels of $small, $RUNS runs each, warm page cache"

# find / with: an ideograph word (no case), and an ASCII word (case folded).
for pair in "天下:武林" "Chapter:CHAPTER"; do
    find="${pair%%:*}" with="${pair#*:}"
    gfind="$(gbk "$find")" gwith="$(gbk "$with")"
    echo " $find -> $with"
    for set in one many; do
        if [[ $set == one ]]; then
            targets=("$work/file.txt") prepare=fresh_one label="1 x $size"
        else
            targets=("${many[@]}") prepare=fresh_many label="$files x $small"
        fi
        measure "$label: sed -i s///gI (C locale)" "$prepare" \
            env LC_ALL=C sed -i "s/$gfind/$gwith/gI" "${targets[@]}"
        sed_seconds=$MEDIAN_SECONDS
        measure "$label: perl -pi -e s///gi" "$prepare" \
            env LC_ALL=C perl -pi -e "s/\\Q$gfind\\E/$gwith/gi" "${targets[@]}"
        perl_seconds=$MEDIAN_SECONDS
        measure "$label: txtsplitter-cli replace" "$prepare" \
            "$cli" replace --quiet --find "$find" --with "$with" "${targets[@]}"
        ours=$MEDIAN_SECONDS
        verdict "$label: ours / sed -i" "$(ratio "$ours" "$sed_seconds")" "$([[ $set == one ]] && echo 0.5 || echo 1.0)"
        verdict "$label: ours / perl -pi" "$(ratio "$ours" "$perl_seconds")" 1.0
    done
done

echo " a 40 KB search text in 1 MB of abab... (every other place starts and ends like it)"
long_source="$(printf 'ab%.0s' $(seq 10000))aa$(printf 'ab%.0s' $(seq 9999))"
fresh_abab() { printf 'ab%.0s' $(seq 500000) >"$work/abab.txt" && sync; }
measure "1 MB abab: sed -i s///gI (C locale)" fresh_abab \
    env LC_ALL=C sed -i "s/$long_source/x/gI" "$work/abab.txt"
sed_seconds=$MEDIAN_SECONDS
measure "1 MB abab: perl -pi -e s///gi" fresh_abab \
    env LC_ALL=C perl -pi -e "s/\\Q$long_source\\E/x/gi" "$work/abab.txt"
perl_seconds=$MEDIAN_SECONDS
measure "1 MB abab: txtsplitter-cli replace" fresh_abab \
    "$cli" replace --quiet --find "$long_source" --with x "$work/abab.txt"
verdict "1 MB abab: ours / sed -i" "$(ratio "$MEDIAN_SECONDS" "$sed_seconds")" 1.0
verdict "1 MB abab: ours / perl -pi" "$(ratio "$MEDIAN_SECONDS" "$perl_seconds")" 1.0
rm -f "$work/abab.txt"

echo " add a first and a last line"
printf 'head\r\n' >"$work/head"
printf 'tail' >"$work/tail"
measure "1 x $size: cat head file tail > tmp && mv" fresh_one \
    sh -c "cat '$work/head' '$work/file.txt' '$work/tail' > '$work/tmp' && mv '$work/tmp' '$work/file.txt'"
measure "1 x $size: cat … > tmp && sync && mv" fresh_one \
    sh -c "cat '$work/head' '$work/file.txt' '$work/tail' > '$work/tmp' && sync && mv '$work/tmp' '$work/file.txt'"
sync_seconds=$MEDIAN_SECONDS
measure "1 x $size: txtsplitter-cli add" fresh_one \
    "$cli" add --quiet --head head --tail tail "$work/file.txt"
verdict "1 x $size: ours / cat && sync && mv" "$(ratio "$MEDIAN_SECONDS" "$sync_seconds")" 1.0
measure "$files x $small: cat head f tail > tmp && mv, each" fresh_many \
    sh -c 'h="$1"; t="$2"; shift 2; for f; do cat "$h" "$f" "$t" > "$f.tmp" && mv "$f.tmp" "$f"; done' \
    sh "$work/head" "$work/tail" "${many[@]}"
cat_seconds=$MEDIAN_SECONDS
measure "$files x $small: txtsplitter-cli add" fresh_many \
    "$cli" add --quiet --head head --tail tail "${many[@]}"
verdict "$files x $small: ours / cat + mv each" "$(ratio "$MEDIAN_SECONDS" "$cat_seconds")" 1.0

# The rewrites are right: the add keeps the novel between its two new lines.
fresh_one
"$cli" add --quiet --head head --tail tail "$work/file.txt"
if { printf 'head\r\n'; cat "$corpus"; [[ "$(tail -c 2 "$corpus" | od -An -tx1 | tr -d ' ')" == 0d0a ]] || printf '\r\n'; printf 'tail'; } | cmp -s - "$work/file.txt"; then
    echo "  added lines around the whole novel: yes"
else
    echo "  added lines around the whole novel: NO" && exit 1
fi
rm -f "$work/file.txt" "$work/tmp" "$work"/many/*.txt
