/*
 * Runs the whole conversion dialogue against a temporary directory and compares what comes out:
 * exit status, console text and output bytes. Each test writes IN.CSV, feeds the answers as one
 * string with a CR after each, then looks at OUT.DAT or the screen. The failure test and the
 * screen test build their own Runtime, the first to plug in failing host files and choose the read
 * path, the second to inspect the screen after the run; the others go through the shared driver
 * run.
 */
#include "conversion/ConversionDriver.h"
#include "conversion/FieldLayout.h"

#include "platform/PosixHostFiles.h"
#include "platform/twins/FaultyHostFiles.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/Runtime.h"
#include "runtime/Termination.h"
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

struct PathRun {
    int exitStatus = -1;
    std::string console;
    std::string output;
};

// The dialogue with piped answers, its record loop reading by `path`.
PathRun runByPath(
    const test::TempDirectory& dir, HostFiles& files, ReadPath path, std::size_t blocksPerWrite)
{
    MemoryStandardStreams streams("IN.CSV\rOUT\r", false, false);
    ManualClock clock;
    Runtime runtime(Runtime::Platform{nullptr, streams, files, clock, dir.path()});
    runtime.channels().gathering().setBlocksPerHostWrite(blocksPerWrite);
    ConversionDriver driver(runtime, path);
    PathRun run;
    run.exitStatus = runProgram(runtime, [&] { driver.run(); });
    run.console = streams.output();
    // A run that created no file yields the same empty string as one that left an empty file, so a
    // failure before the output is opened can still be compared.
    run.output = dir.exists("OUT.DAT") ? dir.read("OUT.DAT") : "";
    return run;
}

// The general path serves as the reference: no expected output is spelled out, and the fast path
// must match it byte for byte under the same injected failure.
TEST(ConversionDriver, TheFastPathFailsWhereAndAsTheGeneralPathFails)
{
    // Records whose lines cross the output's blocks, and more input than one host read takes.
    std::string text;
    // The last field is 6 to 75 bytes long as i % 70 goes round, so line starts drift and the
    // longer notes overrun their 50-byte slot.
    for (int i = 0; text.size() < 150000; ++i) {
        text += "\"Name " + std::to_string(i) + "\",555-" + std::to_string(i)
            + ",  12345 ,1 Main St,Springfield,IL,Teacher,notes "
            + std::string(static_cast<std::size_t>(i % 70), 'n') + "\r\n";
    }
    // The last case ends with three fields where a record takes eight, so the input runs out in
    // the middle of a record.
    const struct {
        const char* name;
        FaultyHostFiles::Call call;
        HostError error;
        std::string input;
    } cases[] = {
        {"a full disk at a write", FaultyHostFiles::Call::Write, HostError::DiskFull, text},
        {"a failed write", FaultyHostFiles::Call::Write, HostError::InputOutput, text},
        {"a failed read", FaultyHostFiles::Call::Read, HostError::InputOutput, text},
        {"a short last record", FaultyHostFiles::Call::Write, HostError::DiskFull,
            text + "a,b,c\r\n"},
    };
    for (const auto& c : cases) {
        for (std::size_t blocks : {std::size_t{1}, WriteGathering::GatheredBlocks}) {
            // Which call of the chosen kind fails. Should a run make fewer calls than that,
            // nothing fails and the two paths must still agree.
            for (int nth : {1, 2, 3, 7, 50, 200, 1000}) {
                SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(nth) + ", blocks a write "
                    + std::to_string(blocks));
                PathRun runs[2];
                for (ReadPath path : {ReadPath::Fast, ReadPath::GeneralOnly}) {
                    // A fresh directory for each path, so the second run cannot find the output
                    // the first one left.
                    test::TempDirectory dir;
                    dir.write("IN.CSV", c.input);
                    PosixHostFiles posix;
                    FaultyHostFiles faulty(posix);
                    faulty.failCall(c.call, nth, c.error);
                    runs[path == ReadPath::Fast ? 0 : 1] = runByPath(dir, faulty, path, blocks);
                }
                EXPECT_EQ(runs[0].exitStatus, runs[1].exitStatus);
                EXPECT_EQ(runs[0].console, runs[1].console);
                EXPECT_EQ(runs[0].output.size(), runs[1].output.size());
                // Compared inside EXPECT_TRUE so that a mismatch does not make gtest print both
                // outputs in full.
                EXPECT_TRUE(runs[0].output == runs[1].output);
            }
        }
    }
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
    // Three records of 171 bytes: eight slots taking 155 bytes together and eight CR LF pairs
    // taking 16. The row of bare commas still makes a full record.
    ASSERT_EQ(bytes.size(), 513u);
    EXPECT_EQ(bytes,
        record({"Smith, John", "555-1234", "12345", "1 Main St", "Springfield", "IL", "Teacher",
            "Likes apples"})
            + record({"a", "b", "c", "d", "e", "f", "g", "h"}) + record({}));
    // The first slot is 25 bytes wide, so its line end stands at 25, at 171 + 25 = 196 and at 342
    // + 25 = 367.
    for (std::size_t offset : {25u, 196u, 367u})
        EXPECT_EQ(bytes.substr(offset, 2), "\r\n") << offset;
}

TEST(ConversionDriver, FieldsLongerThanTheirSlotsAreCut)
{
    test::TempDirectory dir;
    std::string longField(300, 'L');
    // The 30-byte name is cut to 25, the ten letters to 8, ABC to 2 and the 300 bytes to 50. What
    // is cut off must not spill into the next slot.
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
    // No record follows, so the old 10000 bytes go only if opening the output empties the file.
    // The lower-case answer still reaches OUT.DAT.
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
    // The echo shows each answer as typed, with its outer blanks and quotes, though neither
    // becomes part of the file name.
    EXPECT_EQ(run.output,
        TitleOutput
            + "Enter DELIMITED file name including extension ? IN,CSV\r\n\r\nRedo from start\r\n"
            + "Enter DELIMITED file name including extension ?   IN.CSV  \r\n"
            + "Enter output file name (without extension) ? \"OUT\"\r\n");
    EXPECT_TRUE(dir.exists("OUT.DAT"));
}

TEST(ConversionDriver, ScreenAsTheOutputShowsTheRecordsOnTheScreen)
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
    // Reads one screen row as text. Trailing blanks are dropped, so the padding of a slot does not
    // show in the comparison.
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
    // Counted back from the cursor, so the test holds wherever the dialogue left it: with the
    // cursor on row 20, the record starts on row 12.
    int first = runtime.screen().cursorRow() - 8;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row(first + i), lines[i]) << "row " << first + i;
    // SCRN: names the screen device, so no .DAT file may appear for it.
    EXPECT_FALSE(dir.exists("SCRN.DAT"));
    // Nothing of the records reached the redirected standard output.
    EXPECT_EQ(streams.output().find("Teacher"), std::string::npos);
}

} // namespace
} // namespace tidemark
