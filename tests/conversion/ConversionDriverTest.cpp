#include "conversion/ConversionDriver.h"
#include "conversion/FieldLayout.h"

#include "support/DriverRun.h"
#include "support/ExpectedOutput.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark {
namespace {

using test::promptsOutput;
using test::record;
using test::reportLine;
using test::TitleOutput;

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

} // namespace
} // namespace tidemark
