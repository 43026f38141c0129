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

#include <algorithm>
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

// Host files that read the input at most `chunk` bytes at a time, a second passing with each read,
// so that the meter draws at every read and at the end of the input.
class SlowReads final : public test::ForwardingHostFiles {
public:
    SlowReads(HostFiles& host, ManualClock& clock, std::size_t chunk)
        : ForwardingHostFiles(host)
        , m_clock(clock)
        , m_chunk(chunk)
    {
    }
    HostResult<std::size_t> read(int fd, std::span<std::uint8_t> buffer) override
    {
        m_clock.setNowMs(m_clock.nowMs() + 1000);
        return ForwardingHostFiles::read(fd, buffer.first(std::min(buffer.size(), m_chunk)));
    }

private:
    ManualClock& m_clock;
    std::size_t m_chunk;
};

// With the driver's own count the dialogue's line shows the same records for every output, also
// for those whose bytes pass no host file: standard output (CON) and the screen (SCRN:, CONS:).
// The end of the input draws it once more, with all the records.
TEST(ProgressMeter, TheDriversRecordsAreCountedAlikeForEveryOutput)
{
    constexpr int Records = 1000;
    const std::string record = "abc,de,f,ghij,k,lm,nopq,rstu\r\n";
    std::string input;
    for (int i = 0; i < Records; ++i)
        input += record;
    struct Case {
        const char* output;
        std::size_t written; // bytes of records on standard output, beside the screen's text
    };
    const Case cases[] = {
        {"OUT", 0},
        {"NUL", 0},
        {"CON", Records * 171},
        {"SCRN:", 0},
        {"CONS:", 0},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        test::TempDirectory dir;
        dir.write("IN.CSV", input);
        ManualClock clock;
        RecordingSink sink;
        ProgressMeter meter(clock, sink, 0, 171);
        PosixHostFiles posix;
        // A hundred records a read.
        SlowReads slow(posix, clock, 100 * record.size());
        ProgressHostFiles files(slow, meter);
        test::DriverRun run = test::runDriver(files, dir.path(),
            "IN.CSV\r" + std::string(c.output) + "\r", test::DriverOptions{.meter = &meter});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_GE(run.output.size(), c.written);
        EXPECT_EQ(dir.exists("OUT.DAT"), std::string(c.output) == "OUT");
        ASSERT_GE(sink.events.size(), 2u);
        EXPECT_NE(sink.events.front().find(", 0 records, "), std::string::npos)
            << sink.events.front();
        EXPECT_NE(sink.events[5].find(", 500 records, "), std::string::npos) << sink.events[5];
        EXPECT_NE(sink.events.back().find(", 1,000 records, "), std::string::npos)
            << sink.events.back();
        if (expected.empty())
            expected = sink.events;
        EXPECT_EQ(sink.events, expected);
    }
}

} // namespace
} // namespace tidemark
