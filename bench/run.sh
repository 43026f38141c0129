#!/usr/bin/env bash
# Throughput and memory of the whole program in batch mode beside its peers, measured in the same
# run as interleaved rounds, on /dev/shm and on the disk of the checkout:
#   tidemark                  the program, the answers piped in (IN.CSV, then OUT)
#   tidemark IN.CSV L.DAT     the same program's command-line face, which must match it
#   the same on two CPUs      the command-line face pinned to two CPUs, so that its host writes
#                             may run on the second one
#   plain C, SSE2, 1 MiB      bench/plain_converter.c: the same conversion without the 512-byte
#                             rule, values found 16 bytes at a time (SSE2), 1 MiB buffers
#   Rust csv crate            bench/rust_csv: the same conversion on the csv crate's reader (where
#                             cargo and Debian's librust-csv-dev are installed: bench/setup.sh)
#   dd bs=512                 copying a file of the output's size in 512-byte blocks
# Every command runs pinned to one CPU (taskset); each round runs every command once, in an
# order that turns from round to round. The figures are medians; the ratios are medians of the
# ratios within a round. The noise is the spread of the program's own times (the range over the
# median) and of its ratio to the plain converter. The outputs of the three converters are
# compared byte for byte first.
#
# Usage: bench/run.sh [SIZE] [REPEAT]
#        bench/run.sh --scale [SIZES...]
#   SIZE    input size for gen_delimited.py (default 200M)
#   REPEAT  rounds (default 7)
#   --scale the program alone on /dev/shm at each size (default 20M 200M 1G): seconds, seconds
#           per MB and peak resident memory, which must stay flat
# Environment: TIDEMARK_BIN uses that executable instead of building the release preset;
#   BENCH_PLACES the directories to run in (default "/dev/shm <checkout>");
#   BENCH_CPU the CPU to pin to (default the last one); BENCH_SEED the generator's seed (default 1).
# Exits 1 when a target is missed: tidemark faster than the Rust program, at most 0.70 times the
# plain converter, peak resident memory under 8 MiB.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
seed=${BENCH_SEED:-1}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
tools=$root/build-bench
mkdir -p "$tools"

scale=0
if [[ ${1:-} == --scale ]]; then
    scale=1
    shift
    sizes=("${@:-20M 200M 1G}")
    [[ $# -gt 0 ]] || sizes=(20M 200M 1G)
else
    size=${1:-200M}
    repeat=${2:-7}
fi

exe=${TIDEMARK_BIN:-}
if [[ -z $exe ]]; then
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tidemark >/dev/null)
    exe=$root/build-release/tidemark
fi
commit=$(cd "$root" && git rev-parse --short HEAD 2>/dev/null || echo unknown)

# The peers, built for this machine.
cc -O2 -o "$tools/plain_converter" "$bench/plain_converter.c"
rust=
if [[ -x /usr/bin/cargo ]] && compgen -G "/usr/share/cargo/registry/csv-1*" >/dev/null; then
    if (cd "$bench/rust_csv" && CARGO_TARGET_DIR=$tools/rust /usr/bin/cargo build --release --quiet); then
        rust=$tools/rust/release/rust_csv_converter
    fi
fi
[[ -n $rust ]] || echo "no Rust program: run bench/setup.sh for cargo and librust-csv-dev" >&2

pin=(taskset -c "$cpu")
pin2=(taskset -c "$((cpu > 0 ? cpu - 1 : cpu)),$cpu")

# One measurement in directory $1: prints "seconds peak-KiB exit-status". GNU time where the
# machine has it, else the wait4 wrapper.
if ! /usr/bin/time -f '%e' true >/dev/null 2>&1; then
    measure() { # DIR [--stdin BYTES] -- command...
        local dir=$1
        shift
        python3 "$bench/measure.py" --cwd "$dir" "$@"
    }
else
measure() { # DIR [--stdin BYTES] -- command...
    local dir=$1 input=
    shift
    if [[ $1 == --stdin ]]; then input=$2; shift 2; fi
    shift
    local report=$dir/time.out start end
    start=$EPOCHREALTIME
    if [[ -n $input ]]; then
        printf "$input" | (cd "$dir" && /usr/bin/time -o "$report" -f '%M %x' "$@" >/dev/null) || true
    else
        (cd "$dir" && /usr/bin/time -o "$report" -f '%M %x' "$@" >/dev/null </dev/null) || true
    fi
    end=$EPOCHREALTIME
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}') $(tail -n 1 "$report")"
}
fi

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
spread() { sort -g | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", (m > 0 ? 100 * (v[NR] - v[1]) / m : 0)}'; }

run_tidemark() { # DIR
    rm -f "$1/OUT.DAT"
    measure "$1" --stdin 'IN.CSV\rOUT\r' -- "${pin[@]}" "$exe"
}
run_cli() { rm -f "$1/L.DAT"; measure "$1" -- "${pin[@]}" "$exe" -q IN.CSV L.DAT; }
run_two() { rm -f "$1/L2.DAT"; measure "$1" -- "${pin2[@]}" "$exe" -q IN.CSV L2.DAT; }
run_plain() { rm -f "$1/C.DAT"; measure "$1" -- "${pin[@]}" "$tools/plain_converter" IN.CSV C.DAT; }
run_rust() { rm -f "$1/R.DAT"; measure "$1" -- "${pin[@]}" "$rust" IN.CSV R.DAT; }
run_dd() { rm -f "$1/DD.DAT"; measure "$1" -- "${pin[@]}" dd if=REF.DAT of=DD.DAT bs=512 status=none; }

if ((scale)); then
    work=$(mktemp -d /dev/shm/tidemark-bench.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    printf 'program %s (commit %s), pinned to CPU %s, /dev/shm\n\n' "$exe" "$commit" "$cpu"
    printf '%-8s %12s %10s %9s %12s %10s\n' size "input bytes" records seconds "s per 100 MB" "peak KiB"
    for s in "${sizes[@]}"; do
        generated=$(python3 "$bench/gen_delimited.py" "$s" "$work/IN.CSV" --seed "$seed" 2>&1)
        bytes=$(awk '{print $1}' <<<"$generated")
        records=$(awk '{print $3}' <<<"$generated")
        times=() peak=0
        for ((i = 0; i < 3; i++)); do
            read -r t m status < <(run_tidemark "$work")
            [[ $status == 0 ]] || { echo "tidemark exited with $status" >&2; exit 2; }
            times+=("$t")
            ((m > peak)) && peak=$m
        done
        t=$(printf '%s\n' "${times[@]}" | median)
        awk -v s="$s" -v b="$bytes" -v r="$records" -v t="$t" -v m="$peak" \
            'BEGIN {printf "%-8s %12d %10d %9.3f %12.3f %10d\n", s, b, r, t, t / (b / 1e8), m}'
        rm -f "$work/OUT.DAT"
    done
    exit 0
fi

places=(${BENCH_PLACES:-/dev/shm $root})
missed=0
printf 'program %s (commit %s), pinned to CPU %s, %d rounds, seed %d\n' "$exe" "$commit" "$cpu" "$repeat" "$seed"
for place in "${places[@]}"; do
    work=$(mktemp -d "$place/tidemark-bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    fs=$(df -T "$work" | awk 'NR == 2 {print $2}')
    generated=$(python3 "$bench/gen_delimited.py" "$size" "$work/IN.CSV" --seed "$seed" 2>&1)
    input_bytes=$(awk '{print $1}' <<<"$generated")
    records=$(awk '{print $3}' <<<"$generated")

    # The reference output, and the peers' outputs compared with it.
    cat "$work/IN.CSV" >/dev/null
    read -r _ _ status < <(measure "$work" --stdin 'IN.CSV\rREF\r' -- "$exe")
    [[ $status == 0 ]] || { echo "tidemark exited with $status" >&2; exit 2; }
    output_bytes=$(stat -c %s "$work/REF.DAT")
    [[ $output_bytes == $((records * 171)) ]] || { echo "output has $output_bytes bytes" >&2; exit 2; }
    commands=(tidemark cli two plain dd)
    [[ -n $rust ]] && commands=(tidemark cli two plain rust dd)
    for c in cli two plain rust; do
        [[ $c == rust && -z $rust ]] && continue
        run_$c "$work" >/dev/null
        out=$work/C.DAT
        [[ $c == rust ]] && out=$work/R.DAT
        [[ $c == cli ]] && out=$work/L.DAT
        [[ $c == two ]] && out=$work/L2.DAT
        cmp -s "$out" "$work/REF.DAT" || { echo "the $c converter's output differs" >&2; exit 2; }
    done

    declare -A times=() peaks=()
    for ((i = 0; i < repeat; i++)); do
        n=${#commands[@]}
        for ((j = 0; j < n; j++)); do
            c=${commands[$(((i + j) % n))]}
            read -r t m status < <(run_$c "$work")
            [[ $status == 0 ]] || { echo "$c exited with $status" >&2; exit 2; }
            times[$c,$i]=$t
            peaks[$c]=$(( m > ${peaks[$c]:-0} ? m : ${peaks[$c]:-0} ))
        done
    done
    cmp -s "$work/OUT.DAT" "$work/REF.DAT" || { echo "runs gave different output" >&2; exit 2; }

    printf '\n%s (%s): input %d bytes (%.1f MiB), %d records; output %d bytes\n' "$place" "$fs" \
        "$input_bytes" "$(awk -v b="$input_bytes" 'BEGIN {print b / 1048576}')" "$records" "$output_bytes"
    printf '%-26s %9s %14s %12s %10s\n' "" seconds "MB/s of input" "peak KiB" "spread %"
    declare -A med=()
    for c in "${commands[@]}"; do
        list=()
        for ((i = 0; i < repeat; i++)); do list+=("${times[$c,$i]}"); done
        med[$c]=$(printf '%s\n' "${list[@]}" | median)
        sp=$(printf '%s\n' "${list[@]}" | spread)
        case $c in
        tidemark) label="tidemark (batch)" ;;
        cli) label="tidemark IN.CSV L.DAT" ;;
        two) label="the same on two CPUs" ;;
        plain) label="plain C, SSE2, 1 MiB" ;;
        rust) label="Rust csv crate" ;;
        dd) label="dd bs=512 of the output" ;;
        esac
        awk -v l="$label" -v t="${med[$c]}" -v b="$input_bytes" -v m="${peaks[$c]}" -v s="$sp" -v dd="$([[ $c == dd ]] && echo 1 || echo 0)" \
            'BEGIN {printf "%-26s %9.3f %14s %12d %10s\n", l, t, dd ? "-" : sprintf("%.0f", b / t / 1e6), m, s}'
    done
    ratio() { # A B: the median of A/B over the rounds, and its spread
        local r=()
        for ((i = 0; i < repeat; i++)); do
            r+=("$(awk -v a="${times[$1,$i]}" -v b="${times[$2,$i]}" 'BEGIN {printf "%.4f", a / b}')")
        done
        echo "$(printf '%s\n' "${r[@]}" | median) $(printf '%s\n' "${r[@]}" | spread)"
    }
    read -r to_plain to_plain_spread < <(ratio tidemark plain)
    read -r to_dd _ < <(ratio tidemark dd)
    ok_plain=$(awk -v r="$to_plain" 'BEGIN {print (r <= 0.70) ? "met" : "MISSED"}')
    printf '\ntidemark / plain C = %.2f (spread %s %%; target <= 0.70)  %s\n' "$to_plain" "$to_plain_spread" "$ok_plain"
    [[ $ok_plain == met ]] || missed=1
    read -r two_plain two_plain_spread < <(ratio two plain)
    ok_two=$(awk -v r="$two_plain" 'BEGIN {print (r <= 0.50) ? "met" : "MISSED"}')
    printf 'two CPUs / plain C = %.2f (spread %s %%; target <= 0.50)  %s\n' "$two_plain" "$two_plain_spread" "$ok_two"
    [[ $ok_two == met ]] || missed=1
    if [[ -n $rust ]]; then
        read -r to_rust to_rust_spread < <(ratio tidemark rust)
        ok_rust=$(awk -v r="$to_rust" 'BEGIN {print (r < 1.0) ? "met" : "MISSED"}')
        printf 'tidemark / Rust    = %.2f (spread %s %%; target < 1.00)  %s\n' "$to_rust" "$to_rust_spread" "$ok_rust"
        [[ $ok_rust == met ]] || missed=1
    fi
    printf 'tidemark / dd      = %.2f\n' "$to_dd"
    read -r to_cli to_cli_spread < <(ratio cli tidemark)
    printf 'command line / batch = %.2f (spread %s %%; the same within the noise)\n' "$to_cli" "$to_cli_spread"
    ok_memory=$(awk -v m="${peaks[tidemark]}" 'BEGIN {print (m < 8192) ? "met" : "MISSED"}')
    printf 'peak resident      = %.2f MiB (target < 8 MiB)  %s\n' "$(awk -v m="${peaks[tidemark]}" 'BEGIN {print m / 1024}')" "$ok_memory"
    [[ $ok_memory == met ]] || missed=1
    rm -rf "$work"
    unset times peaks med
done
exit $missed
