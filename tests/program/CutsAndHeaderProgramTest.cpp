// Values longer than their slots through the real program: the warning that ends a run that cut
// them, the error that --strict makes of the first, and the header that --header checks against
// the layout's names.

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

// Seven slots of 2 bytes: name, city, notes, and four unnamed ones.
const std::string SevenSlots = "column,length\nname,2\ncity,2\nnotes,2\n,2\n,2\n,2\n,2\n";

// The whole error stream is compared, so the warning has to be its only line, and an empty
// expectation means silence. Cutting values leaves the status at 0 in every case.
TEST(CutsAndHeaderProgram, ARunThatCutValuesEndsWithOneWarningLineAndStatusZero)
{
    // In the case of five named slots, the first record cuts all seven values and the second cuts
    // slots 1 and 7, which makes 9. Slots 1 and 7 lead with 2 each, then slots 2, 3 and 4 follow
    // with 1 each; slots 5 and 6 are part of the 9 but are not listed.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> options;
        // A slot without a name in the layout appears as "field" and its number, counted from 1.
        // The wording changes between one value and several.
        std::string warning;
    } cases[] = {
        {"nothing cut", "ab,cd,ef,gh,ij,kl,mn\n", {}, ""},
        {"one value", "ab,cde,ef,gh,ij,kl,mn\n", {},
            "tidemark: warning: 1 value was cut to fit its slot (city: 1)\n"},
        {"the most-cut first, equal counts in slot order",
            "abc,cd,efg,gh,ij,klm,mn\nab,cd,efg,gh,ij,klm,mn\n", {},
            "tidemark: warning: 5 values were cut to fit their slots (notes: 2, field 6: 2, "
            "name: 1)\n"},
        {"at most five slots named, all values counted",
            "abc,cde,efg,ghi,ijk,klm,mno\nabc,cd,ef,gh,ij,kl,mno\n", {},
            "tidemark: warning: 9 values were cut to fit their slots (name: 2, field 7: 2, "
            "city: 1, notes: 1, field 4: 1)\n"},
        {"--quiet leaves it out", "abc,cd,ef,gh,ij,kl,mn\n", {"--quiet"}, ""},
        {"-q leaves it out", "abc,cd,ef,gh,ij,kl,mn\n", {"-q"}, ""},
        {"the header is not counted", "name,city,notes,f4,f5,f6,f7\nabc,cd,ef,gh,ij,kl,mn\n",
            {"--header"}, "tidemark: warning: 1 value was cut to fit its slot (name: 1)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        dir.write("lay.csv", SevenSlots);
        std::vector<std::string> arguments = {"-l", "lay.csv", "in.csv", "out"};
        // The options come after the file names here, so these runs also rely on options being
        // accepted behind the operands.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.warning);
    }

    // Without a layout file, the slots are numbered.
    test::TempDirectory dir;
    // Every value is one byte too long: abc and fgh for 2 bytes, de and ij for 1. Both slots reach
    // 2 cuts, so the tie is listed in slot order.
    dir.write("in.csv", "abc,de\nfgh,ij\n");
    CommandResult run = runIn(dir, {"-w", "2,1", "in.csv", "out"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors,
        "tidemark: warning: 4 values were cut to fit their slots (field 1: 2, field 2: 2)\n");
}

// Output ends at a record boundary, not at the failing value. In the third record of "after whole
// records", Cy fits its slot, yet only the two records before it are expected in the output. The
// same holds for Bo in the case with a line for each field.
TEST(CutsAndHeaderProgram, StrictMakesTheFirstCutError50AndKeepsTheRecordsBeforeIt)
{
    // The empty align and pad of name give left alignment with blanks, as "Bo  " shows. Every city
    // that reaches the output is exactly 3 bytes long, so the pad character _ appears in no
    // expectation.
    const std::string layout = "column,length,align,pad\nname,4,,\ncity,3,right,_\n";
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> options;
        std::string errors;
        std::string output;
    } cases[] = {
        {"the first record", "Annabel,Oslo\n", {},
            "tidemark: in.csv:1: record 1, field 1 (name): FIELD overflow (7 bytes into 4)\n", ""},
        {"a later record", "Ann,Oslo\n", {"--lines=record"},
            "tidemark: in.csv:1: record 1, field 2 (city): FIELD overflow (4 bytes into 3)\n", ""},
        {"after whole records", "Ann,Rom\nBo,Nis\n\"Cy\",\"Bergen\"\n", {"--lines=record"},
            "tidemark: in.csv:3: record 3, field 2 (city): FIELD overflow (6 bytes into 3)\n",
            "Ann Rom\r\nBo  Nis\r\n"},
        {"the line where the value begins", "Ann,Rom\nBo,\"N\ni\ns\"\n", {"--line-end=lf"},
            "tidemark: in.csv:2: record 2, field 2 (city): FIELD overflow (5 bytes into 3)\n",
            "Ann \nRom\n"},
        {"records counted from the header", "Name,City\nAnn,Rome\n", {"--header"},
            "tidemark: in.csv:2: record 2, field 2 (city): FIELD overflow (4 bytes into 3)\n", ""},
        {"the header itself is not stored", "NameLong,CityLong\nAnn,Rom\n",
            {"--header", "-w", "4,3"}, "", "Ann \r\nRom\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        dir.write("lay.csv", layout);
        std::vector<std::string> arguments = {"--strict", "in.csv", "out"};
        // A case that brings its own -w runs without the layout file. Its slots then have no
        // names, so the header NameLong,CityLong has nothing to differ from, and its long names
        // cause no overflow.
        bool widths = std::find(c.options.begin(), c.options.end(), "-w") != c.options.end();
        if (!widths)
            arguments.insert(arguments.end(), {"-l", "lay.csv"});
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CommandResult run = runIn(dir, arguments);
        // The status is derived from the expected errors: none means 0, and any message in this
        // table means 50.
        EXPECT_EQ(run.status, c.errors.empty() ? 0 : 50);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(dir.read("out"), c.output);
    }
}

// A short line is reported at its first missing field, which has a name in the layout; a long line
// at field 3, one past the last slot, which has none. An empty line counts as one empty field,
// hence "1 of 2". Records before the bad line stay in the output.
TEST(CutsAndHeaderProgram, StrictMakesALineThatIsNotOneRecordError59)
{
    // Two slots of one byte named a and b, a record a line.
    const struct {
        const char* name;
        std::string input;
        // Given for each case, because this table mixes 0, 59 and 50 and the status cannot be told
        // from whether a message is expected.
        int status;
        std::string errors;
        std::string output;
        // Set by the cases whose first line is a header; that line is held to the same field count
        // and is counted as record 1.
        bool header = false;
    } cases[] = {
        {"every line one record", "1,2\n3,4\n", 0, "", "12\r\n34\r\n"},
        {"CR LF line ends, and no line end after the last", "1,2\r\n3,4", 0, "", "12\r\n34\r\n"},
        {"line ends inside quotes are data", "\"\n\",\"\r\"\n", 0, "", "\n\r\r\n"},
        {"a short line", "1,2\n3\n4\n", 59,
            "tidemark: in.csv:2: record 2, field 2 (b): Bad record length (1 of 2 fields on the "
            "line)\n",
            "12\r\n"},
        {"a long line", "1,2\n3,4,5\n6,7\n", 59,
            "tidemark: in.csv:2: record 2, field 3: Bad record length (more than 2 fields on the "
            "line)\n",
            "12\r\n"},
        {"a long first line", "1,2,3,4\n", 59,
            "tidemark: in.csv:1: record 1, field 3: Bad record length (more than 2 fields on the "
            "line)\n",
            ""},
        {"an empty line", "1,2\n\n3,4\n", 59,
            "tidemark: in.csv:2: record 2, field 2 (b): Bad record length (1 of 2 fields on the "
            "line)\n",
            "12\r\n"},
        {"the record's first line, where a quoted value spans lines", "1,2\n\"\n\"\n", 59,
            "tidemark: in.csv:2: record 2, field 2 (b): Bad record length (1 of 2 fields on the "
            "line)\n",
            "12\r\n"},
        {"the header's line too", "a\n1,2\n", 59,
            "tidemark: in.csv:1: record 1, field 2 (b): Bad record length (1 of 2 fields on the "
            "line)\n",
            "", true},
        {"a header of one line", "a,b\n1,2\n", 0, "", "12\r\n", true},
        {"a cut before the line is checked", "123,4\n", 50,
            "tidemark: in.csv:1: record 1, field 1 (a): FIELD overflow (3 bytes into 1)\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        dir.write("lay.csv", "column,length\na,1\nb,1\n");
        // With --lines=record the two one-byte slots of a record share one output line, so 1,2
        // becomes 12 and CR LF.
        std::vector<std::string> arguments
            = {"--strict", "-l", "lay.csv", "--lines=record", "in.csv", "out"};
        if (c.header)
            arguments.push_back("--header");
        CommandResult run = runIn(dir, arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(dir.read("out"), c.output);
    }
}

// Names are compared without regard to case or to blanks around them, so " NAME " matches name and
// "city" with a tab matches City. The third slot has no name and accepts any header text, even
// none.
TEST(CutsAndHeaderProgram, AHeaderIsCheckedAgainstTheLayoutBeforeTheOutputIsOpened)
{
    const std::string layout = "column,length\nname,4\nCity,4\n,4\n";
    const struct {
        const char* name;
        std::string input;
        std::string errors; // empty: the header matches
    } cases[] = {
        {"the same names", "name,City,x\nAnn,Oslo,1\n", ""},
        {"case and blanks around a name do not count", " NAME ,\"city\t\",anything\nAnn,Oslo,1\n",
            ""},
        {"an unnamed slot takes any name", "name,city,\nAnn,Oslo,1\n", ""},
        {"another name", "name,town,x\nAnn,Oslo,1\n",
            "tidemark: in.csv:1: field 2 of the header is 'town', the layout names it 'City'\n"},
        {"the line where the name begins", "\"na\nme\",City,x\nAnn,Oslo,1\n",
            "tidemark: in.csv:1: field 1 of the header is 'na'$'\\n''me', the layout names it "
            "'name'\n"},
        {"a header on two lines", "name\nCityX,x\nAnn,Oslo,1\n",
            "tidemark: in.csv:2: field 2 of the header is 'CityX', the layout names it 'City'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        dir.write("lay.csv", layout);
        // Existing content shows whether the output was touched: it must survive a header that
        // does not match and be fully replaced when the header does.
        dir.write("out", "old");
        CommandResult run
            = runIn(dir, {"-l", "lay.csv", "--header", "--lines=record", "in.csv", "out"});
        if (c.errors.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.errors, "");
            // Each value is padded to 4 bytes: Ann gets one blank, Oslo none and 1 three. The
            // header leaves no line of its own.
            EXPECT_EQ(dir.read("out"), "Ann Oslo1   \r\n");
        } else {
            EXPECT_EQ(run.status, 2);
            // The mismatch ends with status 2, and the help hint follows the message, unlike the
            // errors found in the data of the tests above.
            EXPECT_EQ(run.errors, c.errors + TryHelp);
            EXPECT_EQ(dir.read("out"), "old");
        }
    }
}

TEST(CutsAndHeaderProgram, AHeaderOnlyOrAnEmptyInputGivesAnEmptyOutput)
{
    // An input of no bytes is accepted even though --header is given, and ends like one that holds
    // the header alone.
    for (std::string input : {"", "name,city\n"}) {
        SCOPED_TRACE(input);
        test::TempDirectory dir;
        dir.write("in.csv", input);
        dir.write("lay.csv", "column,length\nname,4\ncity,4\n");
        CommandResult run = runIn(dir, {"-l", "lay.csv", "--header", "in.csv", "out"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        // Existence is checked apart from the content, because the rule is that an empty file is
        // made, not that none is.
        EXPECT_TRUE(dir.exists("out"));
        EXPECT_EQ(dir.read("out"), "");
    }
    // A header shorter than the layout is the input's error; the output is not made.
    test::TempDirectory dir;
    dir.write("in.csv", "name\n");
    dir.write("lay.csv", "column,length\nname,4\ncity,4\n");
    CommandResult run = runIn(dir, {"-l", "lay.csv", "--header", "in.csv", "out"});
    EXPECT_EQ(run.status, 62);
    EXPECT_EQ(run.errors, "tidemark: in.csv:2: record 1, field 2 (city): Input past end of file\n");
    EXPECT_FALSE(dir.exists("out"));
}

} // namespace
} // namespace tidemark
