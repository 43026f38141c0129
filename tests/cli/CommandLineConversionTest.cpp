/*
 * Runs the whole command line on real files in a temporary directory, makes one host call fail and
 * checks the exit status and the one line on the error stream. The conversion runs on the test's
 * own thread while a second thread drains the FIFO that takes its output. The two meet at the
 * join, after which the captured path and the directory may go.
 */
#include "cli/CommandLineConversion.h"

#include "cli/CommandLineFace.h"
#include "platform/PosixHostFiles.h"
#include "platform/twins/FaultyHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryErrorStream.h"
#include "platform/twins/MemorySignalSource.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/errors/RuntimeError.h"
#include "support/ExpectedOutput.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tidemark {
namespace {

// While the records go, a failed write-out names the output, also one that the room of a FIFO
// (gathered like a file) forces between two reads; a failed read names the input.
TEST(CommandLineConversion, AFailedWriteOrReadWhileTheRecordsGoNamesItsOwnFile)
{
    struct Case {
        const char* name;
        FaultyHostFiles::Call call;
        int nth;
        bool namesOutput;
    };
    const Case cases[] = {
        {"the second block's write", FaultyHostFiles::Call::Write, 2, true},
        {"the input's second read", FaultyHostFiles::Call::Read, 2, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::TempDirectory dir;
        // Some 14 blocks of output, and several reads of input.
        dir.write("IN.CSV", test::namedRecords(40 * 60));
        const std::string in = dir.file("IN.CSV");
        const std::string out = dir.file("OUT.FIFO");
        ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
        // Opening a FIFO to read blocks until a writer opens it, so the reader needs its own
        // thread. Its loop ends when read gives 0, which comes once the writing end is closed.
        std::thread reader([&] {
            const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[4096];
            while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) { }
            if (fd >= 0)
                ::close(fd);
        });
        PosixHostFiles posix;
        FaultyHostFiles files(posix);
        files.failCall(row.call, row.nth, HostError::InputOutput);
        MemoryStandardStreams streams("", false, false);
        ManualClock clock;
        MemoryErrorStream errors;
        MemorySignalSource signals;
        const std::string_view arguments[] = {"--no-progress", in, out};
        const int status = CommandLineFace::run(
            CommandLineFace::Platform{streams, files, clock, errors, &signals}, arguments);
        // The join precedes the checks because a std::thread destroyed while joinable ends the
        // process.
        reader.join();
        // Both rows give the same status, so only the file name in the message tells them apart.
        EXPECT_EQ(status, ErrDeviceIoError);
        EXPECT_EQ(
            errors.written(), "tidemark: " + (row.namesOutput ? out : in) + ": Device I/O error\n");
    }
}

} // namespace
} // namespace tidemark
