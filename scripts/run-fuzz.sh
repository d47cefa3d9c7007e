#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a while, each on a copy of its seed corpus
# (fuzz/corpus/<name>), and prints how many inputs each ran. A finding is kept under
# <build>/fuzz-findings/ and makes the script fail.
# Usage: scripts/run-fuzz.sh BUILD_DIR SECONDS_PER_TARGET
# FUZZ_SEED fixes libFuzzer's random seed (0, the default, picks one), so that a brief run
# in CI tries the same inputs on the same code.
set -euo pipefail
# The build folder is taken as an absolute path: a target may change its working folder.
build="$(cd "${1:?build folder}" && pwd)"
seconds=${2:?seconds per target}
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$build/fuzz-run"
findings="$build/fuzz-findings"
rm -rf "$work"
mkdir -p "$work" "$findings"

failed=()
summary=()
for corpus in "$root"/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    program="$build/fuzz/fuzz_$name"
    [ -x "$program" ] || { echo "run-fuzz: $program is missing" >&2; exit 1; }
    mkdir -p "$work/$name"
    cp -r "$corpus". "$work/$name/"
    dict=()
    [ -f "$root/fuzz/dict/$name.dict" ] && dict=("-dict=$root/fuzz/dict/$name.dict")
    echo "== $name: $seconds s"
    status=0
    "$program" "$work/$name" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -seed="${FUZZ_SEED:-0}" \
        -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        >"$work/$name.log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -1)
    summary+=("$(printf '%-16s %12s runs' "$name" "${runs:-?}")")
    if [ "$status" -ne 0 ]; then
        failed+=("$name")
        tail -n 40 "$work/$name.log" >&2
    fi
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "run-fuzz: findings in ${failed[*]} (inputs kept in $findings)" >&2
    exit 1
fi
