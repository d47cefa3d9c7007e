#!/usr/bin/env bash
# Runs every benchmark (bench/compare.sh: each job side by side with the tool a user would
# pick instead, in one run) against BUILD_DIR and writes the table of ratios into the
# README between the markers "<!-- bench:all:begin -->" and "<!-- bench:all:end -->", with
# the commit and the machine it was measured on, so that the README's figures are those of
# the tree they describe. The full log goes to bench/out/all.log.
#   bench/all.sh BUILD_DIR [README]   (RUNS=N and the scripts' other variables apply)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
readme="${2:-$here/../README.md}"
out="${BENCH_OUT:-$here/out}"
mkdir -p "$out"
verdicts="$(mktemp)"
trap 'rm -f "$verdicts" "$verdicts.table"' EXIT

status=0
BENCH_VERDICTS="$verdicts" "$here/compare.sh" "$build" 2>&1 | tee "$out/all.log" || status=1

commit="$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
dirty="$(git -C "$here" status --porcelain --untracked-files=no 2>/dev/null | head -1)"
{
    echo "<!-- bench:all:begin -->"
    echo "Measured by \`bench/all.sh\` on commit $commit${dirty:+ (with local changes)}, $(date -u +%Y-%m-%d),"
    echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; ratios of"
    echo "median times side by side with the peer in the same run (below 1 is faster)."
    echo
    echo "| job | measure | ratio | target | |"
    echo "|---|---|---|---|---|"
    awk -F'\t' '{ printf "| %s | %s | %.3f | ≤ %s | %s |\n", $1, $2, $3, $4, ($3 <= $4 ? "ok" : "over") }' "$verdicts"
    echo "<!-- bench:all:end -->"
} >"$verdicts.table"

if grep -q '<!-- bench:all:begin -->' "$readme"; then
    awk -v table="$verdicts.table" '
        /<!-- bench:all:begin -->/ { while ((getline line < table) > 0) print line; skip = 1; next }
        /<!-- bench:all:end -->/ { skip = 0; next }
        !skip { print }' "$readme" >"$readme.new" && mv "$readme.new" "$readme"
    echo "all: the table in $readme is rewritten"
else
    cat "$verdicts.table"
    echo "all: $readme has no bench:all markers; the table is above"
fi
exit $status
