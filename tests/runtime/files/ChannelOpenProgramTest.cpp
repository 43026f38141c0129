// Opening the input and the output through the real program, answers piped in: the open errors
// with their numbers, host names found without regard to case or through their aliases, the
// refusal of an output that is the input, and real read-only and full file systems (as root).

#include "support/DeepDirectory.h"
#include "support/PrivateMounts.h"
#include "support/ProgramProcess.h"
#include "support/ProgramRun.h"
#include "support/TempDirectory.h"

#include "conversion/ConversionDriver.h"
#include "platform/ManualClock.h"
#include "platform/MemoryStandardStreams.h"
#include "platform/PosixHostFiles.h"
#include "runtime/Runtime.h"
#include "runtime/startup/Termination.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemark {
namespace {

const std::string OneRecord = "a,b,c,d,e,f,g,h\r\n";

std::string records(int count)
{
    std::string text;
    for (int r = 0; r < count; ++r)
        text += "name " + std::to_string(r) + ",b,c,d,e,f,g,h\r\n";
    return text;
}

TEST(ChannelOpenProgram, OpenErrorsWithTheirNumbers)
{
    struct Case {
        const char* answers;
        int status;
        bool outputMade; // whether OUT.DAT (or the named output) may exist afterwards
    };
    const Case cases[] = {
        {"missing.csv\rOUT\r", 53, false},
        {"nodir\\in.csv\rOUT\r", 76, false},
        {"in.csv\\x\rOUT\r", 76, false},
        {"i*.csv\rOUT\r", 64, false},
        {"in.cs?\rOUT\r", 64, false},
        {"in.csv\rOUT.TXT\r", 64, false},
        {"in.csv\rLONGNAME9\r", 64, false},
        {"..\\in.csv\rOUT\r", 64, false},
        {"sub\rOUT\r", 75, false},
        {"in.csv\rdiro\r", 75, false},
        {"in.csv\rD:OUT\r", 68, false},
        {"in.csv\rPIPE:\r", 68, false},
        {"in.csv\rLPT1:\r", 64, false},
        {"in.csv\rCOM1:\r", 64, false},
        {"in.csv\rKYBD:\r", 54, false},
        {"SCRN:\rOUT\r", 54, false},
        {"PIPE:\rOUT\r", 68, false},
        {"KYBD:\rOUT\r", 5, true},
        {"in.csv\rPRN\r", 68, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        test::TempDirectory dir;
        dir.write("IN.CSV", OneRecord);
        dir.makeDirectory("SUB");
        dir.makeDirectory("DIRO.DAT");
        test::ProgramRun run = test::runProgram(dir.path(), c.answers);
        EXPECT_EQ(run.exitStatus, c.status);
        if (!c.outputMade) {
            EXPECT_FALSE(dir.exists("OUT.DAT"));
        }
        EXPECT_EQ(dir.read("IN.CSV"), OneRecord);
    }
}

TEST(ChannelOpenProgram, AFailedOpenLeavesAnExistingOutputWhole)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", OneRecord);
    dir.write("OUT.DAT", "old content");
    EXPECT_EQ(test::runProgram(dir.path(), "missing.csv\rOUT\r").exitStatus, 53);
    EXPECT_EQ(dir.read("OUT.DAT"), "old content");
    // The output opens, the run fails at once inside the first record: cut at the close.
    dir.write("BAD.CSV", "a,b");
    EXPECT_EQ(test::runProgram(dir.path(), "bad.csv\rout\r").exitStatus, 62);
    EXPECT_EQ(dir.read("OUT.DAT"), "");
}

TEST(ChannelOpenProgram, OutputOverTheInputIsRefusedByNameAndThroughLinks)
{
    for (const char* base : {"x", "LINK", "HARD"}) {
        SCOPED_TRACE(base);
        test::TempDirectory dir;
        dir.write("X.DAT", OneRecord);
        ASSERT_EQ(::symlink("X.DAT", dir.file("LINK.DAT").c_str()), 0);
        ASSERT_EQ(::link(dir.file("X.DAT").c_str(), dir.file("HARD.DAT").c_str()), 0);
        test::ProgramRun run = test::runProgram(dir.path(), "x.dat\r" + std::string(base) + "\r");
        EXPECT_EQ(run.exitStatus, 55);
        EXPECT_EQ(dir.read("X.DAT"), OneRecord);
    }
}

TEST(ChannelOpenProgram, HostNamesInAnyCaseAndThroughAliases)
{
    struct Case {
        const char* hostName;
        const char* typed;
    };
    const Case cases[] = {
        {"DATA.CSV", "data.csv"},
        {"Data.Csv", "data.csv"},
        {"data.csv", "DATA.CSV"},
        {"sales 2024.csv", "SALES2~1.CSV"},
        {"sales 2024.csv", "sales2~1.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        test::TempDirectory dir;
        dir.makeDirectory("Sub Dir");
        dir.write(std::string("Sub Dir/") + c.hostName, OneRecord);
        test::ProgramRun run
            = test::runProgram(dir.path(), "subdir~1\\" + std::string(c.typed) + "\rout\r");
        EXPECT_EQ(run.exitStatus, 0);
        // A new file gets its DOS name, in upper case.
        EXPECT_EQ(dir.read("OUT.DAT").size(), 171u);
        EXPECT_FALSE(dir.exists("out.DAT"));
    }
}

TEST(ChannelOpenProgram, ScreenAsTheOutputShowsTheRecordsOnTheScreen)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", "x,x,x,x,x,x,x,x\r\nSmith,555,12345,Main St,Town,IL,Teacher,Note\r\n");
    MemoryStandardStreams streams("IN.CSV\rSCRN:\r", false, false);
    PosixHostFiles files;
    ManualClock clock;
    Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, dir.path()});
    ConversionDriver driver(runtime);
    EXPECT_EQ(runProgram(runtime, [&] { driver.run(); }), 0);
    const ScreenFrame& frame = runtime.screen().frame();
    auto row = [&](int r) {
        std::string text;
        for (int column = 1; column <= frame.columns; ++column)
            text += static_cast<char>(frame.cell(r, column));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    // The eight lines of the last record, each on a row of its own from column 1, just above the
    // cursor's row.
    const char* lines[] = {"Smith", "555", "12345", "Main St", "Town", "IL", "Teacher", "Note"};
    int first = runtime.screen().cursorRow() - 8;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row(first + i), lines[i]) << "row " << first + i;
    EXPECT_FALSE(dir.exists("SCRN.DAT"));
    // Nothing of the records reached the redirected standard output.
    EXPECT_EQ(streams.output().find("Teacher"), std::string::npos);
}

TEST(ChannelOpenProgram, ReadOnlyFileSystemGives70)
{
    if (!test::enterPrivateMounts())
        GTEST_SKIP() << "needs root and mount namespaces";
    test::TempDirectory dir;
    dir.write("IN.CSV", OneRecord);
    dir.write("OLD.DAT", "old");
    ASSERT_EQ(::mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(
        ::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
        0);
    EXPECT_EQ(test::runProgram(dir.path(), "in.csv\rout\r").exitStatus, 70);
    EXPECT_EQ(test::runProgram(dir.path(), "in.csv\rold\r").exitStatus, 70);
    EXPECT_EQ(dir.read("OLD.DAT"), "old");
    ::umount(dir.path().c_str());
}

TEST(ChannelOpenProgram, FullTmpfsGives61AndKeepsEveryWholeWriteOut)
{
    if (!test::enterPrivateMounts())
        GTEST_SKIP() << "needs root and mount namespaces";
    test::TempDirectory dir;
    ASSERT_EQ(::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k"), 0);
    const std::string text = records(400); // 68400 output bytes, more than the 64 KiB
    dir.write("IN.CSV", text);
    test::ProgramRun run = test::runProgram(dir.path(), "in.csv\rout\r");
    EXPECT_EQ(run.exitStatus, 61);
    std::string out = dir.read("OUT.DAT");
    EXPECT_GT(out.size(), 0u);
    EXPECT_EQ(out.size() % 512, 0u);
    ::umount(dir.path().c_str());

    test::TempDirectory whole;
    whole.write("IN.CSV", text);
    ASSERT_EQ(test::runProgram(whole.path(), "in.csv\rout\r").exitStatus, 0);
    EXPECT_EQ(out, whole.read("OUT.DAT").substr(0, out.size()));
}

TEST(ChannelOpenProgram, AStartDirectoryDeeperThanTheLongestPathWorks)
{
    test::DeepDirectory deep;
    ASSERT_GT(deep.pathLength(), static_cast<std::size_t>(PATH_MAX));
    deep.write("IN.CSV", records(3));
    deep.write("OLD.DAT", "old");
    test::ProgramProcess::Options options;
    options.startDirectoryFd = deep.fd();
    options.input = "in.csv\rout\r";
    EXPECT_EQ(test::ProgramProcess(options).wait().status(), 0);
    EXPECT_EQ(deep.read("OUT.DAT").size(), 3 * 171u);
    // Missing names and refusals keep their own numbers there too.
    options.input = "missing.csv\rout\r";
    EXPECT_EQ(test::ProgramProcess(options).wait().status(), 53);
    options.input = "in.csv\rin.csv\\x\r";
    EXPECT_EQ(test::ProgramProcess(options).wait().status(), 76);
}

// An output file that another run holds open for writing: 70 at the open, and the file is left
// as it is, whether the holder is this test or a run of the program that waits for its input.
TEST(ChannelOpenProgram, AnOutputThatAnotherRunWritesGives70AndStaysAsItIs)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", records(2));
    dir.write("OUT.DAT", "old content");
    {
        const int held = ::open(dir.file("OUT.DAT").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        test::ProgramRun run = test::runProgram(dir.path(), "in.csv\rout\r");
        EXPECT_EQ(run.exitStatus, 70);
        EXPECT_NE(run.output.find("Permission denied in module"), std::string::npos);
        EXPECT_EQ(dir.read("OUT.DAT"), "old content");
        ::close(held);
    }

    // The first run reads a FIFO that gives nothing yet, with its output open.
    ASSERT_EQ(::mkfifo(dir.file("SLOW.CSV").c_str(), 0600), 0);
    test::ProgramProcess::Options options;
    options.startDirectory = dir.path();
    options.input = "slow.csv\rout\r";
    test::ProgramProcess first(options);
    const int feed = ::open(dir.file("SLOW.CSV").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    ASSERT_TRUE(first.waitFor(
        [&] { return test::blockedInRead(first.pid()) || test::blockedInPoll(first.pid()); }));
    test::ProgramRun second = test::runProgram(dir.path(), "in.csv\rout\r");
    EXPECT_EQ(second.exitStatus, 70);
    EXPECT_EQ(dir.read("OUT.DAT"), "old content");

    const std::string text = records(1);
    ASSERT_EQ(::write(feed, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(feed);
    EXPECT_EQ(first.wait().status(), 0);
    EXPECT_EQ(dir.read("OUT.DAT").size(), 171u);
}

// Two runs started together on one output: each converts or gets 70, and the file is always
// the whole conversion, never a mixture or a file with holes.
TEST(ChannelOpenProgram, PairsOfRunsOnOneOutputNeverBreakIt)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", records(3000)); // 513,000 output bytes: the runs overlap
    ASSERT_EQ(test::runProgram(dir.path(), "in.csv\rout\r").exitStatus, 0);
    const std::string reference = dir.read("OUT.DAT");
    ASSERT_EQ(reference.size(), 3000 * 171u);
    test::ProgramProcess::Options options;
    options.startDirectory = dir.path();
    options.input = "in.csv\rout\r";
    for (int pair = 1; pair <= 40; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        test::ProgramProcess a(options);
        test::ProgramProcess b(options);
        const int statusA = a.wait().status();
        const int statusB = b.wait().status();
        EXPECT_TRUE(statusA == 0 || statusA == 70) << statusA;
        EXPECT_TRUE(statusB == 0 || statusB == 70) << statusB;
        EXPECT_TRUE(statusA == 0 || statusB == 0);
        ASSERT_EQ(dir.read("OUT.DAT"), reference);
    }
}

} // namespace
} // namespace tidemark
