#!/usr/bin/env bash
# Throughput and memory of the whole program in batch mode, beside the floors of the same machine
# measured in the same run:
#   cat IN.CSV > /dev/null                      reading the input once
#   dd if=REF.DAT of=DD.DAT bs=512              the 512-byte write-outs of an output of the same size
#
# Usage: bench/run.sh [SIZE] [REPEAT]
#   SIZE    input size for gen_delimited.py (default 200M)
#   REPEAT  runs of each command; the median counts (default 5)
# Environment: TIDEMARK_BIN uses that executable instead of building the release preset;
#   BENCH_DIR puts the scratch directory under that directory (default $TMPDIR or /tmp);
#   BENCH_SEED picks the generator's seed (default 1).
# Exits 1 when the program's time exceeds 1.3 times the dd copy or its peak resident memory
# reaches 8 MiB.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
size=${1:-200M}
repeat=${2:-5}
seed=${BENCH_SEED:-1}

exe=${TIDEMARK_BIN:-}
if [[ -z $exe ]]; then
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tidemark >/dev/null)
    exe=$root/build-release/tidemark
fi

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/tidemark-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One measurement: prints "seconds peak-KiB exit-status". GNU time where the machine has it,
# else the wait4 wrapper. The answers reach the program through a pipe, as typed answers would.
if /usr/bin/time -f '%e' true >/dev/null 2>&1; then
    measure() { # [--stdin BYTES] -- command...
        local input=
        if [[ $1 == --stdin ]]; then input=$2; shift 2; fi
        shift
        local report=$work/time.out start end
        start=$EPOCHREALTIME
        if [[ -n $input ]]; then
            printf "$input" | (cd "$work" && /usr/bin/time -o "$report" -f '%M %x' "$@" >/dev/null) || true
        else
            (cd "$work" && /usr/bin/time -o "$report" -f '%M %x' "$@" >/dev/null </dev/null) || true
        fi
        end=$EPOCHREALTIME
        # GNU time gives hundredths of a second; the shell's clock gives microseconds.
        echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}') $(tail -n 1 "$report")"
    }
    meter="GNU time"
else
    measure() {
        python3 "$bench/measure.py" --cwd "$work" "$@"
    }
    meter="wait4 (measure.py)"
fi

generated=$(python3 "$bench/gen_delimited.py" "$size" "$work/IN.CSV" --seed "$seed" 2>&1)
input_bytes=$(awk '{print $1}' <<<"$generated")
records=$(awk '{print $3}' <<<"$generated")
expected_output=$((records * 171))

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Warm the page cache and make the reference output that dd copies.
cat "$work/IN.CSV" >/dev/null
read -r _ _ status < <(measure --stdin 'IN.CSV\rREF\r' -- "$exe")
if [[ $status != 0 ]]; then
    echo "tidemark exited with $status on the generated input" >&2
    exit 2
fi
output_bytes=$(stat -c %s "$work/REF.DAT")
if [[ $output_bytes != "$expected_output" ]]; then
    echo "output has $output_bytes bytes, expected 171 x $records = $expected_output" >&2
    exit 2
fi

cat_times=() prog_times=() dd_times=() cat_rss=() prog_rss=()
for ((i = 0; i < repeat; i++)); do
    read -r t m _ < <(measure -- cat IN.CSV)
    cat_times+=("$t") cat_rss+=("$m")

    rm -f "$work/OUT.DAT"
    read -r t m status < <(measure --stdin 'IN.CSV\rOUT\r' -- "$exe")
    [[ $status == 0 ]] || { echo "tidemark exited with $status" >&2; exit 2; }
    prog_times+=("$t") prog_rss+=("$m")

    rm -f "$work/DD.DAT"
    read -r t _ _ < <(measure -- dd if=REF.DAT of=DD.DAT bs=512 status=none)
    dd_times+=("$t")
done
cmp -s "$work/OUT.DAT" "$work/REF.DAT" || { echo "runs gave different output" >&2; exit 2; }

cat_t=$(printf '%s\n' "${cat_times[@]}" | median)
prog_t=$(printf '%s\n' "${prog_times[@]}" | median)
dd_t=$(printf '%s\n' "${dd_times[@]}" | median)
prog_peak=$(printf '%s\n' "${prog_rss[@]}" | sort -n | tail -n 1)
cat_peak=$(printf '%s\n' "${cat_rss[@]}" | sort -n | tail -n 1)

awk -v ib="$input_bytes" -v ob="$output_bytes" -v rec="$records" -v n="$repeat" \
    -v ct="$cat_t" -v pt="$prog_t" -v dt="$dd_t" -v pm="$prog_peak" -v cm="$cat_peak" \
    -v meter="$meter" -v seed="$seed" -v exe="$exe" '
function rate(bytes, s) { return s > 0 ? bytes / s / 1e6 : 0 }
BEGIN {
    printf "input   %d bytes (%.1f MiB), %d records, seed %d\n", ib, ib / 1048576, rec, seed
    printf "output  %d bytes (171 x records)\n", ob
    printf "program %s\n", exe
    printf "median of %d runs each; memory by %s\n\n", n, meter
    printf "%-26s %9s %14s %15s %12s\n", "", "seconds", "MB/s of input", "MB/s of output", "peak KiB"
    printf "%-26s %9.3f %14.0f %15s %12d\n", "cat IN.CSV > /dev/null", ct, rate(ib, ct), "-", cm
    printf "%-26s %9.3f %14.0f %15.0f %12d\n", "tidemark (batch)", pt, rate(ib, pt), rate(ob, pt), pm
    printf "%-26s %9.3f %14s %15.0f %12s\n", "dd bs=512 of the output", dt, "-", rate(ob, dt), "-"
    printf "\n"
    ratio = dt > 0 ? pt / dt : 0
    ok_time = ratio <= 1.3
    ok_memory = pm < 8192
    printf "tidemark / dd  = %.2f   (target <= 1.30)  %s\n", ratio, ok_time ? "met" : "MISSED"
    printf "tidemark / cat = %.1f\n", (ct > 0 ? pt / ct : 0)
    printf "peak resident  = %.2f MiB (target < 8 MiB)  %s\n", pm / 1024, ok_memory ? "met" : "MISSED"
    exit !(ok_time && ok_memory)
}'
