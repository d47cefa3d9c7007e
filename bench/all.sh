#!/usr/bin/env bash
# Runs every benchmark (each bench/compare-<job>.sh: the job side by side with the tool a
# user would pick instead, in one run) against BUILD_DIR and writes the table of ratios
# into the README between the markers "<!-- bench:all:begin -->" and
# "<!-- bench:all:end -->", each row with the commit it was measured on, so that the
# README's figures are those of the tree they describe. The rows are kept in
# bench/out/all-verdicts.tsv; naming JOBs reruns only those scripts and replaces only
# their rows (after a change that touches one measured path). The log goes to
# bench/out/all.log.
#   bench/all.sh BUILD_DIR [README] [JOB...]   (RUNS=N and the scripts' other variables apply)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
readme="${2:-$here/../README.md}"
shift $(($# > 2 ? 2 : $#))
out="${BENCH_OUT:-$here/out}"
mkdir -p "$out"
rows="$out/all-verdicts.tsv"
fresh="$(mktemp)"
table="$(mktemp)"
trap 'rm -f "$fresh" "$table"' EXIT

commit="$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
[[ -z "$(git -C "$here" status --porcelain --untracked-files=no 2>/dev/null | head -1)" ]] ||
    commit="$commit+"
jobs=("$@")
if [[ ${#jobs[@]} -eq 0 ]]; then
    for script in "$here"/compare-*.sh; do
        jobs+=("$(basename "$script" .sh | sed 's/^compare-//')")
    done
    : >"$rows"
fi

status=0
: >"$out/all.log"
for job in "${jobs[@]}"; do
    echo "== $job" | tee -a "$out/all.log"
    started=$SECONDS
    BENCH_VERDICTS="$fresh" "$here/compare-$job.sh" "$build" 2>&1 | tee -a "$out/all.log" || status=1
    echo "== $job took $((SECONDS - started)) s" | tee -a "$out/all.log"
    echo | tee -a "$out/all.log"
done

# The rows of the jobs run now replace their earlier ones; each row: job, measure, ratio,
# target, commit.
touch "$rows"
awk -F'\t' -v OFS='\t' -v commit="$commit" 'NR == FNR { ran[$1] = 1; print $1, $2, $3, $4, commit; next }
    !($1 in ran) { print }' "$fresh" "$rows" | sort -s -t$'\t' -k1,1 >"$rows.new"
mv "$rows.new" "$rows"

{
    echo "<!-- bench:all:begin -->"
    echo "Measured by \`bench/all.sh\` ($(date -u +%Y-%m-%d), $(nproc) cores, load average"
    echo "$(cut -d' ' -f1-3 /proc/loadavg) at the end); ratios of median times side by side with the"
    echo "peer in the same run (below 1 is faster), or of peak memory where the measure says so."
    echo
    echo "| job | measure | ratio | target | | commit |"
    echo "|---|---|---|---|---|---|"
    awk -F'\t' '{ printf "| %s | %s | %.3f | ≤ %s | %s | %s |\n", $1, $2, $3, $4, ($3 <= $4 ? "ok" : "over"), $5 }' "$rows"
    echo "<!-- bench:all:end -->"
} >"$table"

if grep -q '<!-- bench:all:begin -->' "$readme"; then
    awk -v table="$table" '
        /<!-- bench:all:begin -->/ { while ((getline line < table) > 0) print line; skip = 1; next }
        /<!-- bench:all:end -->/ { skip = 0; next }
        !skip { print }' "$readme" >"$readme.new" && mv "$readme.new" "$readme"
    echo "all: the table in $readme is rewritten"
else
    cat "$table"
    echo "all: $readme has no bench:all markers; the table is above"
fi
exit $status
