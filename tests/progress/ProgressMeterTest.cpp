// When the meter draws the progress line and erases it, and the host files that feed it the bytes.

#include "progress/ProgressMeter.h"
#include "platform/PosixHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryHostFiles.h"
#include "progress/ProgressHostFiles.h"
#include "progress/ProgressSink.h"
#include "support/DriverRun.h"
#include "support/ForwardingHostFiles.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

// The lines a sink was given, and its erasures as "<erased>".
class RecordingSink final : public ProgressSink {
public:
    std::size_t columns() const override { return 79; }
    void show(std::string_view line) override { events.emplace_back(line); }
    void erase() override { events.emplace_back("<erased>"); }

    std::vector<std::string> events;
};

TEST(ProgressMeter, DrawsAfterTheDelayAtMostTenTimesASecondAndErasesOnce)
{
    ManualClock clock;
    RecordingSink sink;
    ProgressMeter meter(clock, sink, 500, 10);
    // Bytes before the input is open are no conversion yet.
    meter.bytesRead(100);
    clock.setNowMs(1000);
    meter.bytesRead(100);
    EXPECT_TRUE(sink.events.empty());

    meter.inputOpened();
    meter.inputSize(1'000'000);
    clock.setNowMs(1499);
    meter.bytesRead(100'000);
    EXPECT_TRUE(sink.events.empty()) << "drawn before half a second";
    clock.setNowMs(1500);
    meter.bytesWritten(1000);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], "0.1 MB of 1.0 MB (10%), 100 records, 0.2 MB/s, 0:05 left");
    clock.setNowMs(1599);
    meter.bytesRead(100'000);
    EXPECT_EQ(sink.events.size(), 1u) << "redrawn within a tenth of a second";
    clock.setNowMs(1600);
    meter.bytesRead(100'000);
    EXPECT_EQ(sink.events.size(), 2u);
    EXPECT_TRUE(meter.shown());

    meter.finish();
    meter.finish();
    clock.setNowMs(5000);
    meter.bytesRead(100'000);
    ASSERT_EQ(sink.events.size(), 3u) << "drawn again after the end";
    EXPECT_EQ(sink.events[2], "<erased>");
    EXPECT_FALSE(meter.shown());
}

TEST(ProgressMeter, TheReverseConversionCountsItsRecordsInTheInput)
{
    ManualClock clock;
    RecordingSink sink;
    ProgressMeter meter(clock, sink, 500, 10);
    meter.countRecordsRead();
    meter.inputOpened();
    meter.inputSize(1'000'000);
    meter.bytesWritten(7'000);
    clock.setNowMs(500);
    meter.bytesRead(200'000);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], "0.2 MB of 1.0 MB (20%), 20,000 records, 0.4 MB/s, 0:02 left");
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
    meter.finish();
    EXPECT_TRUE(sink.events.empty());
}

TEST(ProgressHostFiles, TheInputsSizeAndBytesAndTheOutputsBytesReachTheMeter)
{
    ManualClock clock;
    RecordingSink sink;
    ProgressMeter meter(clock, sink, 0, 100);
    MemoryHostFiles memory;
    memory.setFile("/in.csv", std::string(2'000'000, 'x'));
    memory.setFile("/out.dat", "");
    ProgressHostFiles files(memory, meter);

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
    EXPECT_EQ(sink.events.back(), "0.5 MB of 2.0 MB (25%), 10 records, 0.2 MB/s, 0:06 left");
}

// Host files on which a second passes with every write, so that the meter draws after each.
class SlowWrites final : public test::ForwardingHostFiles {
public:
    SlowWrites(HostFiles& host, ManualClock& clock)
        : ForwardingHostFiles(host)
        , m_clock(clock)
    {
    }
    HostResult<std::size_t> write(int fd, std::span<const std::uint8_t> bytes) override
    {
        m_clock.setNowMs(m_clock.nowMs() + 1000);
        return ForwardingHostFiles::write(fd, bytes);
    }

private:
    ManualClock& m_clock;
};

// The dialogue's conversion into NUL counts its records on the progress line as one into a file
// does, up to the last one, and makes no file.
TEST(ProgressHostFiles, RecordsConvertedIntoNulAreCountedAsIntoAFile)
{
    constexpr int Records = 1000;
    std::string input;
    for (int i = 0; i < Records; ++i)
        input += "abc,de,f,ghij,k,lm,nopq,rstu\r\n";
    for (const char* output : {"OUT", "NUL"}) {
        SCOPED_TRACE(output);
        test::TempDirectory dir;
        dir.write("IN.CSV", input);
        ManualClock clock;
        RecordingSink sink;
        ProgressMeter meter(clock, sink, 0, 171);
        PosixHostFiles posix;
        SlowWrites slow(posix, clock);
        ProgressHostFiles files(slow, meter);
        test::DriverRun run
            = test::runDriver(files, dir.path(), "IN.CSV\r" + std::string(output) + "\r");
        EXPECT_EQ(run.exitStatus, 0);
        ASSERT_GE(sink.events.size(), 2u);
        // The figures move with the records, and the last line counts them all.
        const std::string last = sink.events.back();
        EXPECT_NE(last.find(", 1,000 records, "), std::string::npos) << last;
        EXPECT_NE(sink.events.front(), last);
        EXPECT_EQ(dir.exists("OUT.DAT"), std::string(output) == "OUT");
        EXPECT_FALSE(dir.exists("NUL.DAT"));
        EXPECT_FALSE(dir.exists("NUL"));
    }
}

} // namespace
} // namespace tidemark
