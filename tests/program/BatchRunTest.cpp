// The real program in batch mode: answers piped into standard input, standard output captured.

#include "runtime/errors/RuntimeError.h"
#include "support/ExpectedOutput.h"
#include "support/ProgramRun.h"
#include "support/SourceFile.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace tidemark {
namespace {

TEST(BatchRun, TheSampleConvertsByteForByte)
{
    test::TempDirectory dir;
    dir.write("CUSTOMER.CSV", test::sourceFile("examples/CUSTOMER.CSV"));
    test::ProgramRun run = test::runProgram(dir.path(), "CUSTOMER.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, test::sourceFile("tests/data/CUSTOMER.stdout"));
    ASSERT_TRUE(dir.exists("OUT.DAT"));
    std::string bytes = dir.read("OUT.DAT");
    EXPECT_EQ(bytes, test::sourceFile("tests/data/CUSTOMER.DAT"));
    EXPECT_EQ(bytes.size(), 20u * 171u);
}

TEST(BatchRun, TheSampleWithLinuxLineEndsConvertsAsTheOriginal)
{
    test::TempDirectory dir;
    std::string sample = test::sourceFile("examples/CUSTOMER.CSV");
    std::string linux;
    for (char c : sample) {
        if (c != '\r')
            linux += c;
    }
    ASSERT_NE(linux, sample);
    dir.write("UNIX.CSV", linux);
    test::ProgramRun run = test::runProgram(dir.path(), "UNIX.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(dir.exists("OUT.DAT"));
    EXPECT_EQ(dir.read("OUT.DAT"), test::sourceFile("tests/data/CUSTOMER.DAT"));

    // The piped answers keep their own rule: line feeds are ignored, so answers with LF ends run
    // together and the input ends at the first prompt, before any file is opened.
    test::ProgramRun linuxAnswers = test::runProgram(dir.path(), "UNIX.CSV\nOUT2\n");
    EXPECT_EQ(linuxAnswers.exitStatus, 62);
    EXPECT_FALSE(dir.exists("OUT2.DAT"));
}

TEST(BatchRun, LongPipedAnswersAreEnteredInWholeGroups)
{
    // The answer that converts is what remains of a long one once the groups of 16 that do not
    // fit the 255-byte line are refused: keeping the first 255 bytes would leave a bad name.
    const std::string Name = "CUSTOMER.CSV";
    const struct {
        const char* name;
        std::string answer;
        std::string line; // as it is echoed to standard output
        int bells;
    } cases[] = {
        {"300 characters: 240 kept, three groups refused, the last 12 kept",
            std::string(240, ' ') + std::string(48, 'X') + Name, std::string(240, ' ') + Name, 3},
        {"250 characters, End, 8 more refused as one group",
            Name + std::string(238, ' ') + "\x0e" + "XXXXXXXX", Name + std::string(238, ' '), 1},
    };
    const std::string expected = test::sourceFile("tests/data/CUSTOMER.stdout");
    const std::string echoed = "? " + Name + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write(Name, test::sourceFile("examples/CUSTOMER.CSV"));
        test::ProgramRun run = test::runProgram(dir.path(), c.answer + "\rOUT\r");
        EXPECT_EQ(run.exitStatus, 0);
        std::string output = expected;
        output.replace(output.find(echoed), echoed.size(),
            "? " + std::string(static_cast<std::size_t>(c.bells), '\a') + c.line + "\r\n");
        EXPECT_EQ(run.output, output);
        EXPECT_EQ(dir.read("OUT.DAT"), test::sourceFile("tests/data/CUSTOMER.DAT"));
    }
}

TEST(BatchRun, ErrorsEndWithTheReportAndTheirNumber)
{
    using test::promptsOutput;
    using test::record;
    using test::reportLine;
    using test::TitleOutput;
    const std::string Record = "a,b,c,d,e,f,g,h\r\n";
    const struct {
        const char* name;
        const char* inputName; // nullptr: no input file
        std::string input;
        std::string answers;
        int exitStatus;
        std::string output; // standard output, whole
        const char* outputName; // the file the run leaves, or must not leave
        std::optional<std::string> outputBytes; // nothing: no such file
    } cases[] = {
        {"a missing input creates no output", nullptr, "", "NOSUCH.CSV\rOUT\r", 53,
            TitleOutput + promptsOutput("NOSUCH.CSV", "OUT")
                + reportLine(ErrFileNotFound, DriverCall::OpenInput),
            "OUT.DAT", std::nullopt},
        {"an incomplete last record ends with 62 and keeps the records before it", "IN.CSV",
            Record + "1,2,3,4,5\r\n", "IN.CSV\rOUT\r", 62,
            TitleOutput + promptsOutput("IN.CSV", "OUT")
                + reportLine(ErrInputPastEnd, DriverCall::ReadSlot6),
            "OUT.DAT", record({"a", "b", "c", "d", "e", "f", "g", "h"})},
        {"the output may not be the input, which stays as it was", "X.DAT", Record, "x.dat\rX\r",
            55,
            TitleOutput + promptsOutput("x.dat", "X")
                + reportLine(ErrFileAlreadyOpen, DriverCall::OpenOutput),
            "X.DAT", Record},
        {"answers that end inside the first", nullptr, "", "IN.CSV", 62,
            TitleOutput + "Enter DELIMITED file name including extension ? "
                + reportLine(ErrInputPastEnd, DriverCall::InputPrompt1),
            "OUT.DAT", std::nullopt},
        {"answers that end before the second", "IN.CSV", Record, "IN.CSV\r", 62,
            TitleOutput + "Enter DELIMITED file name including extension ? IN.CSV\r\n"
                + "Enter output file name (without extension) ? "
                + reportLine(ErrInputPastEnd, DriverCall::InputPrompt2),
            "OUT.DAT", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        if (c.inputName)
            dir.write(c.inputName, c.input);
        test::ProgramRun run = test::runProgram(dir.path(), c.answers);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(dir.exists(c.outputName), c.outputBytes.has_value());
        if (c.outputBytes && dir.exists(c.outputName)) {
            EXPECT_EQ(dir.read(c.outputName), *c.outputBytes);
        }
    }
}

} // namespace
} // namespace tidemark
