#include "conversion/ConversionDriver.h"
#include "conversion/FieldLayout.h"

#include "runtime/errors/ErrorReport.h"
#include "support/DriverRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark {
namespace {

const std::string TitleOutput = "This program converts DELIMITED files to Basic random files.\r\n"
                                "                 (BASIC SEQUENTIAL)\r\n"
                                "The file must be in the same directory as this program\r\n"
                                "and this program must be started in the directory it is\r\n"
                                "located in. The resulting file will have a .dat extension.\r\n"
                                "***** CTRL-BREAK to exit *****\r\n";

std::string promptsOutput(const std::string& inputName, const std::string& baseName)
{
    return "Enter DELIMITED file name including extension ? " + inputName + "\r\n"
        + "Enter output file name (without extension) ? " + baseName + "\r\n";
}

std::string reportLine(std::uint16_t code, DriverCall call)
{
    return std::string(ErrorReport::report(code, stepLocation(call)).view());
}

// One record's eight lines from its eight field values, each already of its slot's width.
std::string record(const std::array<std::string, 8>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        std::string line = fields[i];
        line.resize(FieldLayout::Widths[i], ' ');
        out += line + "\r\n";
    }
    return out;
}

TEST(ConversionDriver, ConvertsRecordsIntoFixedWidthLines)
{
    test::TempDirectory dir;
    dir.write("IN.CSV",
        "\"Smith, John\",555-1234,12345,1 Main St,Springfield,IL,Teacher,Likes apples\r\n"
        "a,b,c,d,e,f,g,h\r\n"
        ",,,,,,,\r\n");
    test::DriverRun run = test::runDriver(dir.path(), "IN.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, TitleOutput + promptsOutput("IN.CSV", "OUT"));
    ASSERT_TRUE(dir.exists("OUT.DAT"));
    std::string bytes = dir.read("OUT.DAT");
    ASSERT_EQ(bytes.size(), 513u);
    EXPECT_EQ(bytes,
        record({"Smith, John", "555-1234", "12345", "1 Main St", "Springfield", "IL", "Teacher",
            "Likes apples"})
            + record({"a", "b", "c", "d", "e", "f", "g", "h"}) + record({}));
    for (std::size_t offset : {25u, 196u, 367u})
        EXPECT_EQ(bytes.substr(offset, 2), "\r\n") << offset;
}

TEST(ConversionDriver, FieldsLongerThanTheirSlotsAreCut)
{
    test::TempDirectory dir;
    std::string longField(300, 'L');
    dir.write(
        "IN.CSV", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123,2,ABCDEFGHIJ,4,5,ABC,7," + longField + "\r\n");
    test::DriverRun run = test::runDriver(dir.path(), "IN.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(dir.exists("OUT.DAT"));
    std::string bytes = dir.read("OUT.DAT");
    EXPECT_EQ(bytes,
        record({"ABCDEFGHIJKLMNOPQRSTUVWXY", "2", "ABCDEFGH", "4", "5", "AB", "7",
            std::string(50, 'L')}));
}

TEST(ConversionDriver, AnIncompleteLastRecordEndsWithError62AndKeepsTheOthers)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", "a,b,c,d,e,f,g,h\r\n1,2,3,4,5\r\n");
    test::DriverRun run = test::runDriver(dir.path(), "IN.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 62);
    EXPECT_EQ(run.output,
        TitleOutput + promptsOutput("IN.CSV", "OUT") + reportLine(62, DriverCall::ReadSlot6));
    ASSERT_TRUE(dir.exists("OUT.DAT"));
    std::string bytes = dir.read("OUT.DAT");
    EXPECT_EQ(bytes, record({"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST(ConversionDriver, AMissingInputCreatesNoOutput)
{
    test::TempDirectory dir;
    test::DriverRun run = test::runDriver(dir.path(), "NOSUCH.CSV\rOUT\r");
    EXPECT_EQ(run.exitStatus, 53);
    EXPECT_EQ(run.output,
        TitleOutput + promptsOutput("NOSUCH.CSV", "OUT") + reportLine(53, DriverCall::OpenInput));
    EXPECT_FALSE(dir.exists("OUT.DAT"));
}

TEST(ConversionDriver, AnEmptyInputCutsAnExistingOutputToNothing)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", "");
    dir.write("OUT.DAT", std::string(10000, 'o'));
    test::DriverRun run = test::runDriver(dir.path(), "IN.CSV\rout\r");
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(dir.exists("OUT.DAT"));
    std::string bytes = dir.read("OUT.DAT");
    EXPECT_EQ(bytes, "");
}

TEST(ConversionDriver, TheOutputMayNotBeTheInput)
{
    test::TempDirectory dir;
    const std::string input = "a,b,c,d,e,f,g,h\r\n";
    dir.write("X.DAT", input);
    test::DriverRun run = test::runDriver(dir.path(), "x.dat\rX\r");
    EXPECT_EQ(run.exitStatus, 55);
    EXPECT_EQ(run.output,
        TitleOutput + promptsOutput("x.dat", "X") + reportLine(55, DriverCall::OpenOutput));
    ASSERT_TRUE(dir.exists("X.DAT"));
    std::string bytes = dir.read("X.DAT");
    EXPECT_EQ(bytes, input);
}

TEST(ConversionDriver, ARefusedAnswerIsAskedAgain)
{
    test::TempDirectory dir;
    dir.write("IN.CSV", "a,b,c,d,e,f,g,h\r\n");
    // A comma outside quotes refuses the line; quotes keep a name's blanks.
    test::DriverRun run = test::runDriver(dir.path(), "IN,CSV\r  IN.CSV  \r\"OUT\"\r");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output,
        TitleOutput
            + "Enter DELIMITED file name including extension ? IN,CSV\r\n\r\nRedo from start\r\n"
            + "Enter DELIMITED file name including extension ?   IN.CSV  \r\n"
            + "Enter output file name (without extension) ? \"OUT\"\r\n");
    EXPECT_TRUE(dir.exists("OUT.DAT"));
}

TEST(ConversionDriver, InputThatEndsAtAPromptIsError62)
{
    test::TempDirectory dir;
    test::DriverRun run = test::runDriver(dir.path(), "IN.CSV");
    EXPECT_EQ(run.exitStatus, 62);
    EXPECT_EQ(run.output,
        TitleOutput + "Enter DELIMITED file name including extension ? "
            + reportLine(62, DriverCall::InputPrompt1));
}

} // namespace
} // namespace tidemark
