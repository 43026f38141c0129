#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs a short pass of each over its
# committed seeds. New inputs go to a scratch corpus in the build directory; a crash is written
# to build-fuzz/artifacts/ and fails the script. Skips, with status 0, when clang++ or its
# fuzzer runtime is missing.
#
# Usage: fuzz/run.sh [SECONDS]   (per target; default 60)
# With FUZZ_PARALLEL=1 the targets run at the same time, each with its log in build-fuzz/logs/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=$root/build-fuzz
cxx=${FUZZ_CXX:-clang++}

if ! command -v "$cxx" >/dev/null; then
    echo "fuzz: $cxx not found, skipped"
    exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n' >"$probe/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
    echo "fuzz: $cxx has no libFuzzer runtime, skipped"
    exit 0
fi

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$build"

mkdir -p "$build/artifacts" "$build/logs"
# Each target with the longest input it is given: the file readers take whole files, the console
# targets a few thousand keys or bytes, which keeps their runs fast.
targets=(reader:70000 conversion:70000 path:70000 record:70000 layout:70000 decoder:1024 editor:2048 painter:4096
         screen:4096 roundtrip:70000)

run_target() {
    local target=$1 max_len=$2
    local corpus=$build/corpus/$target
    mkdir -p "$corpus"
    "$build/${target}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$corpus" "$root/fuzz/seeds/$target"
}

if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
    pids=()
    for entry in "${targets[@]}"; do
        echo "fuzz: ${entry%%:*} for ${seconds}s, log in $build/logs/${entry%%:*}.log"
        run_target "${entry%%:*}" "${entry#*:}" >"$build/logs/${entry%%:*}.log" 2>&1 &
        pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
    exit $status
fi
for entry in "${targets[@]}"; do
    echo "fuzz: ${entry%%:*} for ${seconds}s"
    run_target "${entry%%:*}" "${entry#*:}"
done
