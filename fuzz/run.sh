#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs a short pass of each over its
# committed seeds. New inputs go to a scratch corpus in the build directory; a crash is written
# to build-fuzz/artifacts/ and fails the script. Skips, with status 0, when clang++ or its
# fuzzer runtime is missing.
#
# Usage: fuzz/run.sh [SECONDS]   (per target; default 60)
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

mkdir -p "$build/artifacts"
for target in reader conversion path record; do
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    echo "fuzz: $target for ${seconds}s"
    "$build/${target}_fuzzer" -max_total_time="$seconds" -max_len=70000 -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$corpus" "$root/fuzz/seeds/$target"
done
