#!/usr/bin/env bash
# User-mode instructions per field of the whole program in batch mode, counted by callgrind:
# on a generated input of realistic records (gen_delimited.py) and on an input of empty fields,
# also net of start-up and ending (the count of a run on an empty input taken off): the
# conversion's own cost.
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

collect() { # NAME: the instructions of a run on NAME.CSV
    (cd "$work" && printf '%s\r%s\r' "$1.CSV" "$1" |
        valgrind --tool=callgrind --callgrind-out-file="$work/$1.callgrind" "$exe" >/dev/null 2>"$work/$1.log")
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$1.log"
}
# Start-up and ending: a run on an empty input.
: >"$work/NONE.CSV"
startup=$(collect NONE)
count() { # NAME RECORDS
    local collected
    collected=$(collect "$1")
    awk -v name="$1" -v ir="$collected" -v base="$startup" -v fields="$(($2 * 8))" \
        'BEGIN {printf "%-6s %12d instructions, %9d fields, %6.1f a field, %6.1f net of start-up\n", name, ir, fields, ir / fields, (ir - base) / fields}'
}
echo "start-up and ending (an empty input): $startup instructions"
count IN "$records"
count EMPTY "$empty_records"
