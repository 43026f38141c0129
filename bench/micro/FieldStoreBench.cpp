#include "conversion/FixedField.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tidemark {
namespace {

// The store of a value of state.range(1) bytes into a slot of state.range(0) bytes: cut,
// exact or padded.
void fieldStore(benchmark::State& state)
{
    FixedField slot(static_cast<std::uint16_t>(state.range(0)));
    const std::string value(static_cast<std::size_t>(state.range(1)), 'v');
    for (auto _ : state) {
        slot.store(value);
        benchmark::DoNotOptimize(slot);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(fieldStore)
    ->ArgNames({"width", "length"})
    ->Args({2, 0})
    ->Args({2, 5})
    ->Args({25, 12})
    ->Args({25, 25})
    ->Args({50, 20})
    ->Args({50, 300});

} // namespace
} // namespace tidemark
