// The real program with a standard stream that is closed, the null device, or a pipe nobody
// reads.

#include "conversion/StepLocation.h"
#include "runtime/errors/ErrorReport.h"
#include "runtime/errors/RuntimeError.h"
#include "support/ProgramProcess.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tidemark {
namespace {

using test::ProgramExit;
using test::ProgramProcess;
using test::TempDirectory;

constexpr std::string_view InModule = " in module TIDEMARK at address ";

// Record lines of one length, every field unquoted and distinct.
std::string records(std::size_t count)
{
    std::string text;
    for (std::size_t r = 0; r < count; ++r) {
        std::string n = std::to_string(100000 + r);
        text += "N" + n + ",P" + n + ",c,Street " + n + ",City,ST,Job " + n + ",Note " + n + "\r\n";
    }
    return text;
}

std::string report(std::uint16_t code, DriverCall call)
{
    return std::string(ErrorReport::report(code, stepLocation(call)).view());
}

std::size_t countOf(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++count;
    return count;
}

// Standard output ends with exactly these reports and holds no other.
void expectReports(const std::string& output, const std::string& reports)
{
    EXPECT_EQ(countOf(output, InModule), countOf(reports, InModule)) << output;
    ASSERT_GE(output.size(), reports.size());
    EXPECT_EQ(output.substr(output.size() - reports.size()), reports);
}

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
        {"stdin closed", two, "", Stream::Closed, Stream::Pipe, 62},
        {"stdin the null device", two, "", Stream::DevNull, Stream::Pipe, 62},
        {"both closed", two, "", Stream::Closed, Stream::Closed, 62},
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
            expectReports(output, report(ErrInputPastEnd, DriverCall::InputPrompt1));
            EXPECT_NE(output.find(Prompt), std::string::npos);
        }
    }
}

} // namespace
} // namespace tidemark
