// Layout files through the real program: the slots they give, in every form a user writes them,
// and each fault as a usage error that names the file's line.

#include "support/CommandRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;
using test::runIn;
using test::TryHelp;

// The layouts describe the same three slots of 4, 4 and 5 bytes, so the outputs differ just in how
// "amount" is aligned and padded. Two values are cut: "Bergen" to "Berg" and "Cy, Jr" to "Cy, ".
TEST(LayoutFileProgram, ALayoutFileGivesItsSlotsInEveryFormItIsWritten)
{
    // Three records; the values fit slots of 4, 3 and 5, except the cut "Bergen".
    const std::string input = "Ann,Oslo,12\r\nBob,Bergen,7\r\n\"Cy, Jr\",Rome,345\r\n";
    // Cells are found by the header's names, not by their place. A first start of 1 makes the
    // later ones 5 and 9 where a first start of 0 makes them 4 and 8. Without a start a slot
    // follows the one before, and without align and pad it is filled on the right with blanks.
    // Right alignment with pad 0 turns "12" into "00012". The pads given for "city" do not show,
    // since its values fill the 4 bytes.
    const struct {
        const char* name;
        std::string layout;
        std::string output; // with --lines=record
    } cases[] = {
        {"every column, 0-based",
            "column,start,length,align,pad\r\nname,0,4,left,\r\ncity,4,4,,\r\n"
            "amount,8,5,right,0\r\n",
            "Ann Oslo00012\r\nBob Berg00007\r\nCy, Rome00345\r\n"},
        {"columns in another order, 1-based",
            "pad,align,length,start,column\r\n,,4,1,name\r\n*,left,4,5,city\r\n0,right,5,9,"
            "amount\r\n",
            "Ann Oslo00012\r\nBob Berg00007\r\nCy, Rome00345\r\n"},
        {"blank cells take the defaults",
            "column,start,length,align,pad\r\n,,4,,\r\n,,4,,\r\n,,5,,\r\n",
            "Ann Oslo12   \r\nBob Berg7    \r\nCy, Rome345  \r\n"},
        {"without start, align and pad", "column,length\nname,4\ncity,4\namount,5\n",
            "Ann Oslo12   \r\nBob Berg7    \r\nCy, Rome345  \r\n"},
        {"the csvkit schema as in2csv reads it",
            "column,start,length\nname,0,4\ncity,4,4\namount,8,5",
            "Ann Oslo12   \r\nBob Berg7    \r\nCy, Rome345  \r\n"},
        {"a byte order mark, names in any case, blanks around cells",
            "\xEF\xBB\xBF"
            "Column, Length ,ALIGN,Pad\r\nname, 4 ,,\r\ncity,4,Right,\r\n"
            "amount,5, right ,#\r\n",
            "Ann Oslo###12\r\nBob Berg####7\r\nCy, Rome##345\r\n"},
        {"quoted cells, an empty line between rows",
            "\"column\",\"length\",\"pad\"\r\n\"last, first\",4,\"\"\r\n\r\ncity,\"4\",.\r\n"
            "\"the \"\"amount\"\"\",5,\" \"\r\n",
            "Ann Oslo12   \r\nBob Berg7    \r\nCy, Rome345  \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", input);
        dir.write("lay.csv", c.layout);
        // With -q the error stream has to stay empty although values are cut.
        CommandResult run
            = runIn(dir, {"-q", "--layout=lay.csv", "--lines=record", "in.csv", "out"});
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read("out"), c.output);
    }
}

// A fault in the layout ends the run with status 2 before an output file is made, and the message
// is followed by the hint to the help.
TEST(LayoutFileProgram, EachFaultOfALayoutFileIsAUsageErrorNamingItsLine)
{
    std::string tooMany = "column,length\n";
    for (int i = 0; i < 10001; ++i)
        tooMany += "f,1\n";
    const struct {
        const char* name;
        std::string layout;
        std::string what;
    } cases[] = {
        {"a gap", "column,start,length\na,0,3\nb,4,2\n",
            "lay.csv:3: start 4 leaves a gap (expected 3)"},
        {"a gap, 1-based", "column,start,length\na,1,3\nb,5,2\n",
            "lay.csv:3: start 5 leaves a gap (expected 4)"},
        {"an overlap", "column,start,length\na,0,3\nb,3,2\nc,4,1\n",
            "lay.csv:4: start 4 overlaps the slot before (expected 5)"},
        {"a first start other than 0 or 1", "column,start,length\na,2,3\n",
            "lay.csv:2: bad start '2' (the first slot starts at 0 or 1)"},
        {"a bad start", "column,start,length\na,0,3\nb,-3,2\n", "lay.csv:3: bad start '-3'"},
        {"an unknown column", "column,length,width\na,3,3\n", "lay.csv:1: unknown column 'width'"},
        {"a column named twice", "column,length,Length\na,3,3\n",
            "lay.csv:1: duplicate column 'Length'"},
        {"no length column", "column,start\na,0\n", "lay.csv:1: missing column 'length'"},
        {"no name column", "start,length\n0,3\n", "lay.csv:1: missing column 'column'"},
        {"a blank length", "column,length\na,3\nb,\n", "lay.csv:3: missing length"},
        {"a length that is no number", "column,length\na,3\nb,3\nc,x\n",
            "lay.csv:4: bad length 'x'"},
        {"a length of 0", "column,length\na,0\n", "lay.csv:2: bad length '0'"},
        {"a length past the limit", "column,length\na,32768\n", "lay.csv:2: bad length '32768'"},
        {"a signed length", "column,length\na,+3\n", "lay.csv:2: bad length '+3'"},
        {"a bad alignment", "column,length,align\na,3,center\n",
            "lay.csv:2: bad align 'center' (left or right)"},
        {"a pad of two bytes", "column,length,pad\na,3,00\n", "lay.csv:2: bad pad '00' (one byte)"},
        {"a pad of two bytes of UTF-8", "column,length,pad\na,3,\xC3\xA9\n",
            "lay.csv:2: bad pad '\xC3\xA9' (one byte)"},
        {"more cells than the header names", "column,length\na,3,left\n",
            "lay.csv:2: too many cells (3, the header names 2)"},
        {"a line counted inside quotes", "column,length\n\"a\nb\",3\nc,y\n",
            "lay.csv:4: bad length 'y'"},
        {"no rows", "column,start,length\n", "lay.csv:2: no slots"},
        {"an empty file", "", "lay.csv:1: no slots"},
        {"more than 10,000 slots", tooMany, "lay.csv:10002: more than 10000 slots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", "a,b\r\n");
        dir.write("lay.csv", c.layout);
        CommandResult run = runIn(dir, {"-l", "lay.csv", "in.csv", "out"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "tidemark: " + c.what + "\n" + TryHelp);
        EXPECT_FALSE(dir.exists("out"));
    }
}

// Without a character set the pad is measured as the file's bytes stand, and the fault names the
// line. With one the pad is converted first, and the fault names the field instead. ISO-8859-1 has
// e acute but not the shade block, so field 1 is the one reported.
TEST(LayoutFileProgram, APadIsOneByteOfTheFixedWidthFilesCharacterSet)
{
    // The pads of a UTF-8 layout file: the shade block and e acute, one byte each in CP437.
    const std::string layout
        = "column,length,align,pad\nname,6,right,\xE2\x96\x91\nb,3,,\xC3\xA9\n";
    // In CP437 "ab" goes to the right of 6 bytes behind four B0, and "c" to the left of 3 before
    // two 82. The literal is split after the last B0 because "abc" would be read as more hex
    // digits.
    const struct {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string output;
        std::string errors;
    } cases[] = {
        {"CP437 has both", {"-e", "CP437"}, 0,
            "\xB0\xB0\xB0\xB0"
            "abc\x82\x82\r\n",
            ""},
        {"without a character set a pad is one byte", {}, 2, "",
            "tidemark: lay.csv:2: bad pad '\xE2\x96\x91' (one byte)\n" + TryHelp},
        {"a character set that lacks one", {"--encoding=ISO-8859-1"}, 2, "",
            "tidemark: the pad '\xE2\x96\x91' of field 1 (name) is not one byte in 'ISO-8859-1'\n"
                + TryHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", "ab,c\n");
        dir.write("lay.csv", layout);
        std::vector<std::string> arguments = {"-l", "lay.csv", "--lines=record", "in.csv", "out"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(dir.read("out"), c.output);
    }
}

// A line end in a slot's name is shown as $'\n' between two quoted parts, so the message stays on
// one line in both directions of the conversion.
TEST(LayoutFileProgram, ASlotNameInADiagnosticIsQuotedToOneLine)
{
    test::TempDirectory dir;
    dir.write("lay.csv", "column,length\nb,2\n\"na\nme\",2\n");
    dir.write("in.csv", "ab,cde\n");
    // A record is 2 + 2 bytes and a line end. The second one stops after "ef", exactly where the
    // slot with the odd name begins, so the error falls on field 2.
    dir.write("short.dat", "abcd\r\nef");
    CommandResult run = runIn(dir, {"--strict", "-l", "lay.csv", "in.csv", "out"});
    EXPECT_EQ(run.status, 50);
    EXPECT_EQ(run.errors,
        "tidemark: in.csv:1: record 1, field 2 ('na'$'\\n''me'): FIELD overflow (3 bytes into "
        "2)\n");
    run = runIn(dir, {"-r", "-l", "lay.csv", "--lines=record", "short.dat", "back.csv"});
    EXPECT_EQ(run.status, 59);
    EXPECT_EQ(
        run.errors, "tidemark: short.dat: record 2, field 2 ('na'$'\\n''me'): Bad record length\n");
    // The complete record before the short one is kept.
    EXPECT_EQ(dir.read("back.csv"), "ab,cd\r\n");
}

// These messages carry the path as given, with no line number and no hint to the help, unlike a
// fault inside the layout.
TEST(LayoutFileProgram, ALayoutFileThatCannotBeReadIsAFileErrorAndTouchesNoOutput)
{
    const struct {
        const char* name;
        std::string path;
        int status;
        std::string errors;
    } cases[] = {
        {"a missing file", "nope.csv", 53, "tidemark: nope.csv: File not found\n"},
        {"a missing directory", "nodir/lay.csv", 76, "tidemark: nodir/lay.csv: Path not found\n"},
        {"a directory", "sub", 75, "tidemark: sub: Path/File access error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", "a,b\r\n");
        dir.makeDirectory("sub");
        // The old content is the witness: opening the output before the layout was read would have
        // emptied it.
        dir.write("out", "old");
        CommandResult run = runIn(dir, {"--layout", c.path, "in.csv", "out"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(dir.read("out"), "old");
    }
}

// 10000 slots are the most a layout may have; the test of the faults has one more.
TEST(LayoutFileProgram, TheLargestLayoutConvertsAndWidthsAndALayoutAreNotCombined)
{
    test::TempDirectory dir;
    std::string layout = "column,start,length\n";
    std::string record;
    std::string expected;
    // Slots of 2 bytes start at i * 2, the last at 19998. Each "x" is filled with one blank, so a
    // record is 20000 bytes before its line end.
    for (int i = 0; i < 10000; ++i) {
        layout += "f" + std::to_string(i) + "," + std::to_string(i * 2) + ",2\n";
        record += i == 0 ? "x" : ",x";
        expected += "x ";
    }
    dir.write("lay.csv", layout);
    dir.write("in.csv", record + "\n" + record + "\n");
    CommandResult run
        = runIn(dir, {"-l", "lay.csv", "--lines=record", "--line-end=lf", "in.csv", "out"});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("out"), expected + "\n" + expected + "\n");

    // The output has another name than in the first run, so that its absence shows that the
    // refused run made no file.
    run = runIn(dir, {"-w", "3", "-l", "lay.csv", "in.csv", "out2"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "tidemark: cannot combine --widths and --layout\n" + TryHelp);
    EXPECT_FALSE(dir.exists("out2"));
}

} // namespace
} // namespace tidemark
