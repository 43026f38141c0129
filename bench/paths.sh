#!/usr/bin/env bash
# The command line's paths beside its default conversion, each as paired runs on the same data:
#   record20     --lines=record with a 20-slot layout, on the input padded to whole records
#   right-zero   a layout of the eight slots right-aligned and padded with 0
#   csv          --csv on a quote-free copy of the input, beside the default reader on that copy
#   reverse      -r of the default output back to CSV, beside the forward conversion
#   encoding     -e ISO-8859-1 on a UTF-8 copy of the input, beside the default on that copy
#   pipe         the output to `-` piped into cat > FILE, beside the output to FILE
#   pipe-2cpu    the same with cat on a CPU of its own, as the two ends of a pipeline run
#   null         the output to `-` on /dev/null, beside the output to FILE
# A path runs only when the program has its option. Every command runs pinned to one CPU; each
# round runs both commands of a pair, in an order that turns from round to round. A ratio is the
# median of the ratios within a round; its spread (range over median) is the noise.
#
# Usage: bench/paths.sh [SIZE] [REPEAT]   (default 200M 7)
# Environment: TIDEMARK_BIN, BENCH_CPU, BENCH_SEED, BENCH_PLACE (default /dev/shm) as in run.sh.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
size=${1:-200M}
repeat=${2:-7}
seed=${BENCH_SEED:-1}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
place=${BENCH_PLACE:-/dev/shm}

exe=${TIDEMARK_BIN:-}
if [[ -z $exe ]]; then
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tidemark >/dev/null)
    exe=$root/build-release/tidemark
fi
exe=$(realpath "$exe")
commit=$(cd "$root" && git rev-parse --short HEAD 2>/dev/null || echo unknown)
help=$("$exe" --help)
has() { grep -q -- "$1" <<<"$help"; }

work=$(mktemp -d "$place/tidemark-paths.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$bench/gen_delimited.py" "$size" IN.CSV --seed "$seed" 2>/dev/null

# Seconds of one run of a shell command line, pinned; fails when the command does.
seconds() {
    local start end
    start=$EPOCHREALTIME
    taskset -c "$cpu" bash -c "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 2; }
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}'
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
spread() { sort -g | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", (m > 0 ? 100 * (v[NR] - v[1]) / m : 0)}'; }

# NAME TARGET PATH-COMMAND BASE-COMMAND: paired rounds, then one line of the table.
pair() {
    local name=$1 target=$2 path=$3 base=$4 ratios=() pt=() bt=() t1 t2
    for ((i = 0; i < repeat; i++)); do
        if ((i % 2)); then
            t1=$(seconds "$path")
            t2=$(seconds "$base")
        else
            t2=$(seconds "$base")
            t1=$(seconds "$path")
        fi
        pt+=("$t1")
        bt+=("$t2")
        ratios+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN {printf "%.4f", a / b}')")
    done
    local r s
    r=$(printf '%s\n' "${ratios[@]}" | median)
    s=$(printf '%s\n' "${ratios[@]}" | spread)
    awk -v n="$name" -v p="$(printf '%s\n' "${pt[@]}" | median)" -v b="$(printf '%s\n' "${bt[@]}" | median)" \
        -v r="$r" -v s="$s" -v t="$target" \
        'BEGIN {printf "%-11s %9.3f %9.3f %7.2f %8s%%   %s %s\n", n, p, b, r, s, t,
                (t == "-" ? "" : (r <= t + 0 ? "met" : "MISSED"))}'
}

printf 'program %s (commit %s), pinned to CPU %s, %s, %d rounds, %s input\n\n' "$exe" "$commit" "$cpu" \
    "$place" "$repeat" "$size"
printf '%-11s %9s %9s %7s %9s   %s\n' path "path s" "base s" ratio spread "target"

base="'$exe' IN.CSV OUT.DAT"
if has --layout; then
    # Twenty slots over the same fields: the input padded with empty fields to whole records.
    python3 - <<'EOF'
import csv
with open("L20.CSV", "w", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(["column", "start", "length"])
    start = 0
    for i, width in enumerate([10, 5, 8, 12, 3, 20, 2, 6, 15, 9] * 2):
        w.writerow([f"f{i + 1}", start, width])
        start += width
with open("L8.CSV", "w", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(["column", "start", "length", "align", "pad"])
    start = 0
    for i, width in enumerate([25, 15, 8, 20, 15, 2, 20, 50]):
        w.writerow([f"f{i + 1}", start, width, "right", "0"])
        start += width
EOF
    records=$(python3 "$bench/gen_delimited.py" "$size" - --seed "$seed" 2>&1 >/dev/null | awk '{print $3}')
    cp IN.CSV IN20.CSV
    missing=$(((20 - (8 * records) % 20) % 20))
    ((missing == 0)) || { printf '%*s\r\n' $((missing - 1)) '' | tr ' ' ',' >>IN20.CSV; }
    pair record20 1.15 "'$exe' --layout=L20.CSV --lines=record IN20.CSV OUT20.DAT" "$base"
    pair right-zero 1.15 "'$exe' --layout=L8.CSV IN.CSV OUTR.DAT" "$base"
fi
if has --csv; then
    # The same records without a quote: a quoted value's commas and line ends become blanks.
    python3 - <<'EOF'
import re
data = open("IN.CSV", "rb").read()
data = re.sub(rb'"([^"]*)"', lambda m: re.sub(rb"[,\r\n]", b" ", m.group(1)), data)
open("NQ.CSV", "wb").write(data)
EOF
    pair csv 1.15 "'$exe' --csv NQ.CSV NQC.DAT" "'$exe' NQ.CSV NQB.DAT"
fi
if has --reverse; then
    "$exe" -q IN.CSV REF.DAT
    pair reverse 1.00 "'$exe' -r REF.DAT BACK.CSV" "$base"
fi
if has --encoding; then
    iconv -f ISO-8859-1 -t UTF-8 IN.CSV >IN8.CSV
    pair encoding - "'$exe' -e ISO-8859-1 IN8.CSV OUT8.DAT" "'$exe' IN8.CSV OUT8B.DAT"
fi
pair pipe 1.15 "'$exe' IN.CSV - | cat > PIPE.DAT" "$base"
other=$((cpu > 0 ? cpu - 1 : cpu))
pair pipe-2cpu 1.15 "'$exe' IN.CSV - | taskset -c $other cat > PIPE.DAT" "$base"
pair null 1.05 "'$exe' IN.CSV - > /dev/null" "$base"
