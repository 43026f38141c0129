#include "conversion/BasicRecordScanner.h"
#include "conversion/DelimitedReader.h"
#include "conversion/FieldLayout.h"
#include "conversion/FixedField.h"
#include "conversion/RecordLoop.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryHostFiles.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tidemark {
namespace {

// About 1 MiB of records like those of gen_delimited.py: quoted names with commas, empty
// fields, fields longer than their slots.
std::string sampleInput()
{
    static constexpr std::array<std::string_view, 6> Records = {
        "\"Abbott, Grace\",555-0101,10023,\"12 Elm Street, Apt 4\",Springfield,IL,Retired "
        "teacher,\"Prefers mail, not phone\"\r\n",
        "Baker Joseph,555-0102,60614,8 Oak Avenue,Chicago,IL,Engineer,\r\n",
        "\"Castellano-Whitfield, Marguerite Anne\",555-0103,94110,\"1400 Mission Street, Suite "
        "2200\",San Francisco,CA,Architect,Long-standing client since the early years of the "
        "firm; send holiday card\r\n",
        "Diaz Maria,,73301,,Austin,TX,,\r\n",
        "  Evans Thomas  ,+1 (312) 555-0105 ext 12,02134-1133,\"77 Harvard Ave\",Boston,Texas,"
        "Student,\"Keys: front, back\"\r\n",
        "Fischer Anna,555-0106,98101,300 Pine St,Seattle,WA,Nurse,night shift call after six\r\n",
    };
    std::string input;
    for (std::size_t i = 0; input.size() < (1U << 20); ++i)
        input += Records[(i * 7) % Records.size()];
    return input;
}

// Every field of the sample through readField into the eight slots, as the record loop reads
// them; the channel serves the file from memory with the usual large host reads.
void fieldScan(benchmark::State& state)
{
    const std::string input = sampleInput();
    MemoryStandardStreams streams("", false, false);
    MemoryHostFiles files;
    files.setFile("/mem/IN.CSV", input);
    ManualClock clock;
    Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, "/mem"});
    DelimitedReader reader(runtime);
    std::array<FixedField, FieldLayout::SlotCount> slots{FixedField(FieldLayout::Widths[0]),
        FixedField(FieldLayout::Widths[1]), FixedField(FieldLayout::Widths[2]),
        FixedField(FieldLayout::Widths[3]), FixedField(FieldLayout::Widths[4]),
        FixedField(FieldLayout::Widths[5]), FixedField(FieldLayout::Widths[6]),
        FixedField(FieldLayout::Widths[7])};
    for (auto _ : state) {
        runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
        while (!reader.atEnd(1)) {
            reader.beginRead(1);
            for (FixedField& slot : slots)
                reader.readField(slot);
            reader.endRead();
        }
        runtime.channels().closeChannel(1);
        benchmark::DoNotOptimize(slots);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(fieldScan);

// The whole record loop over the sample into an output file in memory, by the fast path (0) or
// by the general path alone (1).
void recordLoop(benchmark::State& state)
{
    const std::string input = sampleInput();
    const ReadPath path = state.range(0) == 0 ? ReadPath::Fast : ReadPath::GeneralOnly;
    MemoryStandardStreams streams("", false, false);
    MemoryHostFiles files;
    files.setFile("/mem/IN.CSV", input);
    ManualClock clock;
    Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, "/mem"});
    for (auto _ : state) {
        runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
        runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
        RecordLoop loop(runtime, RecordLayout(), 1, 2, path);
        loop.run();
        runtime.channels().closeAll();
        benchmark::DoNotOptimize(loop.recordsWritten());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(recordLoop)->Arg(0)->Arg(1);

// The scanner alone over the sample as one window, batches of records one after another, by the
// kernel of the argument (0 scalar, 1 SSE2, 2 AVX2) where this processor runs it. SCAN_INPUT
// names a file to scan in place of the sample (such as one of gen_delimited.py).
void scanKernel(benchmark::State& state)
{
    const auto kernel = static_cast<ScanKernel>(state.range(0));
    if (!BasicRecordScanner::runsHere(kernel)) {
        state.SkipWithError("this processor does not run the kernel");
        return;
    }
    std::string input = sampleInput();
    if (const char* path = std::getenv("SCAN_INPUT"); path != nullptr) {
        std::ifstream in(path, std::ios::binary);
        input.assign(std::istreambuf_iterator<char>(in), {});
    }
    const BasicRecordScanner scanner(kernel);
    constexpr std::size_t Slots = FieldLayout::SlotCount;
    std::vector<ScannedRecord> batch(128);
    std::vector<std::string_view> values(batch.size() * Slots);
    for (auto _ : state) {
        std::span<const char> window(input);
        LineEnds convention = LineEnds::Undecided;
        for (;;) {
            std::size_t records = scanner.scanRecords(window, convention, Slots, values, batch);
            if (records == 0)
                break;
            for (std::size_t r = 0; r < records; ++r)
                window = window.subspan(batch[r].consumed);
            convention = batch[records - 1].convention;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(scanKernel)->DenseRange(0, 2);

} // namespace
} // namespace tidemark
