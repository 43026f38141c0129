// Every way the real program ends, seen from outside: the report line, the exit status and what
// the output file holds afterwards.

#include "conversion/FieldLayout.h"
#include "conversion/StepLocation.h"
#include "runtime/errors/RuntimeError.h"
#include "support/ExpectedOutput.h"
#include "support/ProgramProcess.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>

namespace tidemark {
namespace {

using test::countOf;
using test::ProgramExit;
using test::ProgramProcess;
using test::reportLine;
using test::TempDirectory;

constexpr std::string_view FirstPrompt = "Enter DELIMITED file name including extension ? ";
constexpr std::string_view PauseText = "Hit any key to return to system";

// A delimited input of `count` records, each with fields of its own, and the output the
// conversion makes of it.
struct Fixture {
    std::string input;
    std::string expected;
};

Fixture records(std::size_t count)
{
    Fixture fixture;
    for (std::size_t i = 0; i < count; ++i) {
        std::string number = std::to_string(i);
        const std::string fields[8]
            = {"Name " + number, number, "c" + number.substr(0, 3), "Street " + number, "City",
                number.substr(0, 2), "Job " + number, "Note, quoted, for record " + number};
        for (std::size_t slot = 0; slot < 8; ++slot) {
            fixture.input += (slot == 0 ? "" : ",");
            fixture.input += slot == 7 ? "\"" + fields[slot] + "\"" : fields[slot];
            std::string line = fields[slot];
            line.resize(FieldLayout::Widths[slot], ' ');
            fixture.expected += line + "\r\n";
        }
        fixture.input += "\r\n";
    }
    return fixture;
}

long long fileSize(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

TEST(ProgramEnding, ErrorsEndWithOneReportTheirNumberAndEveryCompleteRecord)
{
    const Fixture two = records(2);
    const Fixture three = records(3);
    const struct {
        const char* name;
        std::string input; // IN.CSV, when not empty
        long long fileSizeLimit;
        std::string reports; // the output ends with these
        int status;
        bool outputExists;
        std::string output;
    } cases[] = {
        {"missing input", "", -1, reportLine(ErrFileNotFound, DriverCall::OpenInput), 53, false,
            ""},
        {"input ends inside a record", two.input + "1,2,3", -1,
            reportLine(ErrInputPastEnd, DriverCall::ReadSlot4), 62, true, two.expected},
        // The last buffer goes out at the end and the file may grow by 100 bytes only: a short
        // write.
        {"disk full at the end, short write", two.input, 100,
            reportLine(ErrDiskFull, DriverCall::EndProgram), 61, true, two.expected.substr(0, 100)},
        // At a block edge the kernel refuses the write with SIGXFSZ, which must not kill.
        {"disk full at the end, file size limit", three.input, 512,
            reportLine(ErrDiskFull, DriverCall::EndProgram), 61, true,
            three.expected.substr(0, 512)},
        // The error of the read, then a second one while closing, at the same place.
        {"second error while closing", two.input + "1,2,3", 100,
            reportLine(ErrInputPastEnd, DriverCall::ReadSlot4)
                + reportLine(ErrDiskFull, DriverCall::ReadSlot4),
            61, true, two.expected.substr(0, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        if (!c.input.empty())
            dir.write("IN.CSV", c.input);
        std::string output;
        ProgramExit exit = test::runProgramToEnd(dir.path(),
            c.input.empty() ? "NOSUCH.CSV\rOUT\r" : "IN.CSV\rOUT\r", &output, c.fileSizeLimit);
        EXPECT_EQ(exit.status(), c.status);
        ASSERT_GE(output.size(), c.reports.size());
        EXPECT_EQ(output.substr(output.size() - c.reports.size()), c.reports);
        EXPECT_EQ(countOf(output, " in module TIDEMARK at address "),
            countOf(c.reports, " in module TIDEMARK at address "));
        // Standard input is not the console: no pause.
        EXPECT_EQ(output.find(PauseText), std::string::npos);
        EXPECT_EQ(dir.exists("OUT.DAT"), c.outputExists);
        EXPECT_EQ(dir.read("OUT.DAT"), c.output);
    }
}

TEST(ProgramEnding, StopSignalsAtAPromptEndAtOnceWithoutAFile)
{
    const struct {
        int signal;
        int status;
        std::string_view outputEnd;
    } cases[] = {
        {SIGTERM, 128 + SIGTERM, FirstPrompt},
        {SIGHUP, 128 + SIGHUP, FirstPrompt},
        // SIGINT while a prompt waits is Ctrl-Break.
        {SIGINT, 130, "*Break*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        TempDirectory dir;
        dir.write("IN.CSV", records(3).input);
        // Nothing typed yet, and the pipe stays open: the program waits at the first prompt.
        ProgramProcess::Options options;
        options.startDirectory = dir.path();
        options.keepInputOpen = true;
        ProgramProcess process(options);
        ASSERT_TRUE(process.waitForOutput(FirstPrompt)) << process.output();
        ASSERT_TRUE(process.waitUntilReadingInput());
        process.kill(c.signal);
        ProgramExit exit = process.wait();
        EXPECT_EQ(exit.status(), c.status);
        const std::string& output = process.output();
        ASSERT_GE(output.size(), c.outputEnd.size());
        EXPECT_EQ(output.substr(output.size() - c.outputEnd.size()), c.outputEnd);
        EXPECT_FALSE(dir.exists("OUT.DAT"));
    }
}

// A conversion long enough that a signal arrives in its middle: it starts once the output file
// has grown.
class SignalDuringConversion : public ::testing::Test {
protected:
    static constexpr std::size_t RecordCount = 300000;

    static void SetUpTestSuite() { s_fixture = new Fixture(records(RecordCount)); }
    static void TearDownTestSuite()
    {
        delete s_fixture;
        s_fixture = nullptr;
    }

    // Runs the conversion and sends `signal` once the output file holds data.
    ProgramExit convertAndSignal(int signal)
    {
        m_dir.write("IN.CSV", s_fixture->input);
        ProgramProcess::Options options;
        options.startDirectory = m_dir.path();
        options.input = "IN.CSV\rOUT\r";
        ProgramProcess process(options);
        std::string outputFile = m_dir.file("OUT.DAT");
        EXPECT_TRUE(process.waitFor([&] { return fileSize(outputFile) > 0; }));
        process.kill(signal);
        ProgramExit exit = process.wait(60000);
        m_output = process.output();
        return exit;
    }

    static Fixture* s_fixture;
    TempDirectory m_dir;
    std::string m_output;
};

Fixture* SignalDuringConversion::s_fixture = nullptr;

TEST_F(SignalDuringConversion, SigtermEndsAtARecordBoundaryWithEveryRecordRight)
{
    ProgramExit exit = convertAndSignal(SIGTERM);
    EXPECT_EQ(exit.status(), 128 + SIGTERM);
    std::string bytes = m_dir.read("OUT.DAT");
    EXPECT_EQ(bytes.size() % FieldLayout::RecordBytes, 0u) << bytes.size();
    EXPECT_GT(bytes.size(), 0u);
    ASSERT_LT(bytes.size(), s_fixture->expected.size()) << "the conversion ended before the signal";
    EXPECT_TRUE(bytes == s_fixture->expected.substr(0, bytes.size()));
    // No report for a stop asked for from outside.
    EXPECT_EQ(m_output.find(" in module "), std::string::npos);
}

TEST_F(SignalDuringConversion, SigintIsIgnoredAndTheConversionRunsToItsEnd)
{
    ProgramExit exit = convertAndSignal(SIGINT);
    EXPECT_EQ(exit.status(), 0);
    EXPECT_TRUE(m_dir.read("OUT.DAT") == s_fixture->expected);
    EXPECT_EQ(m_output.find("*Break*"), std::string::npos);
}

TEST(ProgramEnding, ReportGoesIntoRedirectedStandardOutput)
{
    TempDirectory dir;
    TempDirectory streams;
    ProgramProcess::Options options;
    options.startDirectory = dir.path();
    options.input = "NOSUCH.CSV\rOUT\r";
    options.stdoutFile = streams.file("stdout");
    ProgramProcess process(options);
    EXPECT_EQ(process.wait().status(), ErrFileNotFound);
    std::string output = streams.read("stdout");
    std::string report = reportLine(ErrFileNotFound, DriverCall::OpenInput);
    ASSERT_GE(output.size(), report.size());
    EXPECT_EQ(output.substr(output.size() - report.size()), report);
    EXPECT_EQ(output.find(PauseText), std::string::npos);
}

} // namespace
} // namespace tidemark
