/*
 * Feeds the scanner one window of bytes at a time and checks that it either takes exactly one
 * whole row of the asked number of fields or declines it. For a row taken, the values, the bytes
 * consumed and the line ends counted must all match; for a row declined, nothing more is checked.
 */
#include "conversion/CsvRecordScanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tidemark {
namespace {

// The CSV dialect on the scanner seam: one row a scan, what it consumed and the line ends in it,
// or the word that the general path reads the row.
TEST(CsvRecordScanner, TakesWholeRowsOfTheAskedLengthAndGivesUpOnTheRest)
{
    struct Expected {
        std::vector<std::string> values;
        std::size_t consumed = 0;
        std::uint32_t lineEnds = 0;
    };
    // Quoted line ends count too: in the "quoted delimiters" case 5 + 1 + 6 + 1 bytes make 13
    // consumed, with one line end inside the quotes and one closing the row. A CR last in the
    // window is declined because the next byte, not there yet, could be its LF.
    const struct {
        const char* name;
        std::string window;
        std::size_t fields;
        std::optional<Expected> expected;
    } cases[] = {
        {"a row and the next", "a,b\r\nc,d\r\n", 2, Expected{{"a", "b"}, 5, 1}},
        {"LF", "a,b\nc", 2, Expected{{"a", "b"}, 4, 1}},
        {"CR then more", "a,b\rc", 2, Expected{{"a", "b"}, 4, 1}},
        {"blanks and empty values", " a ,,\r\n", 3, Expected{{" a ", "", ""}, 7, 1}},
        {"quoted delimiters", "\"x,y\",\"1\r\n2\"\n", 2, Expected{{"x,y", "1\r\n2"}, 13, 2}},
        {"quotes inside an unquoted value", "a\"b,c\n", 2, Expected{{"a\"b", "c"}, 6, 1}},
        {"every byte", std::string("\x00\x1a,\xff\n", 5), 2,
            Expected{{std::string("\x00\x1a", 2), "\xff"}, 5, 1}},
        {"a CR last in the window", "a,b\r", 2, std::nullopt},
        {"no line end yet", "a,b", 2, std::nullopt},
        {"a doubled quote", "\"a\"\"b\",c\n", 2, std::nullopt},
        {"bytes after a closing quote", "\"a\"b,c\n", 2, std::nullopt},
        {"an open quote", "\"a,b\n", 2, std::nullopt},
        {"a short row", "a\nb,c\n", 2, std::nullopt},
        {"a long row", "a,b,c\n", 2, std::nullopt},
    };
    // One scanner serves all the cases, so a declined row must leave nothing behind that changes
    // the next scan.
    CsvRecordScanner scanner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size of this vector is how the scanner learns the number of fields wanted.
        std::vector<std::string_view> values(c.fields);
        ScannedRecord record;
        ScanResult result = scanner.scan(c.window, LineEnds::Dos, values, record);
        ASSERT_EQ(result == ScanResult::Record, c.expected.has_value());
        if (!c.expected)
            continue;
        EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), c.expected->values);
        EXPECT_EQ(record.consumed, c.expected->consumed);
        EXPECT_EQ(record.lineEnds, c.expected->lineEnds);
        EXPECT_TRUE(record.standsOnOneLine());
        // The BASIC line end convention passes through untouched.
        EXPECT_EQ(record.convention, LineEnds::Dos);
    }
}

} // namespace
} // namespace tidemark
