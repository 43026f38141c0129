#!/usr/bin/env bash
# User-mode instructions per field of the whole program in batch mode, counted by callgrind:
# on a generated input of realistic records (gen_delimited.py) and on an input of empty fields.
#
# Usage: bench/instructions.sh [SIZE]   (default 5M; the size of each input)
# Environment: TIDEMARK_BIN uses that executable instead of building the release preset;
#   BENCH_SEED picks the generator's seed (default 1).
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
size=${1:-5M}
seed=${BENCH_SEED:-1}

if ! command -v valgrind >/dev/null; then
    echo "instructions: valgrind not found" >&2
    exit 2
fi
exe=${TIDEMARK_BIN:-}
if [[ -z $exe ]]; then
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tidemark >/dev/null)
    exe=$root/build-release/tidemark
fi

exe=$(realpath "$exe")
work=$(mktemp -d "${TMPDIR:-/tmp}/tidemark-instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT

generated=$(python3 "$bench/gen_delimited.py" "$size" "$work/IN.CSV" --seed "$seed" 2>&1)
records=$(awk '{print $3}' <<<"$generated")
bytes=$(awk '{print $1}' <<<"$generated")
# The same size of records of eight empty fields.
python3 -c 'import sys; n = int(sys.argv[1]) // 9; open(sys.argv[2], "wb").write(b",,,,,,,\r\n" * n); print(n)' \
    "$bytes" "$work/EMPTY.CSV" >"$work/empty.count"
empty_records=$(cat "$work/empty.count")

count() { # NAME RECORDS
    (cd "$work" && printf '%s\r%s\r' "$1.CSV" "$1" |
        valgrind --tool=callgrind --callgrind-out-file="$work/$1.callgrind" "$exe" >/dev/null 2>"$work/$1.log")
    local collected
    collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$1.log")
    awk -v name="$1" -v ir="$collected" -v fields="$(($2 * 8))" \
        'BEGIN {printf "%-6s %12d instructions, %9d fields, %6.1f a field\n", name, ir, fields, ir / fields}'
}
count IN "$records"
count EMPTY "$empty_records"
