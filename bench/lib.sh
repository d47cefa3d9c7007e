# Shared helpers of the compare-*.sh scripts (sourced, not run).
# Peak memory comes from /usr/bin/time -f '%e %M' (peak resident set in KiB); elapsed time
# is taken around it with the shell's microsecond clock, finer than time's 10 ms.

RUNS="${RUNS:-5}"

# measure NAME PREPARE COMMAND...: runs PREPARE (untimed) then COMMAND, RUNS times; sets
# MEDIAN_SECONDS and PEAK_KIB (the largest peak of the runs) and prints one line.
measure() {
    local name="$1" prepare="$2"
    shift 2
    local times=() peak=0 line seconds kib report
    report="$(mktemp)"
    for ((run = 0; run < RUNS; run++)); do
        eval "$prepare"
        local start=$EPOCHREALTIME
        /usr/bin/time -o "$report" -f '%e %M' "$@" >/dev/null 2>&1 || {
            echo "  $name: failed" >&2
            rm -f "$report"
            return 1
        }
        local end=$EPOCHREALTIME
        line="$(tail -1 "$report")"
        seconds="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')"
        kib="${line#* }"
        times+=("$seconds")
        ((kib > peak)) && peak=$kib
    done
    rm -f "$report"
    MEDIAN_SECONDS="$(median "${times[@]}")"
    PEAK_KIB=$peak
    printf '  %-44s median %6.3f s   peak %7.1f MiB\n' "$name" "$MEDIAN_SECONDS" "$(echo "$PEAK_KIB / 1024" | bc -l)"
}

# median SECONDS...: the middle value (the lower middle of an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# ratio A B: A / B with three decimals.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b < 0.0001) b = 0.0001; printf "%.3f", a / b }'
}

# verdict LABEL RATIO TARGET: prints the ratio against its target; with BENCH_VERDICTS set,
# also appends "script<TAB>label<TAB>ratio<TAB>target" to that file (bench/all.sh's table).
verdict() {
    awk -v t="$1" -v v="$2" -v l="$3" 'BEGIN { printf "  %-44s %8.3f  (target <= %s) %s\n", t, v, l, (v <= l ? "ok" : "OVER") }'
    if [[ -n "${BENCH_VERDICTS:-}" ]]; then
        printf '%s\t%s\t%s\t%s\n' "$(basename "$0" .sh | sed 's/^compare-//')" "$1" "$2" "$3" >>"$BENCH_VERDICTS"
    fi
}

# chapter_corpus BUILD WORK: the generated GBK novel of SIZE bytes (128M) with a heading
# every CHAPTER_EVERY bytes (6700) in WORK, made once and then reused; sets size and
# corpus, and reads the novel once to warm the page cache.
chapter_corpus() {
    size="${SIZE:-128M}"
    mkdir -p "$2"
    corpus="$2/novel-$size.txt"
    if [[ ! -f "$corpus" ]]; then
        "$1/bench/make-corpus" --size "$size" --chapter-every "${CHAPTER_EVERY:-6700}" "$corpus"
    fi
    cat "$corpus" >/dev/null
}

# The standard heading pattern "第(.){1,50}章( )+(.)*" in code page 936.
standard_pattern="$(printf '\xb5\xda(.){1,50}\xd5\xc2( )+(.)*')"

# to FILE COMMAND...: runs COMMAND with its output to FILE (exported for bash -c).
to() { local file="$1"; shift; "$@" >"$file"; }
export -f to
