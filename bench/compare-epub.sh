#!/usr/bin/env bash
# The EPUB book of a generated 128 MiB GBK novel with volumes (a volume every 40 chapters,
# a chapter every 8 KiB): txtsplitter-cli epub against `zip -X -r -6` of the same member
# tree (our book unzipped), in the same run, both writing beside the novel; then on a
# 20 MiB cut of it against pandoc (Markdown -> EPUB 3, the cut written as Markdown with
# # volumes, ## chapters and a blank line between paragraphs); then epubcheck on our book.
#   bench/compare-epub.sh BUILD_DIR      (SIZE=134217728 CUT=20971520 RUNS=5 PANDOC_RUNS=1)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
source "$here/lib.sh"
cli="$build/cli/txtsplitter-cli"
work="${BENCH_OUT:-$here/out}/epub"
size="${SIZE:-134217728}"
cut="${CUT:-20971520}"
mkdir -p "$work"
novel="$work/novel-$size.txt"
[[ -f "$novel" ]] || /usr/bin/python3 "$here/make-volume-novel.py" "$size" "$novel"
cat "$novel" >/dev/null  # warm the page cache

echo "corpus: $(($(stat -c %s "$novel") / 1048576)) MiB GBK novel with volumes, $RUNS runs each, warm page cache"
book="$work/ours.epub"
measure "txtsplitter-cli epub" "rm -f '$book'; sync" "$cli" epub --quiet --output "$book" "$novel"
ours=$MEDIAN_SECONDS
ours_peak=$PEAK_KIB
rm -rf "$work/tree" && mkdir "$work/tree" && (cd "$work/tree" && unzip -q "$book")
measure "zip -X -r -6 of the same members" "rm -f '$work/byzip.zip'; sync" \
    sh -c 'cd "$0" && zip -X -r -6 -q "$1" mimetype META-INF OEBPS' "$work/tree" "$work/byzip.zip"
peer=$MEDIAN_SECONDS
echo "  book: $(stat -c %s "$book") bytes, zip's: $(stat -c %s "$work/byzip.zip") bytes, members: $(find "$work/tree" -type f | wc -l)"
verdict "ours / zip -6" "$(ratio "$ours" "$peer")" 2
verdict "our peak memory / novel" "$(echo "$ours_peak * 1024 / $(stat -c %s "$novel")" | bc -l)" 1.5

# The 20 MiB cut, as a text and as Markdown for pandoc.
small="$work/cut-$cut.txt"
head -c "$cut" "$novel" | iconv -f GBK -t UTF-8 -c | /usr/bin/python3 -c '
import sys
data = sys.stdin.buffer.read().decode("utf-8", "ignore")
lines = data.splitlines()[:-1]  # the last line may be cut
sys.stdout.write("\r\n".join(lines) + "\r\n")' > "$small"
/usr/bin/python3 - "$small" "$work/cut.md" <<'PY'
import re, sys
out = []
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.strip().lstrip("\u3000")
    if not line:
        continue
    if re.match(r"^第\d+卷 ", line):
        out.append("# " + line)
    elif re.match(r"^第\d+章 ", line):
        out.append("## " + line)
    else:
        out.append(line.replace("\\", "\\\\").replace("*", "\\*"))
open(sys.argv[2], "w", encoding="utf-8").write("\n\n".join(out) + "\n")
PY
echo "cut: $(($(stat -c %s "$small") / 1048576)) MiB (UTF-8)"
measure "txtsplitter-cli epub (cut)" "rm -f '$work/cut.epub'" "$cli" epub --quiet --output "$work/cut.epub" "$small"
ours=$MEDIAN_SECONDS
RUNS="${PANDOC_RUNS:-1}" measure "pandoc -f markdown -t epub3 (cut)" "rm -f '$work/pandoc.epub'" \
    pandoc -f markdown -t epub3 --metadata title=cut -o "$work/pandoc.epub" "$work/cut.md"
verdict "ours / pandoc" "$(ratio "$ours" "$MEDIAN_SECONDS")" 0.02
echo "  pandoc's peak memory: $(echo "$PEAK_KIB / 1024" | bc) MiB"

if [[ -f /usr/share/java/epubcheck.jar ]]; then
    report="$(java -Xss16m -jar /usr/share/java/epubcheck.jar "$book" 2>&1 | tail -3 | head -1)"
    echo "  epubcheck on our book: $report"
fi
rm -rf "$work/tree"
