#!/usr/bin/env bash
# Runs fuzz targets from their seeds with their dictionaries and -max_len, as
# the fuzz_inputs lines of tests/fuzz/fuzzers.cmake name them.
#
#   tools/run-fuzz.sh [--time SECONDS] [--jobs N] TARGET...|all [-- LIBFUZZER-OPTIONS...]
#   tools/run-fuzz.sh --list    the table: target, seed folders, dictionaries, -max_len
#   tools/run-fuzz.sh --check   fails unless every seed folder and dictionary named is there,
#                               every seed fits its target's -max_len, every dictionary line
#                               parses and every seed folder is named
#
# Each target (TARGET is the name before _fuzz; all: every one in the table)
# is built first in build-fuzz/ (BUILD names another fuzz tree; JOBS=4
# compile jobs, niced), then runs for --time seconds (300) with
# -rss_limit_mb=1024, --jobs targets at once (1). New inputs go to
# $FUZZ_WORK/corpus/TARGET (FUZZ_WORK=/tmp/fuzz), the seed folders are only
# read; the output goes to $FUZZ_WORK/TARGET.log and findings to
# /tmp/fuzz-findings/TARGET-*. One line per target tells its inputs, inputs a
# second and whether it found anything; the script fails when one did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table=$root/tests/fuzz/fuzzers.cmake
seeds=$root/tests/fuzz/seeds
dicts=$root/tests/fuzz

# "target seeds dictionaries max_len" per line of the table.
entries() { sed -n 's/^fuzz_inputs(\([^)]*\)).*/\1/p' "$table"; }

if [[ "${1:-}" == --list ]]; then
    entries
    exit 0
fi

if [[ "${1:-}" == --check ]]; then
    problems=0
    fail() { echo "run-fuzz: $*" >&2; problems=$((problems + 1)); }
    named=" "
    checked=" "
    lines=0
    while read -r target folders dictionaries maxLen; do
        lines=$((lines + 1))
        [[ "$maxLen" =~ ^[0-9]+$ ]] || fail "$target: -max_len '$maxLen' is no number"
        for folder in ${folders//,/ }; do
            named+="$folder "
            files=$(find "$seeds/$folder" -type f 2>/dev/null | wc -l || true)
            [[ $files -gt 0 ]] || fail "$target: no seeds in tests/fuzz/seeds/$folder"
            while read -r size file; do
                [[ -z "$file" || $size -le ${maxLen:-0} ]] || fail "$target: ${file#$root/} has $size bytes, over -max_len=$maxLen"
            done < <(find "$seeds/$folder" -type f -printf '%s %p\n' 2>/dev/null)
        done
        for dictionary in ${dictionaries//,/ }; do
            [[ -f "$dicts/$dictionary" ]] || fail "$target: no dictionary tests/fuzz/$dictionary"
            [[ "$checked" == *" $dictionary "* ]] || checked+="$dictionary "
        done
    done < <(entries)
    for dictionary in $checked; do
        # libFuzzer's form: an optional name=, then a quoted string of plain
        # characters, \\, \" and \xNN.
        bad=$(grep -nEv '^[[:space:]]*(#.*)?$|^([A-Za-z0-9_]+=)?"([^"\\]|\\\\|\\"|\\x[0-9A-Fa-f]{2})+"$' \
            "$dicts/$dictionary" 2>/dev/null || true)
        [[ -z "$bad" ]] || fail "$dictionary: lines libFuzzer does not read: $bad"
    done
    [[ $lines -gt 0 ]] || fail "no fuzz_inputs lines in tests/fuzz/fuzzers.cmake"
    shopt -s nullglob
    for folder in "$seeds"/*/; do
        name=$(basename "$folder")
        [[ "$named" == *" $name "* ]] || fail "tests/fuzz/seeds/$name is no target's seed folder"
    done
    [[ $problems -eq 0 ]] && echo "run-fuzz: $lines targets, their seeds and dictionaries are in order"
    exit $((problems > 0))
fi

seconds=300
parallel=1
while [[ $# -gt 0 ]]; do
    case "$1" in
    --time) seconds=$2; shift 2 ;;
    --jobs) parallel=$2; shift 2 ;;
    *) break ;;
    esac
done
targets=()
while [[ $# -gt 0 && "$1" != -- ]]; do
    targets+=("$1")
    shift
done
[[ "${1:-}" == -- ]] && shift
extra=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    sed -n '2,/^set -e/p' "$0" | sed -n 's/^# \{0,1\}//p' >&2
    exit 2
fi
if [[ "${targets[*]}" == all ]]; then
    mapfile -t targets < <(entries | awk '{ print $1 }')
fi

build=${BUILD:-$root/build-fuzz}
work=${FUZZ_WORK:-/tmp/fuzz}
findings=/tmp/fuzz-findings
mkdir -p "$work/corpus" "$findings"
declare -A line
for target in "${targets[@]}"; do
    entry=$(entries | awk -v t="$target" '$1 == t')
    if [[ -z "$entry" ]]; then
        echo "run-fuzz: $target has no fuzz_inputs line in tests/fuzz/fuzzers.cmake" >&2
        exit 2
    fi
    line[$target]=$entry
done

if [[ ! -f "$build/build.ninja" ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DLUMO_BUILD_FUZZ=ON >/dev/null
fi
nice cmake --build "$build" -j"${JOBS:-4}" --target "${targets[@]/%/_fuzz}"

# Runs one target; its summary line goes to $work/TARGET.summary.
run() {
    local target=$1 folders dictionaries maxLen
    read -r _ folders dictionaries maxLen <<< "${line[$target]}"
    local corpus=$work/corpus/$target log=$work/$target.log dictionary=$work/$target.dict
    mkdir -p "$corpus"
    : > "$dictionary"
    for d in ${dictionaries//,/ }; do cat "$dicts/$d" >> "$dictionary"; done
    local inputs=()
    for folder in ${folders//,/ }; do inputs+=("$seeds/$folder"); done
    local status=0
    "$build/tests/fuzz/${target}_fuzz" "$corpus" "${inputs[@]}" -dict="$dictionary" -max_len="$maxLen" \
        -max_total_time="$seconds" -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "${extra[@]}" > "$log" 2>&1 || status=$?
    # The final statistics; a run cut short, or one of -fork=N, has only its
    # progress lines ("#N ... cov: C ft: F ... exec/s: R", or "exec/s R").
    local runs rate coverage crashes
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    [[ -n "$runs" ]] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
    [[ -n "$rate" ]] || rate=$(grep -o 'exec/s:\{0,1\} [0-9]*' "$log" | tail -1 | awk '{ print $2 }' || true)
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
    crashes=$(grep -o 'oom/timeout/crash: [0-9/]*' "$log" | tail -1 | awk -F/ '{ print $NF }' || true)
    local verdict="no finding"
    if [[ $status -ne 0 || ${crashes:-0} -gt 0 ]] || grep -q 'Test unit written' "$log"; then
        verdict="FINDING (exit $status): $(grep -m1 -E 'ERROR|deadly signal' "$log" || true); see $log"
    fi
    printf '%-14s %10s inputs %6s a second  %-20s %s\n' "$target" "${runs:-?}" "${rate:-?}" "${coverage:-}" "$verdict" \
        > "$work/$target.summary"
    [[ "$verdict" == "no finding" ]]
}

failed=0
running=0
for target in "${targets[@]}"; do
    if [[ $running -ge $parallel ]]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run "$target" &
    running=$((running + 1))
done
while [[ $running -gt 0 ]]; do
    wait -n || failed=1
    running=$((running - 1))
done
for target in "${targets[@]}"; do
    cat "$work/$target.summary"
done
exit $failed
