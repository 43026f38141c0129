// The progress line: its text, when the meter draws it, and how standard error shows and erases it.

#include "cli/ProgressHostFiles.h"
#include "cli/ProgressLine.h"
#include "cli/ProgressMeter.h"
#include "cli/ProgressSink.h"
#include "cli/StandardErrorProgress.h"
#include "platform/ManualClock.h"
#include "platform/MemoryErrorStream.h"
#include "platform/MemoryHostFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

// A megabyte is 1,000,000 bytes here. In the first row 25,000,000 bytes in 1000 ms make 25.0 MB/s,
// and the 75,000,000 left take 3 seconds. In the row with hours, 9,999,000,000 bytes at 1,000,000
// a second take 9999 seconds, which is 2:46:39. Figures drop off whole from the right: 42
// characters fit into 45 columns, but the rate would need 53.
TEST(ProgressLine, TextShowsTheFiguresThatAreKnown)
{
    const struct {
        const char* name;
        // In order: bytes read, the input's size if known, records written and elapsed
        // milliseconds.
        ProgressLine line;
        std::size_t columns;
        std::string text;
    } cases[] = {
        {"a size: percentage and time left", {25'000'000, 100'000'000, 146'198, 1000}, 79,
            "25.0 MB of 100.0 MB (25%), 146,198 records, 25.0 MB/s, 0:03 left"},
        {"no size: bytes read alone", {1'500'000, std::nullopt, 1, 500}, 79,
            "1.5 MB read, 1 record, 3.0 MB/s"},
        {"hours left", {1'000'000, 10'000'000'000, 5'847, 1000}, 79,
            "1.0 MB of 10000.0 MB (0%), 5,847 records, 1.0 MB/s, 2:46:39 left"},
        {"a file that grew past its size", {2'000'000, 1'000'000, 0, 1000}, 79,
            "2.0 MB of 2.0 MB (100%), 0 records, 2.0 MB/s, 0:00 left"},
        {"no time yet: no rate", {0, 1'000'000, 0, 0}, 79,
            "0.0 MB of 1.0 MB (0%), 0 records, 0.0 MB/s"},
        {"a narrow line keeps whole figures", {25'000'000, 100'000'000, 146'198, 1000}, 45,
            "25.0 MB of 100.0 MB (25%), 146,198 records"},
        {"a figure that fits exactly", {25'000'000, 100'000'000, 146'198, 1000}, 53,
            "25.0 MB of 100.0 MB (25%), 146,198 records, 25.0 MB/s"},
        {"only the first figure is ever cut", {25'000'000, 100'000'000, 146'198, 1000}, 20,
            "25.0 MB of 100.0 MB "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line.text(c.columns), c.text);
    }
}

// The lines a sink was given, and its erasures as "<erased>".
class RecordingSink final : public ProgressSink {
public:
    // Wide enough for each line these tests expect, so no figure is dropped for lack of room.
    std::size_t columns() const override { return 79; }
    // The view is copied into a string, so the event outlives the caller's buffer.
    void show(std::string_view line) override { events.emplace_back(line); }
    void erase() override { events.emplace_back("<erased>"); }

    std::vector<std::string> events;
};

TEST(ProgressMeter, DrawsAfterTheDelayAtMostTenTimesASecondAndErasesOnce)
{
    ManualClock clock;
    RecordingSink sink;
    // A delay of 500 ms and records of 10 bytes, so the 1000 bytes written below count as 100
    // records.
    ProgressMeter meter(clock, sink, 500, 10);
    // Bytes before the input is open are no conversion yet.
    meter.bytesRead(100);
    clock.setNowMs(1000);
    meter.bytesRead(100);
    EXPECT_TRUE(sink.events.empty());

    // The delay runs from this call at 1000 ms, so the first line may come at 1500 and not at
    // 1499.
    meter.inputOpened();
    meter.inputSize(1'000'000);
    clock.setNowMs(1499);
    meter.bytesRead(100'000);
    EXPECT_TRUE(sink.events.empty()) << "drawn before half a second";
    clock.setNowMs(1500);
    meter.bytesWritten(1000);
    ASSERT_EQ(sink.events.size(), 1u);
    // 100,000 bytes in 500 ms make 0.2 MB/s; the 900,000 left would take 4.5 seconds, shown as
    // 0:05.
    EXPECT_EQ(sink.events[0], "0.1 MB of 1.0 MB (10%), 100 records, 0.2 MB/s, 0:05 left");
    clock.setNowMs(1599);
    // The interval counts from the last drawing at 1500 ms: 99 ms later is too soon, 100 ms is
    // enough.
    meter.bytesRead(100'000);
    EXPECT_EQ(sink.events.size(), 1u) << "redrawn within a tenth of a second";
    clock.setNowMs(1600);
    meter.bytesRead(100'000);
    EXPECT_EQ(sink.events.size(), 2u);
    EXPECT_TRUE(meter.shown());

    meter.finish();
    // A second finish must not erase again, and bytes after it must not draw.
    meter.finish();
    clock.setNowMs(5000);
    meter.bytesRead(100'000);
    ASSERT_EQ(sink.events.size(), 3u) << "drawn again after the end";
    EXPECT_EQ(sink.events[2], "<erased>");
    EXPECT_FALSE(meter.shown());
}

TEST(ProgressMeter, AQuickConversionNeverShowsOrErasesAnything)
{
    ManualClock clock;
    RecordingSink sink;
    ProgressMeter meter(clock, sink, 500, 171);
    meter.inputOpened();
    clock.setNowMs(499);
    meter.bytesRead(1'000'000);
    meter.bytesWritten(1'000'000);
    // Nothing was drawn by 499 ms, so finish has nothing to erase and must leave the sink alone.
    meter.finish();
    EXPECT_TRUE(sink.events.empty());
}

TEST(ProgressHostFiles, TheInputsSizeAndBytesAndTheOutputsBytesReachTheMeter)
{
    ManualClock clock;
    RecordingSink sink;
    // Without a delay the first read can draw at once. Records of 100 bytes turn the 1000 bytes
    // written into 10.
    ProgressMeter meter(clock, sink, 0, 100);
    MemoryHostFiles memory;
    memory.setFile("/in.csv", std::string(2'000'000, 'x'));
    memory.setFile("/out.dat", "");
    ProgressHostFiles files(memory, meter);

    // The output is opened first, so that taking the first file opened for the input would show up
    // in the figures.
    HostResult<int> output = files.open("/out.dat", HostFiles::Access::Write);
    HostResult<int> input = files.open("/in.csv", HostFiles::Access::Read);
    ASSERT_FALSE(output.failed() || input.failed());
    // The status the channel asks for anyway gives the size; a status of the output does not.
    HostFiles::Status status;
    files.status(output.value, status);
    files.status(input.value, status);
    std::vector<std::uint8_t> buffer(500'000);
    clock.setNowMs(1000);
    files.read(input.value, buffer);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events.back(), "0.5 MB of 2.0 MB (25%), 0 records, 0.5 MB/s, 0:03 left");
    clock.setNowMs(2000);
    files.write(output.value, std::span<const std::uint8_t>(buffer.data(), 1000));
    ASSERT_EQ(sink.events.size(), 2u);
    // 500,000 bytes in 2000 ms are 0.25 MB/s, shown as 0.2, and the 1,500,000 left take 6 seconds
    // at the unrounded rate.
    EXPECT_EQ(sink.events.back(), "0.5 MB of 2.0 MB (25%), 10 records, 0.2 MB/s, 0:06 left");
}

TEST(StandardErrorProgress, RedrawsInPlaceAndLeavesNothingBehind)
{
    MemoryErrorStream stream(true, 40);
    StandardErrorProgress progress(stream);
    // One of the 40 columns stays free, since a line that fills the last one can wrap, and a CR
    // would then not return to its start.
    EXPECT_EQ(progress.columns(), 39u);
    progress.show("12345678");
    progress.show("1234");
    progress.show("123456");
    progress.erase();
    // Each line starts with a CR and is padded with blanks over the line before it: "1234" gets 4
    // to cover "12345678". The padding is not counted as text, so "123456" needs none, and the
    // erasure writes 6 blanks and returns.
    EXPECT_EQ(stream.written(), "\r12345678\r1234    \r123456\r      \r");
}

} // namespace
} // namespace tidemark
