// --infer through the real program: the layout file it writes for a table of inputs, and its
// errors.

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

// The options go behind the file names, so the runs also show that they are taken there. The
// layout is compared byte for byte: its lines end in CRLF even where the input has bare LF, and an
// empty error stream means that no warning came.
TEST(InferProgram, TheLayoutHasEachColumnsLongestValueAndItsName)
{
    // A column's length is the greatest byte count over its rows, and its start is the sum of the
    // lengths before it. In the first case "ab" and "d" give 2, "c" and "efg" give 3, so the
    // starts are 0 and 2. An empty column still gets 1, since a slot of 0 is refused when a layout
    // is read. Under --csv the doubled quotes count once, which makes b "q" c 7 bytes, and the
    // blanks around x count, which makes 5.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> options;
        std::string layout;
    } cases[] = {
        {"numbered columns", "ab,c\r\nd,efg\r\n", {},
            "column,start,length\r\nfield1,0,2\r\nfield2,2,3\r\n"},
        {"the header's names, whose lengths do not count", "name,a long title\nAnn,x\nBo,yy\n",
            {"--header"}, "column,start,length\r\nname,0,3\r\na long title,3,2\r\n"},
        {"the longest row decides the columns; empty ones are 1 wide", "a\nb,,c\n\n", {},
            "column,start,length\r\nfield1,0,1\r\nfield2,1,1\r\nfield3,2,1\r\n"},
        {"columns the header does not reach are numbered", "n\nab,cd\n", {"--header"},
            "column,start,length\r\nn,0,2\r\nfield2,2,2\r\n"},
        {"names quoted as CSV needs them", "\"last, first\",\" pad\",x\"y\n1,2,3\n", {"--header"},
            "column,start,length\r\n\"last, first\",0,1\r\n\" pad\",1,1\r\n\"x\"\"y\",2,1\r\n"},
        {"the BASIC rules: blanks around unquoted values go, quotes are no part",
            "  abc  ,\"q, r\"\r\n", {}, "column,start,length\r\nfield1,0,3\r\nfield2,3,4\r\n"},
        {"a quoted line end is data, a comma at the end an empty field", "\"a\nb\",c,", {},
            "column,start,length\r\nfield1,0,3\r\nfield2,3,1\r\nfield3,4,1\r\n"},
        {"a header alone", "x,y\n", {"--header"}, "column,start,length\r\nx,0,1\r\ny,1,1\r\n"},
        {"lengths in the bytes of --encoding", "\xC3\xA9t\xC3\xA9,\xE2\x94\x80\n", {"-e", "CP437"},
            "column,start,length\r\nfield1,0,3\r\nfield2,3,1\r\n"},
        {"--csv: doubled quotes, blanks as data, a quoted line end, empty lines skipped",
            "a,\"b \"\"q\"\" c\"\r\n\r\n  x  ,\r\n\"x\ny\",\n", {"--csv"},
            "column,start,length\r\nfield1,0,5\r\nfield2,5,7\r\n"},
        {"--csv with the header's names", "\"n, m\",b\n1,22\n", {"--csv", "--header"},
            "column,start,length\r\n\"n, m\",0,1\r\nb,1,2\r\n"},
        {"--csv with --encoding", "\xC3\xA9t\xC3\xA9,\xE2\x94\x80\n", {"--csv", "-e", "CP850"},
            "column,start,length\r\nfield1,0,3\r\nfield2,3,1\r\n"},
        {"without --encoding bytes as they stand", "\xC3\xA9t\xC3\xA9,\xE2\x94\x80\n", {},
            "column,start,length\r\nfield1,0,5\r\nfield2,5,3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        std::vector<std::string> arguments = {"--infer", "in.csv", "layout.csv"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(dir.read("layout.csv"), c.layout);
    }
}

// A value past the limit is a warning and not an error: the status stays 0 and the layout is still
// written, with the column held to 32767.
TEST(InferProgram, AColumnLongerThanTheWidestSlotGetsItAndTheWarningNamesIt)
{
    test::TempDirectory dir;
    // The second row leaves two fields empty and makes "big" one byte longer than the first row
    // did, so the warning has to give the greatest length, 32769, and not the first one past the
    // limit.
    dir.write("in.csv",
        "notes,short,big\n" + std::string(40000, 'n') + ",x," + std::string(32768, 'b') + "\n,,"
            + std::string(32769, 'b') + "\n");
    // With --csv the 40000 bytes can be measured; the reader used without it stops at such a value
    // with status 5, as a case of the next test shows.
    CommandResult run = runIn(dir, {"--infer", "--csv", "--header", "in.csv", "layout.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors,
        "tidemark: warning: 2 columns hold values longer than 32767 bytes, the widest slot "
        "(notes: 40000, big: 32769)\n");
    // The starts add up the widths as written, not the lengths measured: "short" starts at 32767
    // and "big" at 32767 + 1 = 32768.
    EXPECT_EQ(dir.read("layout.csv"),
        "column,start,length\r\nnotes,0,32767\r\nshort,32767,1\r\nbig,32768,32767\r\n");

    // -q silences the warning and leaves the status at 0.
    run = runIn(dir, {"--infer", "--csv", "--header", "-q", "in.csv", "layout.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

// The statuses are the BASIC error numbers, 62 for input past end and 5 for an illegal function
// call.
TEST(InferProgram, AnInputWithoutARowOrACharacterTheEncodingLacksIsAnError)
{
    // The position is where reading stopped. "\r\n\n\r" holds three line ends, so the line is 4
    // while the record is still 1, as empty lines make no record. The end mark stands in a literal
    // of its own because the "a" after it would be read as another hex digit of the escape.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> options;
        int status;
        std::string errors;
    } cases[] = {
        {"an empty input", "", {}, 62,
            "tidemark: in.csv:1: record 1, field 1: Input past end of file\n"},
        {"only an end mark",
            "\x1A"
            "a,b\n",
            {"--header"}, 62, "tidemark: in.csv:1: record 1, field 1: Input past end of file\n"},
        {"a character CP437 lacks", "a,b\nc,\xE2\x82\xAC\n", {"--encoding=CP437"}, 5,
            "tidemark: in.csv:2: record 2, field 2: Illegal function call (U+20AC has no form in "
            "CP437)\n"},
        {"--csv: only empty lines", "\r\n\n\r", {"--csv"}, 62,
            "tidemark: in.csv:4: record 1, field 1: Input past end of file\n"},
        {"a value longer than the reader takes", std::string(40000, 'x') + "\n", {}, 5,
            "tidemark: in.csv:1: record 1, field 1: Illegal function call\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        std::vector<std::string> arguments = {"--infer", "in.csv", "layout.csv"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.errors);
        // A missing file reads as empty here, so this holds whether no layout was made or one
        // without content.
        EXPECT_EQ(dir.read("layout.csv"), "");
    }
}

} // namespace
} // namespace tidemark
