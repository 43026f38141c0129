// The real program's written-out blocks stand in the output file whenever it waits for more
// input, from a FIFO or from the terminal; a block in progress does not.

#include "conversion/FieldLayout.h"
#include "runtime/files/FileChannel.h"
#include "support/DriverRun.h"
#include "support/ExpectedOutput.h"
#include "support/ProgramProcess.h"
#include "support/PtyRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemark {
namespace {

using test::TempDirectory;

constexpr std::size_t Block = FileChannel::BufferSize;
constexpr std::size_t RecordBytes = FieldLayout::RecordBytes;
constexpr std::string_view Answers = "IN.CSV\rOUT\r";

// The bytes of the output that stand in the file while the program waits after `count` whole
// records: every block that the next byte has followed.
std::size_t writtenOut(std::size_t count)
{
    std::size_t bytes = count * RecordBytes;
    return bytes == 0 ? 0 : (bytes - 1) / Block * Block;
}

std::size_t sizeOf(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

// Converts `input` in a directory of its own on disk, undisturbed, into `output`: what a run
// watched while it waits must come to.
void convertOnDisk(const std::string& input, std::string& output)
{
    TempDirectory dir;
    dir.write("IN.CSV", input);
    ASSERT_EQ(test::runDriver(dir.path(), Answers).exitStatus, 0);
    output = dir.read("OUT.DAT");
}

// The real program, its input a FIFO that gets a few records at a time: whenever it waits for
// more, every block written out so far stands in the file, the old content cut before the
// first; a block in progress does not.
TEST(WriteGathering, WrittenOutBlocksStandInTheFileWhileAFifoInputWaits)
{
    const std::string input = test::numberedRecords(20);
    const std::size_t line = test::numberedRecords(1).size();
    std::string ref;
    ASSERT_NO_FATAL_FAILURE(convertOnDisk(input, ref));

    TempDirectory dir;
    ASSERT_EQ(::mkfifo(dir.file("IN.CSV").c_str(), 0600), 0);
    dir.write("OUT.DAT", std::string(10240, 'o'));
    test::ProgramProcess::Options options;
    options.startDirectory = dir.path();
    options.input = std::string(Answers);
    test::ProgramProcess program(options);
    int fifo = -1;
    ASSERT_TRUE(program.waitFor([&] {
        fifo = ::open(dir.file("IN.CSV").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fifo >= 0;
    }));
    ::fcntl(fifo, F_SETFL, 0);
    std::size_t sent = 0;
    for (std::size_t upTo : {3 * line, 7 * line, 12 * line + line / 2, 15 * line}) {
        SCOPED_TRACE("after " + std::to_string(upTo) + " input bytes");
        ASSERT_EQ(
            ::write(fifo, input.data() + sent, upTo - sent), static_cast<ssize_t>(upTo - sent));
        sent = upTo;
        std::size_t expected = writtenOut(upTo / line);
        const std::string out = dir.file("OUT.DAT");
        bool waiting = program.waitFor(
            [&] { // The read waits in a poll beside the signals, or in the read itself.
                return (test::blockedInRead(program.pid()) || test::blockedInPoll(program.pid()))
                    && sizeOf(out) == expected;
            });
        EXPECT_TRUE(waiting) << sizeOf(out) << " bytes in the file, " << expected << " written out";
        EXPECT_EQ(
            dir.read("OUT.DAT"), expected == 0 ? std::string(10240, 'o') : ref.substr(0, expected));
    }
    ASSERT_EQ(::write(fifo, input.data() + sent, input.size() - sent),
        static_cast<ssize_t>(input.size() - sent));
    ::close(fifo);
    test::ProgramExit exit = program.wait();
    EXPECT_EQ(exit.status(), 0);
    EXPECT_EQ(dir.read("OUT.DAT"), ref);
}

// The same with CON as the input, typed on the terminal.
TEST(WriteGathering, WrittenOutBlocksStandInTheFileWhileTheTerminalWaits)
{
    const std::string input = test::numberedRecords(13);
    const std::size_t line = test::numberedRecords(1).size();
    std::string ref;
    ASSERT_NO_FATAL_FAILURE(convertOnDisk(input, ref));

    TempDirectory dir;
    PtyRun::Options options;
    options.workingDirectory = dir.path();
    PtyRun run(options);
    run.start({TIDEMARK_EXE});
    auto waitUntil
        = [&](const std::function<bool()>& condition) { return run.waitUntil(condition, 20000); };
    ASSERT_TRUE(waitUntil([&] { return test::blockedInPoll(run.pid()); }));
    run.send("CON\rOUT\r");
    std::size_t sent = 0;
    for (std::size_t upTo : {4 * line, 7 * line + 3, 13 * line}) {
        SCOPED_TRACE("after " + std::to_string(upTo) + " typed bytes");
        run.send(std::string_view(input).substr(sent, upTo - sent));
        sent = upTo;
        std::size_t expected = writtenOut(upTo / line);
        const std::string out = dir.file("OUT.DAT");
        bool waiting = waitUntil([&] {
            return test::blockedInPoll(run.pid()) && dir.exists("OUT.DAT")
                && sizeOf(out) == expected;
        });
        EXPECT_TRUE(waiting) << sizeOf(out) << " bytes in the file, " << expected << " written out";
        EXPECT_EQ(dir.read("OUT.DAT"), ref.substr(0, expected));
    }
}

} // namespace
} // namespace tidemark
