// The real program with a standard stream that is closed, the null device, or a pipe nobody
// reads.

#include "conversion/StepLocation.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/RuntimeError.h"
#include "support/ChildProcess.h"
#include "support/ExpectedOutput.h"
#include "support/ProgramProcess.h"
#include "support/SourceFile.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <utility>

namespace tidemark {
namespace {

using test::expectReports;
using test::ProgramExit;
using test::ProgramProcess;
using test::records;
using test::reportLine;
using test::TempDirectory;

// The real program with a standard stream that is closed, the null device, or a pipe
// nobody reads. The output file is the one of a run with both streams as usual.
TEST(Reliability, ClosedAndDeadStandardStreams)
{
    using Stream = ProgramProcess::Stream;
    const std::string two = records(2);
    const struct {
        const char* name;
        std::string input; // IN.CSV
        std::string answers;
        Stream in;
        Stream out;
        int status;
    } rows[] = {
        {"stdout without a reader, ending in 62", two + "1,2,3", "IN.CSV\rOUT\r", Stream::Pipe,
            Stream::PipeWithoutReader, 62},
        {"stdout closed", two, "IN.CSV\rOUT\r", Stream::Pipe, Stream::Closed, 0},
        // The data from standard input: the output file is the first file opened.
        {"stdout closed, data from CON", "", "CON\rOUT\r" + records(1) + "a,b\r", Stream::Pipe,
            Stream::Closed, 62},
        // A closed standard input cannot be read, the null device has no data.
        {"stdin closed", two, "", Stream::Closed, Stream::Pipe, 57},
        {"stdin the null device", two, "", Stream::DevNull, Stream::Pipe, 62},
        {"both closed", two, "", Stream::Closed, Stream::Closed, 57},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto runWith = [&](Stream in, Stream out, TempDirectory& dir) {
            if (!row.input.empty())
                dir.write("IN.CSV", row.input);
            ProgramProcess::Options options;
            options.startDirectory = dir.path();
            options.input = row.answers;
            options.standardInput = in;
            options.standardOutput = out;
            ProgramProcess process(options);
            ProgramExit exit = process.wait();
            return std::make_pair(exit, process.output());
        };
        TempDirectory plain;
        auto [refExit, refOutput] = runWith(Stream::Pipe, Stream::Pipe, plain);
        TempDirectory dir;
        auto [exit, output] = runWith(row.in, row.out, dir);
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.status(), row.status);
        EXPECT_EQ(dir.exists("OUT.DAT"), plain.exists("OUT.DAT"));
        EXPECT_EQ(dir.read("OUT.DAT"), plain.read("OUT.DAT"));
        if (row.in == Stream::Pipe) {
            EXPECT_EQ(refExit.status(), row.status);
        }
        if (row.out == Stream::Pipe) {
            constexpr std::string_view Prompt = "Enter DELIMITED file name including extension ? ";
            expectReports(output,
                reportLine(static_cast<std::uint16_t>(row.status), DriverCall::InputPrompt1));
            EXPECT_NE(output.find(Prompt), std::string::npos);
        }
    }
}

// A stream closed at the start, in both faces, from a shell: a read of standard input or a write
// to standard output there fails with 57 "Device I/O error", where the null device in its place
// reads as empty and takes everything.
// Runs `command` with sh in `dir`, in a session of its own, "$T" standing for the program;
// standard input is the null device, standard output and standard error go to the files
// stdout.txt and stderr.txt of `dir` unless the command redirects them. The shell's status.
int runShell(const TempDirectory& dir, const std::string& command)
{
    const std::string script = "cd '" + dir.path() + "' && T='" + TIDEMARK_EXE + "' && " + command;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
        const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = test::spawnAsFromAShell(pid, "/bin/sh", actions, argv);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    test::ChildProcess child;
    child.setPid(pid);
    return child.waitForEnd(30000, [](int) { return test::Arrival::Closed; }).status();
}

TEST(StandardStreams, AClosedStreamFailsWith57WhereTheNullDeviceSucceeds)
{
    const std::string DeviceError = "tidemark: -: Device I/O error\n";
    const std::string DialogueReport = "Device I/O error in module TIDEMARK";
    const struct {
        const char* command;
        int status;
        std::string errors; // standard error, for the command line
        const char* made = nullptr; // a file the run leaves
        std::string shown = {}; // text that stdout.txt holds
    } cases[] = {
        // The command line.
        {"\"$T\" CUSTOMER.CSV - >&-", 57, DeviceError},
        {"\"$T\" - o.dat <&-", 57, DeviceError},
        {"\"$T\" - - <&- >&-", 57, DeviceError},
        {"\"$T\" --help >&-", 57, DeviceError},
        {"\"$T\" --version >&-", 57, DeviceError},
        {"\"$T\" CUSTOMER.CSV - >&- 2>&-", 57, ""},
        {"\"$T\" -q CUSTOMER.CSV - >/dev/null", 0, ""},
        {"\"$T\" - o.dat </dev/null", 0, "", "o.dat"},
        {"\"$T\" --help >/dev/null", 0, ""},
        // The dialogue: CON and CONS: as the output, the answers on a closed standard input.
        {"printf 'CUSTOMER.CSV\\rCON\\r' | \"$T\" >&-", 57, ""},
        {"printf 'CUSTOMER.CSV\\rCONS:\\r' | \"$T\" >&-", 57, ""},
        {"printf 'CUSTOMER.CSV\\rCON\\r' | \"$T\" >/dev/null", 0, ""},
        {"printf 'CUSTOMER.CSV\\rOUT\\r' | \"$T\" >&-", 0, "", "OUT.DAT"},
        {"\"$T\" <&-", 57, "", nullptr, DialogueReport},
        {"\"$T\" </dev/null", 62, "", nullptr, "Input past end of file in module TIDEMARK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDirectory dir;
        dir.write("CUSTOMER.CSV", test::sourceFile("examples/CUSTOMER.CSV"));
        EXPECT_EQ(runShell(dir, c.command), c.status);
        EXPECT_EQ(dir.read("stderr.txt"), c.errors);
        for (const char* name : {"o.dat", "OUT.DAT"})
            EXPECT_EQ(dir.exists(name), c.made && std::string(c.made) == name) << name;
        EXPECT_NE(dir.read("stdout.txt").find(c.shown), std::string::npos);
    }
}

} // namespace
} // namespace tidemark
