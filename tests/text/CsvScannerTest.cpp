/*
 * Checks the CSV scanner's two ways of reading against each other and against tables of expected
 * rows. generalRows() drives step() over windows of a chosen size, while mixedRows() tries
 * scanRecord() between rows and falls back to step() for whatever it declines. Both gather partial
 * values until a boundary closes the field or the row, and both end with finish(), which delivers
 * a last row that has no line end. The step() path is held to the tables first, and then serves as
 * the reference for the fast path.
 */
#include "text/CsvScanner.h"
#include "text/CsvRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Equality covers the line as well as the fields, so comparing the rows of two readers also
// compares the line on which each row begins.
struct LinedRow {
    std::uint64_t line = 0;
    std::vector<std::string> fields;
    bool operator==(const LinedRow&) const = default;
};

// The rows of `input` through step() alone, fed in windows of `windowSize` bytes.
std::vector<LinedRow> generalRows(std::string_view input, std::size_t windowSize)
{
    std::vector<LinedRow> rows;
    CsvScanner scanner;
    std::string value;
    std::vector<std::string> fields;
    // A step may bring only part of a value, so the parts pile up until a boundary arrives. A Row
    // boundary closes the last field and the row together.
    auto take = [&](const CsvScanner::Step& step) {
        value += step.value;
        if (step.boundary == CsvScanner::Boundary::None)
            return;
        fields.push_back(std::move(value));
        // A moved-from string has an unspecified content, so it is cleared before the next field
        // is gathered.
        value.clear();
        if (step.boundary == CsvScanner::Boundary::Row) {
            rows.push_back({scanner.rowLine(), std::move(fields)});
            fields.clear();
        }
    };
    std::size_t at = 0;
    while (at < input.size()) {
        std::string_view window = input.substr(at, windowSize);
        while (!window.empty()) {
            CsvScanner::Step step = scanner.step(window);
            // A step may consume nothing if it yields a value or a boundary instead. One that did
            // none of these would repeat forever on the same window.
            EXPECT_GT(
                step.consumed + step.value.size() + (step.boundary != CsvScanner::Boundary::None),
                0u);
            window.remove_prefix(step.consumed);
            at += step.consumed;
            take(step);
        }
    }
    // Called even when the input ended with a line end; the step then has no boundary and adds
    // nothing. For "a,b\r\nc,d" this is what delivers the second row.
    take(scanner.finish());
    return rows;
}

// The rows through scanRecord() for `fields` fields wherever it takes a row, step() elsewhere,
// over the whole input as one window.
std::vector<LinedRow> mixedRows(std::string_view input, std::size_t fields, std::size_t& fastRows)
{
    std::vector<LinedRow> rows;
    CsvScanner scanner;
    std::vector<std::string_view> values(fields);
    std::string value;
    std::vector<std::string> collected;
    fastRows = 0;
    std::size_t at = 0;
    for (;;) {
        std::string_view window = input.substr(at);
        std::size_t consumed = 0;
        // scanRecord() is asked only between rows, since it takes whole rows. At the end of the
        // input it sees an empty window and must not report a record there, or the loop would not
        // end.
        if (scanner.betweenRows()
            && scanner.scanRecord(window, values, consumed) == CsvScanner::FastResult::Record) {
            // The views are copied into strings here, because the next call fills the same array
            // again.
            rows.push_back({scanner.rowLine(), {values.begin(), values.end()}});
            ++fastRows;
            at += consumed;
            continue;
        }
        // After a refusal `consumed` is not added to `at`, so step() reads the row from the same
        // place.
        CsvScanner::Step step = window.empty() ? scanner.finish() : scanner.step(window);
        at += step.consumed;
        value += step.value;
        if (step.boundary != CsvScanner::Boundary::None) {
            collected.push_back(std::move(value));
            value.clear();
            if (step.boundary == CsvScanner::Boundary::Row) {
                rows.push_back({scanner.rowLine(), std::move(collected)});
                collected.clear();
            }
        }
        // Tested only after the step has been handled, so that a row delivered by finish() is
        // still stored.
        if (window.empty())
            break;
    }
    return rows;
}

Rows withoutLines(const std::vector<LinedRow>& rows)
{
    Rows plain;
    for (const LinedRow& row : rows)
        plain.push_back(row.fields);
    return plain;
}

// The rows that Python's csv.reader gives for the same bytes (its default dialect, the file
// opened with newline=''), less the empty rows of empty lines.
const struct {
    std::string input;
    // A quote opens a quoted part only as the first byte of a field: a,"b"c,d gives bc, while
    // a,b"c"d keeps its quotes. An empty line gives no row, but a lone quote gives a row with one
    // empty field.
    Rows rows;
} ReaderCases[] = {
    {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
    {"\"a\"\"b\",c", {{"a\"b", "c"}}},
    {"\"a\r\nb\",c\n", {{"a\r\nb", "c"}}},
    {" a , b ", {{" a ", " b "}}},
    {"\n\na\n\r\n\rb", {{"a"}, {"b"}}},
    {"a,\"b", {{"a", "b"}}},
    {"a,\"b\"c,d", {{"a", "bc", "d"}}},
    {"a,b\"c\"d", {{"a", "b\"c\"d"}}},
    {"\"a\"  ,b", {{"a  ", "b"}}},
    {"\r", {}},
    {"", {}},
    {"\"\",x", {{"", "x"}}},
    {",", {{"", ""}}},
    {"a,\r\n", {{"a", ""}}},
    {std::string("\x00"
                 "a,\x1a"
                 "b",
         5),
        {{std::string("\x00"
                      "a",
              2),
            "\x1a"
            "b"}}},
    {"\"a\"\r\"b\"", {{"a"}, {"b"}}},
    {"a\rb\nc", {{"a"}, {"b"}, {"c"}}},
    {"\"abc\"x\"y", {{"abcx\"y"}}},
    {"\"a\"b\"c,d", {{"ab\"c", "d"}}},
    {"a\r\r\nb", {{"a"}, {"b"}}},
    {"\"a\"\"", {{"a\""}}},
    {"\"a\"\"\"", {{"a\""}}},
    {" \"a\"", {{" \"a\""}}},
    {"\"a\r", {{"a\r"}}},
    {"\"", {{""}}},
    {"\"\"", {{""}}},
    {"x,\"", {{"x", ""}}},
    {"a,\n,\n", {{"a", ""}, {"", ""}}},
    {"\"a\" \"b\"", {{"a \"b\""}}},
    {"\"a\"\"b\"\"c\"", {{"a\"b\"c"}}},
    {"\"x\"\"\"y", {{"x\"y"}}},
    {"\n,", {{"", ""}}},
    {"\"\r\n\"\r\n\"\n\r\"\n", {{"\r\n"}, {"\n\r"}}},
};

TEST(CsvScanner, GivesTheRowsOfTheCommonReaderInWindowsOfEverySize)
{
    for (const auto& c : ReaderCases) {
        // Windows of one byte split every \r\n and every doubled quote, so the scanner has to
        // carry its state from call to call. size() + 1 puts the whole input into one window.
        for (std::size_t size :
            {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, c.input.size() + 1}) {
            SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\", windows of " << size);
            EXPECT_EQ(withoutLines(generalRows(c.input, size)), c.rows);
        }
    }
}

TEST(CsvScanner, TheFastPathGivesTheSameRowsAsTheGeneralPath)
{
    for (const auto& c : ReaderCases) {
        // Many of these counts do not match the rows, which makes the scan switch between the two
        // paths; the result has to be the same for each count.
        for (std::size_t fields = 1; fields <= 3; ++fields) {
            SCOPED_TRACE(
                testing::Message() << "input \"" << c.input << "\", " << fields << " fields");
            std::size_t fastRows = 0;
            EXPECT_EQ(
                mixedRows(c.input, fields, fastRows), generalRows(c.input, c.input.size() + 1));
        }
    }
    // The common shapes take the fast path, every row of them.
    const struct {
        std::string input;
        std::size_t fields;
        // In "a,b\rc,d\r" only the first row is fast: the second \r is the last byte, where it
        // cannot be told from the first half of a \r\n. Quoted commas and line ends do not prevent
        // the fast path, and blank lines count as no row.
        std::size_t fastRows;
    } fast[] = {
        {"a,b\r\nc,d\r\n", 2, 2}, {"a,b\nc,d\n", 2, 2}, {"a,b\rc,d\r", 2, 1},
        {"\"a,1\",\"b\r\nc\"\n\"\",x\n", 2, 2}, {"\n\r\n a ,\"\"\n", 2, 1},
        {"a,b\n", 3, 0}, // short: the general path's
        {"a,b,c\n", 2, 0}, // long: the general path's
        {"\"a\"\"\",b\n", 2, 0}, // a doubled quote
        {"a,b", 2, 0}, // no line end yet
    };
    for (const auto& c : fast) {
        SCOPED_TRACE(c.input);
        std::size_t fastRows = 0;
        mixedRows(c.input, c.fields, fastRows);
        EXPECT_EQ(fastRows, c.fastRows);
    }
}

TEST(CsvScanner, TheFastPathReadsLongRowsAcrossBlocksAsTheGeneralPath)
{
    // Rows around and past 64 bytes, the comma or line end on either side of each block edge,
    // with a quote or a wrong field count somewhere in a later block.
    std::vector<std::string> inputs;
    // The lengths lie around multiples of 64. With 63 the first comma is at offset 63, the last
    // byte of the first block; with 64 it opens the second block.
    for (std::size_t length : {62u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        std::string value(length, 'x');
        inputs.push_back(value + "," + value + "\r\n" + value + ",y\n");
        // A row of n commas has n + 1 empty fields, so lengths 62, 63, 64 and 128 match the field
        // counts 63, 64, 65 and 129 tried below.
        inputs.push_back(std::string(length, ',') + "\n" + value + "\r");
        inputs.push_back(value + "\"" + value + ",z\r\n,\r\n");
        inputs.push_back(value + ",\"q\"\n" + value + ",\"q\"\"\"\n");
        inputs.push_back(value + "," + value + "," + value + "\n" + value + "\n");
        inputs.push_back("\n\r\n" + value + ",a\r" + value);
    }
    for (const std::string& input : inputs) {
        for (std::size_t fields : {1u, 2u, 3u, 63u, 64u, 65u, 129u}) {
            SCOPED_TRACE(
                testing::Message() << "input \"" << input << "\", " << fields << " fields");
            std::size_t fastRows = 0;
            EXPECT_EQ(mixedRows(input, fields, fastRows), generalRows(input, input.size() + 1));
        }
    }
    // The comparisons above would also hold if every long row fell back to step(). This count
    // proves that rows of 201 bytes plus line end do take the fast path.
    std::size_t fastRows = 0;
    std::string wide(100, 'w');
    mixedRows(wide + "," + wide + "\r\n" + wide + "," + wide + "\n", 2, fastRows);
    EXPECT_EQ(fastRows, 2u);
}

TEST(CsvScanner, CountsTheLineOnWhichEachRowBegins)
{
    const struct {
        std::string input;
        std::vector<std::uint64_t> lines;
        std::uint64_t lineEnds;
    } cases[] = {
        {"\n\na\n\r\n\rb", {3, 6}, 5},
        {"\"a\r\nb\",c\n\"x\"", {1, 3}, 2},
        {"a\r\r\nb", {1, 3}, 2},
        {"\"\r\n\"\r\n\"\n\r\"\n", {1, 3}, 5},
        {"\"a\r\"\nb", {1, 3}, 2},
        {"a\n\"b\r\r\n\",c\n", {1, 2}, 4},
    };
    for (const auto& c : cases) {
        for (std::size_t size : {std::size_t{1}, std::size_t{2}, c.input.size() + 1}) {
            SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\", windows of " << size);
            std::vector<std::uint64_t> lines;
            for (const LinedRow& row : generalRows(c.input, size))
                lines.push_back(row.line);
            EXPECT_EQ(lines, c.lines);
        }
        std::size_t fastRows = 0;
        std::vector<std::uint64_t> lines;
        for (const LinedRow& row : mixedRows(c.input, 2, fastRows))
            lines.push_back(row.line);
        EXPECT_EQ(lines, c.lines) << c.input;
        // lineEnds() is a total over the input, so a scanner is driven directly here and its
        // values are thrown away.
        CsvScanner scanner;
        std::string_view rest = c.input;
        while (!rest.empty())
            rest.remove_prefix(scanner.step(rest).consumed);
        scanner.finish();
        EXPECT_EQ(scanner.lineEnds(), c.lineEnds) << c.input;
    }
}

TEST(CsvRows, ReadsAWholeTextWithTheLineOfEachRow)
{
    std::vector<CsvRow> rows = readCsvRows("column,length\r\n\r\n\"city\nname\",15\nx,");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].line, 1u);
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"column", "length"}));
    EXPECT_EQ(rows[1].line, 3u);
    EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"city\nname", "15"}));
    EXPECT_EQ(rows[2].line, 5u);
    EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"x", ""}));
    EXPECT_TRUE(readCsvRows("\r\n\n").empty());
}

} // namespace
} // namespace tidemark
