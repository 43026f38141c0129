/*
 * Checks that CSV fields are quoted only where needed and that written rows read back unchanged.
 * appendField() is tested value by value and holdsSpecial() at every position of short strings;
 * appendRow() is then tested together with readCsvRows(), so a change to the quoting rules has to
 * suit both writer and reader.
 */
#include "text/CsvWriter.h"
#include "text/CsvRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

TEST(CsvWriter, QuotesExactlyTheValuesThatAReaderWouldReadOtherwise)
{
    const struct {
        std::string value;
        // Blanks and tabs cause quoting only at the ends of a value, not inside it. An empty field
        // is written as nothing at all.
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\n", "\"lf\n\""},
        {"cr\r", "\"cr\r\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"\ttab", "\"\ttab\""},
        {"tab\t", "\"tab\t\""},
        {"in side", "in side"},
        {"in\tside", "in\tside"},
        {"x'y;z", "x'y;z"},
        {std::string("\x00\x1a\xff", 3), std::string("\x00\x1a\xff", 3)},
    };
    for (const auto& c : cases) {
        std::string out;
        CsvWriter::appendField(out, c.value);
        EXPECT_EQ(out, c.written) << c.value;
        // The value of a single quote grows from one byte to four, so the bound has to cover the
        // doubling as well as the enclosing pair.
        EXPECT_LE(out.size(), CsvWriter::maxFieldBytes(c.value.size()));
    }
}

// The scan for the bytes that make a value quoted looks at every byte, at every length and
// place, whatever the blocks and words it takes them in.
TEST(CsvWriter, FindsAQuoteCommaOrLineEndAtEveryPlaceOfEveryLength)
{
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, 'a');
        EXPECT_FALSE(CsvWriter::holdsSpecial(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (char special : {',', '"', '\r', '\n'}) {
                std::string value = plain;
                value[at] = special;
                EXPECT_TRUE(CsvWriter::holdsSpecial(value))
                    << length << " " << at << " " << int(special);
            }
            // Bytes next to the special ones in value are not taken for them.
            for (char other : {'+', '!', '#', '\x0c', '\x0e', '\x2d', '\xac', '\xa2'}) {
                std::string value = plain;
                // ACh and A2h are the comma and the quote with the top bit set, which a scan of
                // several bytes at once must still tell apart.
                value[at] = other;
                EXPECT_FALSE(CsvWriter::holdsSpecial(value))
                    << length << " " << at << " " << int(other);
            }
        }
    }
}

TEST(CsvWriter, RowsReadBackAsTheyWereWritten)
{
    const std::vector<std::vector<std::string>> rows = {
        {"a", "b", "c"},
        {""},
        {"", ""},
        {" x ", "\"q\"", "1,2", "l\r\nm"},
        {"\n"},
    };
    std::string out;
    for (const auto& row : rows)
        CsvWriter::appendRow(out, std::span<const std::string>(row));
    // A row of one empty field is written as "" because an empty line would read back as no row.
    // Two empty fields need only their comma.
    EXPECT_EQ(out, "a,b,c\r\n\"\"\r\n,\r\n\" x \",\"\"\"q\"\"\",\"1,2\",\"l\r\nm\"\r\n\"\n\"\r\n");
    std::vector<std::vector<std::string>> back;
    for (const CsvRow& row : readCsvRows(out))
        back.push_back(row.fields);
    EXPECT_EQ(back, rows);
}

} // namespace
} // namespace tidemark
