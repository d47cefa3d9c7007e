#!/usr/bin/env bash
# Peak memory of every tool on a large novel in GBK, UTF-8 and UTF-16LE (with its mark), and of
# the chapter tools under a custom pattern at millions of headings. Each peak (the resident set,
# the mapped source counted) is set against the file's size: the target is 1.1 x the file plus
# 64 MiB, printed as a ratio to the file (1.1 + 64 MiB / size). The peers' peaks on the same
# files (sed -i, iconv, csplit, split, cat) are printed beside ours.
# chapter-split under the pattern writes a file per heading: it runs on the first
# SPLIT_HEADINGS lines of the headings file.
#   bench/compare-memory.sh BUILD_DIR   (SIZE=256M, HEADINGS=10000000, SPLIT_HEADINGS=1000000,
#                                        RUNS=1 to change them)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
RUNS="${RUNS:-1}"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/memory"
size="${SIZE:-256M}"
headings="${HEADINGS:-10000000}"
split_headings="${SPLIT_HEADINGS:-1000000}"
mkdir -p "$work"

gbk="$work/novel-gbk-$size.txt"
utf8="$work/novel-utf8-$size.txt"
utf16="$work/novel-utf16le-$size.txt"
[[ -f "$gbk" ]] || "$build/bench/make-corpus" --size "$size" --chapter-every 6700 "$gbk"
[[ -f "$utf8" ]] || iconv -f GBK -t UTF-8 "$gbk" >"$utf8"
[[ -f "$utf16" ]] || { printf '\xff\xfe'; iconv -f GBK -t UTF-16LE "$gbk"; } >"$utf16"
many="$work/headings-$headings.txt"
if [[ ! -f "$many" ]]; then
    # Short heading lines only, in GBK: "第N章 题" (N in digits).
    awk -v n="$headings" 'BEGIN { for (i = 1; i <= n; i++) printf "\xb5\xda%d\xd5\xc2 \xcc\xe2\r\n", i }' >"$many"
fi
fewer="$work/headings-$split_headings.txt"
[[ -f "$fewer" ]] || head -n "$split_headings" "$many" >"$fewer"
small="$work/small.txt"
[[ -f "$small" ]] || printf '\xd5\xfd\xce\xc4\r\n' >"$small"

edit="$work/edit.txt"
out="$work/out"
copy_of() { cp "$1" "$edit"; }
clean_out() { rm -rf "$out" "$work/merged.txt" "$work/converted.txt"; mkdir -p "$out"; }
mib() { echo "$1 / 1048576" | bc -l; }

# judge LABEL FILE: the verdict of the last measure against FILE's size.
judge() {
    local bytes
    bytes="$(stat -c %s "$2")"
    verdict "$1" "$(awk -v p="$PEAK_KIB" -v b="$bytes" 'BEGIN { printf "%.3f", p * 1024 / b }')" \
        "$(awk -v b="$bytes" 'BEGIN { printf "%.3f", 1.1 + 64 * 1048576 / b }')"
}

# The standard pattern typed as a custom one (typed text is UTF-8, put into each novel's encoding).
pattern='第(.){1,50}章( )+(.)*'

printf 'peak resident set / file size (target 1.1 + 64 MiB / size); %s run(s), warm cache, %s cores\n' "$RUNS" "$(nproc)"
for name in gbk utf8 utf16; do
    file="${!name}"
    cat "$file" >/dev/null
    printf '%s: %.0f MiB\n' "$name" "$(mib "$(stat -c %s "$file")")"
    measure "$name replace" "copy_of $file" "$cli" replace --quiet --find 天下 --with 武林 "$edit"
    judge "$name replace: peak / file" "$file"
    measure "$name add" "copy_of $file" "$cli" add --quiet --head 开头 --tail 结尾 "$edit"
    judge "$name add: peak / file" "$file"
    measure "$name chinese s2t" "copy_of $file" "$cli" chinese --quiet --config s2t "$edit"
    judge "$name chinese: peak / file" "$file"
    measure "$name chapters standard" : "$cli" chapters "$file"
    judge "$name chapters standard: peak / file" "$file"
    measure "$name chapters smart" : "$cli" chapters --rule smart "$file"
    judge "$name chapters smart: peak / file" "$file"
    measure "$name chapters --pattern" : "$cli" chapters --pattern "$pattern" "$file"
    judge "$name chapters pattern: peak / file" "$file"
    for rule in standard smart; do
        measure "$name chapter-split $rule" clean_out "$cli" chapter-split --quiet --rule "$rule" "$file" "$out"
        judge "$name chapter-split $rule: peak / file" "$file"
    done
    measure "$name chapter-split --pattern" clean_out "$cli" chapter-split --quiet --pattern "$pattern" "$file" "$out"
    judge "$name chapter-split pattern: peak / file" "$file"
    measure "$name split --size 10000" clean_out "$cli" split --quiet --size 10000 "$file" "$out"
    judge "$name split: peak / file" "$file"
    measure "$name merge" clean_out "$cli" merge --quiet --output "$work/merged.txt" "$file" "$small"
    judge "$name merge: peak / file" "$file"
    measure "$name convert to GBK" clean_out "$cli" convert --quiet --lossy "$file" "$work/converted.txt"
    judge "$name convert: peak / file" "$file"
    measure "$name tidy" "copy_of $file" "$cli" tidy --quiet --join --indent 2 --blank-lines one \
        --dedupe-headings "$edit"
    judge "$name tidy: peak / file" "$file"
    measure "$name detect" : "$cli" detect "$file"
    judge "$name detect: peak / file" "$file"
done

printf 'custom pattern at %s headings: %.0f MiB\n' "$headings" "$(mib "$(stat -c %s "$many")")"
cat "$many" >/dev/null
measure "chapters --pattern" : "$cli" chapters --pattern "$pattern" "$many"
judge "headings chapters pattern: peak / file" "$many"
measure "chapters standard" : "$cli" chapters "$many"
judge "headings chapters standard: peak / file" "$many"
measure "chapters smart" : "$cli" chapters --rule smart "$many"
judge "headings chapters smart: peak / file" "$many"
measure "chapters smart --details" : "$cli" chapters --rule smart --details "$many"
judge "headings chapters smart --details: peak / file" "$many"
printf 'chapter-split at %s headings: %.0f MiB\n' "$split_headings" "$(mib "$(stat -c %s "$fewer")")"
measure "chapter-split --pattern" clean_out "$cli" chapter-split --quiet --pattern "$pattern" "$fewer" "$out"
judge "headings chapter-split pattern: peak / file" "$fewer"
measure "chapter-split smart" clean_out "$cli" chapter-split --quiet --rule smart "$fewer" "$out"
judge "headings chapter-split smart: peak / file" "$fewer"

echo "peers, for scale (peak memory only):"
measure "sed -i s/x/y/g on the UTF-16LE novel" "copy_of $utf16" sed -i s/x/y/g "$edit"
measure "iconv -f UTF-16 -t GBK of the UTF-16LE novel" : iconv -f UTF-16 -t GBK "$utf16"
measure "LC_ALL=C csplit -z on the GBK novel" clean_out \
    bash -c "cd '$out' && LC_ALL=C csplit -s -z '$gbk' '/$standard_pattern/' '{*}'"
rm -rf "$out" "$edit" "$work/merged.txt" "$work/converted.txt"
