#!/usr/bin/env bash
# kill -9 at random moments of every writing command of txtsplitter-cli, then one more run
# of the program (which takes back a rewrite in place that was cut short), and a look at
# every file: each must be wholly its old content or wholly the one an uninterrupted run
# writes, and nothing temporary may be left (no hidden ".*.txtsplitter-*" file beside the
# files, no record left in the journal). Prints, per command, how many kills landed while
# the command ran and how many left a fault.
#   bench/kill-campaign.sh BUILD_DIR  (ROUNDS=40 SIZE=24M to change them)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
cli="$build/cli/txtsplitter-cli"
rounds="${ROUNDS:-40}"
size="${SIZE:-24M}"
work="${BENCH_OUT:-$here/out}/kill-campaign"
rm -rf "$work"
mkdir -p "$work/state"
export XDG_STATE_HOME="$work/state"

corpus="$work/novel.txt"
"$build/bench/make-corpus" --size "$size" --chapter-every 64K "$corpus" >/dev/null
# A chapter of several MiB goes the direct way: a large last chapter.
big="$work/big-chapters.txt"
{ cat "$corpus"; printf '\r\n第九百九十九章 终章\r\n'; head -c 20000000 "$corpus" | tr -d '第章'; } >"$big"

# One command: its name, how to set up its inputs in a fresh folder ($1), and its arguments
# (in that folder). Every command writes into "$1".
setup_rewrite() { cp "$corpus" "$1/a.txt"; cp "$corpus" "$1/b.txt"; }
setup_linked() { setup_rewrite "$1"; ln "$1/a.txt" "$1/a-second-name.txt"; }
setup_split() { cp "$corpus" "$1/novel.txt"; mkdir "$1/parts"; }
setup_chapters() { cp "$big" "$1/novel.txt"; mkdir "$1/chapters"; }
setup_merge_new() { head -c 8M "$corpus" >"$1/x.txt"; tail -c 8M "$corpus" >"$1/y.txt"; }
setup_merge_old() { setup_merge_new "$1"; echo OLD >"$1/merged.txt"; }
setup_convert() { cp "$corpus" "$1/novel.txt"; }

commands=(
    "replace|setup_rewrite|replace --find 天下 --with 武林 a.txt b.txt"
    "replace in place|setup_linked|replace --find 天下 --with 武林 a.txt b.txt"
    "add|setup_rewrite|add --head HEAD --tail TAIL a.txt b.txt"
    "add in place|setup_linked|add --head HEAD --tail TAIL a.txt b.txt"
    "split|setup_split|split --size 1024 novel.txt parts"
    "chapter-split|setup_chapters|chapter-split novel.txt chapters"
    "merge, new target|setup_merge_new|merge --output merged.txt x.txt y.txt"
    "merge, old target|setup_merge_old|merge --output merged.txt x.txt y.txt"
    "convert to UTF-8|setup_convert|convert --to utf-8 novel.txt converted.txt"
)

# The state of a folder: one line per file, its path and the checksum of its content.
snapshot() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r md5sum); }

total_kills=0
total_faults=0
printf '%-22s %6s %6s %7s\n' "command" "kills" "during" "faults"
for entry in "${commands[@]}"; do
    IFS='|' read -r name setup args <<<"$entry"
    # The old and the new state, from an uninterrupted run.
    ref="$work/ref"
    rm -rf "$ref" && mkdir -p "$ref"
    $setup "$ref"
    old="$(snapshot "$ref")"
    start=$EPOCHREALTIME
    (cd "$ref" && "$cli" $args >/dev/null 2>&1)
    took="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }')"
    new="$(snapshot "$ref")"
    during=0
    faults=0
    for ((round = 0; round < rounds; round++)); do
        run="$work/run"
        rm -rf "$run" && mkdir -p "$run"
        $setup "$run"
        delay="$(awk -v t="$took" -v r="$RANDOM" 'BEGIN { printf "%.4f", t * r / 32767 }')"
        (cd "$run" && exec "$cli" $args >/dev/null 2>&1) &
        pid=$!
        sleep "$delay"
        if kill -9 "$pid" 2>/dev/null; then
            during=$((during + 1))
        fi
        wait "$pid" 2>/dev/null || true
        # The next run takes back what a kill cut short.
        "$cli" size "$run/$(ls "$run" | head -1)" >/dev/null 2>&1 || true
        fault=""
        if [ -n "$(find "$run" -name '.*txtsplitter-*' -print -quit)" ]; then
            fault="a temporary file was left"
        fi
        if [ -n "$(ls -A "$XDG_STATE_HOME/txtsplitter/journal" 2>/dev/null)" ]; then
            fault="a journal record was left"
            rm -f "$XDG_STATE_HOME"/txtsplitter/journal/*
        fi
        # Every file as it stands now is as it was or as the full run left it.
        while read -r sum path; do
            [ -z "$path" ] && continue
            if ! grep -qxF "$sum  $path" <<<"$old" && ! grep -qxF "$sum  $path" <<<"$new"; then
                fault="$path is neither old nor new"
            fi
        done < <(snapshot "$run")
        # A file the program rewrites is still there.
        while read -r sum path; do
            [ -z "$path" ] && continue
            [ -e "$run/$path" ] || fault="$path is gone"
        done <<<"$old"
        if [ -n "$fault" ]; then
            faults=$((faults + 1))
            echo "  $name, round $round (kill after ${delay}s): $fault" >&2
        fi
    done
    printf '%-22s %6d %6d %7d\n' "$name" "$rounds" "$during" "$faults"
    total_kills=$((total_kills + during))
    total_faults=$((total_faults + faults))
done
echo "kills during a run: $total_kills; files neither old nor new, or temporary files left: $total_faults"
[ "$total_faults" -eq 0 ]
