// The --csv reader through the real program, held against Python's csv module: for each input,
// the fixed-width file and the diagnostic that the rows of csv.reader call for.

#include "support/CommandRun.h"
#include "support/PeerTools.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;
using test::runIn;

// The conversion that the rows of Python's csv.reader call for: each value cut or padded with
// blanks to its slot, a line and CR LF a field; at the first row of another length than the
// slots, the output so far and the diagnostic that names the row's first line and its first
// missing field (one past the last slot for a long row), with the row's length in words. Python
// counts a row's lines as the program does: at every LF, and at every CR that no LF follows.
constexpr const char* Oracle = R"(
import csv, sys
csv.field_size_limit(sys.maxsize)
source, target, name, widths = sys.argv[1], sys.argv[2], sys.argv[3], [int(w) for w in sys.argv[4].split(',')]
out = bytearray()
error = ''
with open(source, newline='', encoding='latin-1') as f:
    reader = csv.reader(f)
    lines_before = 0
    record = 0
    for row in reader:
        first_line = lines_before + 1
        lines_before = reader.line_num
        if not row:
            continue
        record += 1
        if len(row) != len(widths):
            field = len(row) + 1 if len(row) < len(widths) else len(widths) + 1
            detail = ('%d of %d fields in the row' % (len(row), len(widths)) if len(row) < len(widths)
                      else 'more than %d fields in the row' % len(widths))
            error = 'tidemark: %s:%d: record %d, field %d: Bad record length (%s)\n' % (
                name, first_line, record, field, detail)
            break
        for value, width in zip(row, widths):
            out += value.encode('latin-1')[:width].ljust(width, b' ') + b'\r\n'
with open(target, 'wb') as f:
    f.write(bytes(out))
sys.stdout.write(error)
)";

TEST(CsvProgram, GivesTheFieldsOfPythonsCsvReader)
{
    const struct {
        const char* name;
        std::string input;
        const char* widths;
    } cases[] = {
        {"doubled quotes", "\"He said \"\"hi\"\"\",x\r\n\"\"\"\",\"\"\r\n", "12,3"},
        {"quoted CR LF, LF and CR", "\"two\r\nlines\",\"a\nb\"\r\n\"c\rd\",e\r\n", "10,4"},
        {"blanks are data", "  a  , b\t\r\n\" q \",   \r\n", "6,6"},
        {"empty lines are skipped", "\r\n\na,b\r\n\r\n\r\n\nc,d\n\r", "3,3"},
        {"every line end", "a,b\rc,d\ne,f\r\ng,h", "2,2"},
        {"every byte is data",
            std::string("\x00"
                        "a,\x1a"
                        "b\r\n\x1a,\xff\r\n",
                11),
            "3,3"},
        {"an open quote ends at the end", "a,\"b,c\r\nd", "3,10"},
        {"text after a closing quote", "\"a\"b\"c,\"x\"  \r\n", "6,6"},
        {"a quote inside an unquoted value", "a\"b,c\"\"d\r\n", "5,5"},
        {"values cut to their slots", "abcdefgh,ijk\r\n", "3,2"},
        {"a short row", "a,b,c\r\nd,e,f\r\n\r\n\"g\r\nh\",i\r\nj,k,l\r\n", "2,2,2"},
        {"a long row", "a,b\r\nc,d,e,f\r\n", "2,2"},
        {"a row of one empty field", "\"\"\r\nx\r\n", "2"},
        {"an empty row among one-slot rows", "a\r\n\r\nb\r\n", "2"},
        {"one empty field is too short", ",\r\n\"\"\r\n", "1,1"},
        {"nothing at all", "", "4"},
        {"only empty lines", "\r\n\n\r", "4"},
        {"a comma at the very end", "a,", "2,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory dir;
        dir.write("in.csv", c.input);
        test::ToolRun oracle = test::runTool({"python3", "-c", Oracle, dir.file("in.csv"),
            dir.file("expected.dat"), "in.csv", c.widths});
        ASSERT_EQ(oracle.status, 0);
        CommandResult run
            = runIn(dir, {"--csv", "-q", std::string("--widths=") + c.widths, "in.csv", "out.dat"});
        EXPECT_EQ(run.errors, oracle.output);
        EXPECT_EQ(run.status, oracle.output.empty() ? 0 : 59);
        EXPECT_EQ(dir.read("out.dat"), dir.read("expected.dat"));
    }
}

TEST(CsvProgram, AValueLongerThanAnyBufferPassesWithItsSlotsBytesOnly)
{
    // Values far longer than the read buffer, quoted and unquoted, with doubled quotes and line
    // ends inside, across the buffer's edges.
    std::string big(300000, 'x');
    std::string quoted
        = "\"" + std::string(100000, 'y') + "\"\"\r\n" + std::string(100000, 'z') + "\"";
    std::string input = "a," + big + "\r\n" + quoted + ",b\r\n" + big + big + ",c";
    test::TempDirectory dir;
    dir.write("in.csv", input);
    test::ToolRun oracle = test::runTool(
        {"python3", "-c", Oracle, dir.file("in.csv"), dir.file("expected.dat"), "in.csv", "4,5"});
    ASSERT_EQ(oracle.status, 0);
    CommandResult run = runIn(dir, {"--csv", "-q", "-w", "4,5", "in.csv", "out.dat"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(dir.read("out.dat"), dir.read("expected.dat"));
}

} // namespace
} // namespace tidemark
