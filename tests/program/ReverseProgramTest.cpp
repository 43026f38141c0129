// The reverse conversion through the real program: fixed-width files of every shape back to CSV,
// byte for byte, its errors, and the CSV it writes read by real peers.

#include "support/CommandRun.h"
#include "support/PeerTools.h"
#include "support/ProgramProcess.h"
#include "support/SourceFile.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;
using test::runIn;

// Every case runs in a fresh directory and must end with status 0 and nothing on standard error,
// so a warning alone fails it. The comparison is of the whole output, line ends included: the CSV
// rows end in CR LF even where the fixed-width input has LF or no line end.
TEST(ReverseProgram, FixedWidthFilesOfEveryShapeGiveExactCsv)
{
    // Without --lines=record each slot has its own line end, so widths 5,3 read "abc  ", CR LF,
    // "12 ", CR LF as one row, "abc,12". With it the line end comes once, after the last slot. In
    // the quoting case the 6,4,4 slots hold a,b then "q" then x after one blank: a comma, a quote
    // and a leading blank each bring quotes. A lone empty value is written as "" because its line
    // would otherwise be blank; two empty slots need only the comma.
    const struct {
        const char* name;
        // Placed between -r and the file names. Only the default layout case leaves both this and
        // the layout empty.
        std::vector<std::string> options;
        // Alignment decides which end loses its pads: a right slot of 6 with pad 0 turns "001200"
        // into "1200", and "000000", all pads, into an empty value. A left slot keeps leading
        // blanks, so "  Bo  " becomes "  Bo", in quotes.
        std::string layout; // a layout file, when the case needs one
        std::string input;
        std::string csv;
    } cases[] = {
        {"a field a line, CR LF", {"-w", "5,3"}, "", "abc  \r\n12 \r\nx    \r\n   \r\n",
            "abc,12\r\nx,\r\n"},
        {"a field a line, LF", {"-w", "5,3", "--line-end=lf"}, "", "abc  \n12 \n", "abc,12\r\n"},
        {"a field a line, no line end", {"-w", "5,3", "--line-end=none"}, "", "abc  12 de   f  ",
            "abc,12\r\nde,f\r\n"},
        {"a record a line, CR LF", {"-w", "5,3", "--lines=record"}, "", "abc  12 \r\nd    e  \r\n",
            "abc,12\r\nd,e\r\n"},
        {"a record a line, LF", {"-w", "2,2", "--lines=record", "--line-end=lf"}, "",
            "ab  \nc d \n", "ab,\r\nc,d\r\n"},
        {"a record a line, no line end", {"-w", "2,1", "--lines=record", "--line-end=none"}, "",
            "ab cde", "ab,\r\ncd,e\r\n"},
        {"the quoting rule", {"-w", "6,4,4", "--lines=record"}, "",
            "a,b   \"q\"  x  \r\n  lead\ttabx,y \r\n",
            "\"a,b\",\"\"\"q\"\"\",\" x\"\r\n\"  lead\",\"\ttab\",\"x,y\"\r\n"},
        {"line ends inside a slot stay data", {"-w", "4", "--line-end=none"}, "", "a\r\nb",
            "\"a\r\nb\"\r\n"},
        {"a record of empty slots", {"-w", "2,2", "--lines=record"}, "", "    \r\n", ",\r\n"},
        {"one empty slot is written \"\"", {"-w", "3"}, "", "   \r\nab \r\n", "\"\"\r\nab\r\n"},
        {"a trailing end mark is ignored", {"-w", "2"}, "", "ab\r\ncd\r\n\x1a", "ab\r\ncd\r\n"},
        {"an end mark inside is data", {"-w", "3"}, "",
            "a\x1a"
            "b\r\n\x1a  \r\n",
            "a\x1a"
            "b\r\n\x1a\r\n"},
        {"the header: field names", {"-w", "2,2", "--lines=record", "--header"}, "", "abcd\r\n",
            "field1,field2\r\nab,cd\r\n"},
        {"the default layout", {}, "",
            std::string("Smith") + std::string(20, ' ') + "\r\n" + std::string(15, ' ') + "\r\n"
                + "12.50   \r\n" + std::string(20, ' ') + "\r\n" + std::string(15, ' ') + "\r\n"
                + "NY\r\n" + std::string(20, ' ') + "\r\n" + std::string(50, ' ') + "\r\n",
            "Smith,,12.50,,,NY,,\r\n"},
        {"right and left alignment with pads", {"--lines=record"},
            "column,length,align,pad\r\nname,6,,\r\namount,6,right,0\r\ncode,4,left,*\r\n",
            "Ann   001200AB**\r\n  Bo  000000****\r\n",
            "name,amount,code\r\nAnn,1200,AB\r\n\"  Bo\",,\r\n"},
        {"a right slot keeps its trailing blanks", {"--lines=record", "--line-end=lf"},
            "column,length,align\r\nx,5,right\r\n", "  a b\n ab  \n", "x\r\na b\r\n\"ab  \"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.dat", c.input);
        std::vector<std::string> arguments = {"-r"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        if (!c.layout.empty()) {
            dir.write("layout.csv", c.layout);
            arguments.push_back("--layout=layout.csv");
            // With a layout file the header row takes the file's column names, so the expected CSV
            // of these cases starts with them and not with field1, field2.
            arguments.push_back("--header");
        }
        arguments.push_back("in.dat");
        arguments.push_back("out.csv");
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read("out.csv"), c.csv);
    }
}

// Rows are written record by record, so those before the bad record stay in the output, while the
// bad one leaves nothing, not even its good fields: "fgh" is read whole in two cases and appears
// in neither CSV.
TEST(ReverseProgram, AShortOrMisshapenRecordIsBadRecordLengthAfterTheRowsBeforeIt)
{
    // Records and fields count from 1, and a missing line end is charged to the slot before it.
    // With widths 3,2 and a record a line, "fgh" fills slot 1 and the CR LF after it is taken as
    // the two bytes of slot 2; the next bytes, "i" and CR, are no line end, hence record 2, field
    // 2. An end mark followed by "c" is likewise data: the two bytes fill the slot, and its line
    // end is missing.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        std::string csv;
        std::string error;
    } cases[] = {
        {"ends inside a slot", {"-w", "3,2"}, "abc\r\nde\r\nfg", "abc,de\r\n", "record 2, field 1"},
        {"ends before a slot's line end", {"-w", "3,2"}, "abc\r\nde\r\nfgh\r\nij", "abc,de\r\n",
            "record 2, field 2"},
        {"ends after a slot's line end", {"-w", "3,2"}, "abc\r\nde\r\nfgh\r\n", "abc,de\r\n",
            "record 2, field 2"},
        {"ends before the record's line end", {"-w", "3,2", "--lines=record"}, "abcde", "",
            "record 1, field 2"},
        {"a line end in the wrong place", {"-w", "3,2", "--lines=record"}, "abcde\r\nfgh\r\ni\r\n",
            "abc,de\r\n", "record 2, field 2"},
        {"an LF file read as CR LF", {"-w", "2,2"}, "ab\ncd\nef\ngh\n", "", "record 1, field 1"},
        {"an end mark with more after it", {"-w", "2"},
            "ab\r\n\x1a"
            "c",
            "ab\r\n", "record 2, field 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("old.dat", c.input);
        std::vector<std::string> arguments = {"-r"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("old.dat");
        arguments.push_back("out.csv");
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, 59);
        EXPECT_EQ(run.errors, "tidemark: old.dat: " + c.error + ": Bad record length\n");
        EXPECT_EQ(dir.read("out.csv"), c.csv);
    }
}

// The header does not depend on there being a record, so it is written for an empty input too.
TEST(ReverseProgram, AnEmptyInputGivesAnEmptyOutputOrTheHeaderAlone)
{
    test::TempDirectory dir;
    dir.write("empty.dat", "");
    CommandResult run = runIn(dir, {"-r", "-w", "4,4", "empty.dat", "out.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(dir.exists("out.csv"));
    EXPECT_EQ(dir.read("out.csv"), "");
    run = runIn(dir, {"-r", "--header", "-w", "4,4", "empty.dat", "out.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("out.csv"), "field1,field2\r\n");
    // A lone end mark is no record either.
    dir.write("mark.dat", "\x1a");
    // out.csv still holds the header from the run before, so the empty result also shows that old
    // contents are replaced.
    run = runIn(dir, {"-r", "-w", "4,4", "mark.dat", "out.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("out.csv"), "");
}

// A stop differs from an input that ends early: the unfinished third record is dropped without a
// message, and the status is that of the signal, not 59.
TEST(ReverseProgram, BothDirectionsStopBetweenRecordsAndKeepTheOutputLock)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string input; // two whole records and the start of a third
        std::string output;
    } cases[] = {
        {"-r", {"-r", "-w", "2,1"}, "ab\r\nc\r\nde\r\nf\r\ngh", "ab,c\r\nde,f\r\n"},
        {"--csv", {"--csv", "-w", "2,1"}, "ab,c\r\nde,f\r\ngh,", "ab\r\nc\r\nde\r\nf\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        CommandRun::Options options;
        options.arguments = c.options;
        // The input comes through standard input so that the test can hold it open. If it ended
        // after the third record's first bytes, the run would finish by itself before the signal.
        options.arguments.insert(options.arguments.end(), {"-", "out.txt"});
        options.directory = dir.path();
        options.input = c.input;
        options.keepInputOpen = true;
        CommandRun run(options);
        // The third record is being read when the signal comes: the program waits for input,
        // holding its output.
        ASSERT_TRUE(run.waitFor([&] { return test::blockedInPoll(run.pid()); }, 10000));
        // An empty input is enough, since the second run must be refused for its output. The first
        // option of the case makes it run in the same direction as the first.
        dir.write("other.in", "");
        CommandResult second = runIn(dir, {c.options[0], "-w", "2,1", "other.in", "out.txt"});
        EXPECT_EQ(second.status, 70);
        EXPECT_EQ(second.errors, "tidemark: out.txt: Permission denied\n");
        // Sent only after the second run has ended, so the first still held out.txt throughout
        // that attempt.
        run.kill(SIGTERM);
        EXPECT_EQ(run.wait(), 128 + SIGTERM);
        EXPECT_EQ(run.errors(), "");
        // Two whole records and nothing of the third; this also shows that the refused run did not
        // empty or change the file.
        EXPECT_EQ(dir.read("out.txt"), c.output);
    }
}

// No widths are given, so every run uses the default layout. The way back is exact only if the
// blanks trimmed from each slot are all put back when the CSV is converted again.
TEST(ReverseProgram, TheDialoguesSampleGoesBackToCsvAndForwardAgainByteForByte)
{
    test::TempDirectory dir;
    const std::string sample = test::sourceFile("tests/data/CUSTOMER.DAT");
    dir.write("CUSTOMER.DAT", sample);
    ASSERT_EQ(runIn(dir, {"-r", "CUSTOMER.DAT", "back.csv"}).status, 0);
    // Both readers take the CSV back: its values hold no double quote.
    ASSERT_EQ(runIn(dir, {"--csv", "back.csv", "csv.dat"}).status, 0);
    // Without --csv the same file goes through the other CSV reader, and both outputs must equal
    // the sample.
    ASSERT_EQ(runIn(dir, {"back.csv", "basic.dat"}).status, 0);
    EXPECT_EQ(dir.read("csv.dat"), sample);
    EXPECT_EQ(dir.read("basic.dat"), sample);
}

// The values of the peer test: blanks at either end, the delimiters, quotes, line feeds inside,
// UTF-8, numbers. Miller and csvkit read a CR LF inside quotes as LF, so the values hold LF only.
const std::vector<std::vector<std::string>> PeerRows = {
    {"name", "city", "amount", "note"},
    {"Ann Smith", "New York", "1200.50", "plain"},
    {"  Bo", "Zo\u00eb M\u00fcller", "7", "say \"hi\""},
    {"x,y", "", "-3", "two\nlines"},
    {"tab\tinside", "trail ", "0.5", ""},
    {"", "", "", ""},
    {"\"", "a\"b", "1e3", ","},
};

TEST(ReverseProgram, TheCsvItWritesReadsBackTheSameInPythonMillerAndCsvkit)
{
    test::TempDirectory dir;
    // The fixed-width file: the values (without the header row) in record lines of 12 bytes.
    std::string layout = "column,length\r\n";
    // The header row of the values becomes the column names, and --header brings it back as the
    // first CSV row.
    for (const std::string& name : PeerRows.front())
        layout += name + ",12\r\n";
    dir.write("layout.csv", layout);
    std::string fixed;
    for (std::size_t r = 1; r < PeerRows.size(); ++r) {
        // Widths count bytes, not characters, and no value may exceed 12, or the unsigned
        // subtraction for the padding would wrap. "Zoë Müller" has 10 characters but takes exactly
        // 12 bytes, so it gets no padding.
        for (const std::string& value : PeerRows[r])
            fixed += value + std::string(12 - value.size(), ' ');
        fixed += "\r\n";
    }
    // A value that ends in a blank keeps it only in a right slot; here the left slot trims it.
    std::vector<std::vector<std::string>> expected = PeerRows;
    // Row 4 counts the header as row 0. Only the copy changes; the input was built from the
    // untrimmed value.
    expected[4][1] = "trail";
    dir.write("in.dat", fixed);
    CommandResult run = runIn(
        dir, {"-r", "--layout=layout.csv", "--lines=record", "--header", "in.dat", "out.csv"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string path = dir.file("out.csv");
    // The three readers are held to one text, so they must agree with each other as well as with
    // the values.
    const std::string rows = test::jsonRows(expected);
    EXPECT_EQ(test::pythonCsvRows(path), rows);
    EXPECT_EQ(test::millerCsvRows(path), rows);
    EXPECT_EQ(test::csvkitCsvRows(path), rows);
}

} // namespace
} // namespace tidemark
