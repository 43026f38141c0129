// The channels whose bytes go to standard output (CON as the output name, CONS: while standard
// output is redirected), through the real program: a write that standard output refuses ends the
// run with its error number, never with 0, and a closed pipe is that error, not a silent death.

#include "support/ExpectedOutput.h"
#include "support/PrivateMounts.h"
#include "support/ProgramProcess.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace tidemark {
namespace {

using test::ProgramProcess;

TEST(StandardOutputProgram, RefusedWritesEndTheRunWithTheirError)
{
    enum class Output { FullDevice, PipeWithoutReader, File };
    struct Case {
        const char* base;
        Output output;
        int status;
    };
    const Case cases[] = {
        // A full character device: "Device I/O error", as for any full device.
        {"CON", Output::FullDevice, 57},
        {"con", Output::FullDevice, 57},
        {"CONS:", Output::FullDevice, 57},
        // A pipe whose reader has gone: "Device I/O error", and no death by SIGPIPE.
        {"CON", Output::PipeWithoutReader, 57},
        {"CONS:", Output::PipeWithoutReader, 57},
        // Standard output that takes everything.
        {"CON", Output::File, 0},
        {"CONS:", Output::File, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(
            std::string(row.base) + " output kind " + std::to_string(static_cast<int>(row.output)));
        test::TempDirectory dir;
        dir.write("IN.CSV", test::namedRecords(3));
        ProgramProcess::Options options;
        options.startDirectory = dir.path();
        options.input = "in.csv\r" + std::string(row.base) + "\r";
        if (row.output == Output::FullDevice)
            options.stdoutFile = "/dev/full";
        else if (row.output == Output::PipeWithoutReader)
            options.standardOutput = ProgramProcess::Stream::PipeWithoutReader;
        else
            options.stdoutFile = dir.file("stdout.txt");
        ProgramProcess program(options);
        EXPECT_EQ(program.wait().status(), row.status);
        if (row.output == Output::File) {
            const std::string shown = dir.read("stdout.txt");
            EXPECT_NE(
                shown.find("name 2                   \r\nb              \r\n"), std::string::npos);
        }
        EXPECT_FALSE(dir.exists("CON.DAT"));
        EXPECT_FALSE(dir.exists("CONS.DAT"));
    }
}

// A disk file as standard output on a file system that fills up: "Disk full".
TEST(StandardOutputProgram, AFullDiskUnderStandardOutputGives61)
{
    if (!test::enterPrivateMounts())
        GTEST_SKIP() << "needs root and mount namespaces";
    for (const char* base : {"CON", "CONS:"}) {
        SCOPED_TRACE(base);
        test::TempDirectory dir;
        test::TempDirectory disk;
        ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", 0, "size=64k"), 0);
        dir.write(
            "IN.CSV", test::namedRecords(400)); // 68,400 bytes of records, more than the 64 KiB
        ProgramProcess::Options options;
        options.startDirectory = dir.path();
        options.input = "in.csv\r" + std::string(base) + "\r";
        options.stdoutFile = disk.file("stdout.txt");
        ProgramProcess program(options);
        EXPECT_EQ(program.wait().status(), 61);
        EXPECT_GT(disk.read("stdout.txt").size(), 0u);
        ::umount(disk.path().c_str());
    }
}

} // namespace
} // namespace tidemark
