/*
 * Feeds the scanner one window of bytes at a time and checks the field views, the bytes consumed,
 * the line facts and the line-end convention it gives back. Each row runs on each kernel that
 * kernelsHere lists, so the kernels have to agree with the same table. The first test covers
 * records taken whole and windows refused with ScanResult::General; the second covers what the
 * record still tells after a refusal. The views are copied into strings before they are compared.
 */
#include "conversion/BasicRecordScanner.h"

#include "support/ScanKernels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tidemark {
namespace {

using namespace std::string_literals;

// What a scan should give: nothing for a window the general path must read, else the fields.
struct Scanned {
    std::vector<std::string> values;
    // Bytes from the window's start through the delimiter of the last field taken. "a,b,c\r\n"
    // read for two fields gives 4, since the second comma is included; "a,b\r\n" gives 5.
    std::size_t consumed = 0;
    // Line ends inside quoted values count here too, but not in lineEndFields: a quoted "a\nb"
    // followed by CR LF gives 2 line ends and 1 field ended by one.
    std::uint32_t lineEnds = 0;
    std::uint32_t lineEndFields = 0;
    // True when the last field taken was ended by a line end and not by a comma.
    bool endsAtLineEnd = false;
    // The convention after the scan. An undecided text becomes Dos at a CR LF and Linux at an LF,
    // but a line end inside quotes leaves it undecided.
    LineEnds convention = LineEnds::Undecided;
};

struct ScanCase {
    const char* name;
    std::string window;
    // The number of fields to take is what ends a record, not the line: three fields may span two
    // lines, and two may stop in the middle of one.
    std::size_t fields;
    LineEnds convention;
    std::optional<Scanned> expected; // nothing: the general path reads it
};

std::optional<Scanned> scanWith(const RecordScanner& scanner, const ScanCase& c)
{
    // The scan fills these views in place, so the vector must have its full size beforehand.
    std::vector<std::string_view> values(c.fields);
    ScannedRecord record;
    if (scanner.scan(c.window, c.convention, values, record) != ScanResult::Record)
        return std::nullopt;
    for (std::string_view value : values) {
        // Every value is a view into the window.
        EXPECT_TRUE(value.data() >= c.window.data()
            && value.data() + value.size() <= c.window.data() + c.window.size());
    }
    // The views become strings here, so that the result no longer depends on the window.
    return Scanned{{values.begin(), values.end()}, record.consumed, record.lineEnds,
        record.lineEndFields, record.endsAtLineEnd, record.convention};
}

using test::kernelName;
using test::kernelsHere;

constexpr LineEnds Undecided = LineEnds::Undecided;
constexpr LineEnds Dos = LineEnds::Dos;
constexpr LineEnds Linux = LineEnds::Linux;
const std::optional<Scanned> General = std::nullopt;

// The windows that end early are refused because the next bytes could change the answer: after
// "a,b\r" an LF may follow and belong to the same line end, and after "a,b" the value may go on.
TEST(BasicRecordScanner, TakesTheCommonShapesAndLeavesTheRestToTheGeneralPath)
{
    // The limit counts the opening quote. An unquoted field may hold all MaxFieldText bytes, a
    // quoted one a byte less, hence the substr(1) in the quoted row that passes.
    const std::string longest(BasicRecordScanner::MaxFieldText, 'x');
    // 60 bytes: with a comma, the fields after it begin near the end of a 64-byte block.
    const std::string filler(60, 'f');
    // The filler and its comma take offsets 0 to 60. In the row with the split CR LF, "ab" stands
    // at 61 and 62, the CR at 63 and the LF at 64, the first byte of the next block. It consumes
    // 60 + 1 + 2 + 2 + 3 + 2 = 70 bytes. Windows with a 00h need the s suffix, because a plain
    // literal would end at that byte when made into a string.
    const ScanCase cases[] = {
        // The common shapes.
        {"a record on its line", "a,b\r\n", 2, Undecided, Scanned{{"a", "b"}, 5, 1, 1, true, Dos}},
        {"an LF decides a Linux text", "a,b\nc", 2, Undecided,
            Scanned{{"a", "b"}, 4, 1, 1, true, Linux}},
        {"CR LF in a Linux text", "a,b\r\nc", 2, Linux, Scanned{{"a", "b"}, 5, 1, 1, true, Linux}},
        {"empty fields", ",,\r\n", 3, Dos, Scanned{{"", "", ""}, 4, 1, 1, true, Dos}},
        {"blanks around values go, tabs after stay", "  ab  ,c\t \r\n", 2, Dos,
            Scanned{{"ab", "c\t"}, 12, 1, 1, true, Dos}},
        {"a leading tab and the blanks after it go", "\t \tab,c\r\n", 2, Dos,
            Scanned{{"ab", "c"}, 9, 1, 1, true, Dos}},
        {"a quote inside an unquoted value", "ab\"cd,e\r\n", 2, Dos,
            Scanned{{"ab\"cd", "e"}, 9, 1, 1, true, Dos}},
        {"a quoted value keeps commas, blanks and line ends", "\" x,\r\ny \",z\n", 2, Linux,
            Scanned{{" x,\r\ny ", "z"}, 12, 2, 1, true, Linux}},
        {"a CR at the end of a quoted value ends a line", "\"a\r\",b\r\n", 2, Dos,
            Scanned{{"a\r", "b"}, 8, 2, 1, true, Dos}},
        {"blanks and a comma after the closing quote", "\"ab\"   ,c\r\n", 2, Dos,
            Scanned{{"ab", "c"}, 11, 1, 1, true, Dos}},
        {"text after the closing quote is the next field", "\"ab\"cd,e\r\n", 3, Dos,
            Scanned{{"ab", "cd", "e"}, 10, 1, 1, true, Dos}},
        {"a lone CR ends a field and a line", "a\rb\r\n", 2, Undecided,
            Scanned{{"a", "b"}, 5, 2, 2, true, Dos}},
        {"bytes 80h-FFh and other control bytes are data", "\x80\xFF\x01,\x7F\r\n", 2, Dos,
            Scanned{{"\x80\xFF\x01", "\x7F"}, 7, 1, 1, true, Dos}},
        // The line facts that the strict checks and the diagnostics read.
        {"a record over two lines", "a\r\nb,c\r\n", 3, Dos,
            Scanned{{"a", "b", "c"}, 8, 2, 2, true, Dos}},
        {"a record that does not end its line", "a,b,c\r\n", 2, Dos,
            Scanned{{"a", "b"}, 4, 0, 0, false, Dos}},
        {"a line end inside quotes ends no field", "\"a\nb\"\r\n", 1, Dos,
            Scanned{{"a\nb"}, 7, 2, 1, true, Dos}},
        {"part of a record", "a,b,c\r\n", 1, Dos, Scanned{{"a"}, 2, 0, 0, false, Dos}},
        // The limit of a field's text, its opening quote included.
        {"the longest unquoted field", longest + ",\r\n", 2, Dos,
            Scanned{{longest, ""}, longest.size() + 3, 1, 1, true, Dos}},
        {"one byte more", longest + "x,", 1, Dos, General},
        {"the longest quoted field", "\"" + longest.substr(1) + "\",", 1, Dos,
            Scanned{{longest.substr(1)}, longest.size() + 2, 0, 0, false, Dos}},
        {"a quoted field one byte longer", "\"" + longest + "\",", 1, Dos, General},
        // What the window alone cannot decide.
        {"the window ends inside a field", "a,b", 2, Dos, General},
        {"the window ends inside blanks", "a,  ", 2, Dos, General},
        {"the window ends after a CR", "a,b\r", 2, Dos, General},
        {"the window ends inside quotes", "a,\"b", 2, Dos, General},
        {"the window ends after a closing quote", "a,\"b\"  ", 2, Dos, General},
        {"an empty window", "", 1, Dos, General},
        {"1Ah may end the data", "a\x1A,b\r\n", 2, Dos, General},
        {"1Ah inside quotes", "\"a\x1A\",b\r\n", 2, Dos, General},
        {"1Ah after a closing quote", "\"a\"\x1A,b\r\n", 2, Dos, General},
        {"00h is dropped", "a\0b,c\r\n"s, 2, Dos, General},
        {"00h inside quotes", "\"a\0b\",c\r\n"s, 2, Dos, General},
        {"a DOS text drops an LF", "a\nb,c\r\n", 2, Dos, General},
        {"an LF after a closing quote in a DOS text", "\"a\"\nb\r\n", 2, Dos, General},
        {"tabs before a quote", "\t\"a,b\"c\r\n", 2, Dos, General},
        // Where the bitmap kernels' 64-byte blocks meet.
        {"a CR LF split by a block's end", filler + ",ab\r\nc,d\r\n", 4, Dos,
            Scanned{{filler, "ab", "c", "d"}, 70, 2, 2, true, Dos}},
        {"a lone CR at a block's end", filler + ",abc\rd\r\n", 3, Dos,
            Scanned{{filler, "abc", "d"}, 68, 2, 2, true, Dos}},
        {"quotes across a block's end, a comma and CR LF inside", filler + ",\"a,b\r\nc,d\",e\n", 3,
            Linux, Scanned{{filler, "a,b\r\nc,d", "e"}, 74, 2, 1, true, Linux}},
        {"a quoted value over three blocks", "\"" + filler + filler + filler + "\",x\r\n", 2, Dos,
            Scanned{{filler + filler + filler, "x"}, 186, 1, 1, true, Dos}},
        {"a quote inside an unquoted value across a block's end", filler + ",ab\"cd,\"e\",f\r\n", 4,
            Dos, Scanned{{filler, "ab\"cd", "e", "f"}, 74, 1, 1, true, Dos}},
        {"text after a closing quote near a block's end", filler + ",\"ab\"cd,e\r\n", 4, Dos,
            Scanned{{filler, "ab", "cd", "e"}, 71, 1, 1, true, Dos}},
        {"blanks around values near a block's end", filler + ",  \"a b\"  ,  c  \r\n", 3, Dos,
            Scanned{{filler, "a b", "c"}, 78, 1, 1, true, Dos}},
        {"a quoted value from one block into a plain one", filler + ",\"a, b" + filler + "\",x\r\n",
            3, Dos, Scanned{{filler, "a, b" + filler, "x"}, 131, 1, 1, true, Dos}},
        {"blanks before a value from one block into a plain one",
            filler + ",  \"" + filler + "\"  ,x\r\n", 3, Dos,
            Scanned{{filler, filler, "x"}, 131, 1, 1, true, Dos}},
        {"a 1Ah in the next block", filler + ",abcdefgh\x1A,b\r\n", 3, Dos, General},
        {"a dropped LF in the next block", filler + ",abcd\nefgh,b\r\n", 3, Dos, General},
        {"quoted values among plain ones", "\"a\",\"b,c\",\"\",d\r\n\"e\"\r\n", 5, Dos,
            Scanned{{"a", "b,c", "", "d", "e"}, 21, 2, 2, true, Dos}},
        {"many records in a block", "a,b\r\nc,d\r\ne,f\r\n", 6, Dos,
            Scanned{{"a", "b", "c", "d", "e", "f"}, 15, 3, 3, true, Dos}},
        {"the window ends inside quotes after a block", filler + ",\"" + filler, 2, Dos, General},
    };
    for (ScanKernel kernel : kernelsHere()) {
        for (const ScanCase& c : cases) {
            // The inner parentheses matter: they build a std::string first, since two plain
            // character pointers cannot be added.
            SCOPED_TRACE(c.name + (" (" + kernelName(kernel) + ")"));
            std::optional<Scanned> scanned = scanWith(BasicRecordScanner(kernel), c);
            // An assertion, since the comparisons below dereference both optionals and need them
            // both filled or both empty.
            ASSERT_EQ(scanned.has_value(), c.expected.has_value());
            if (!scanned)
                continue;
            EXPECT_EQ(scanned->values, c.expected->values);
            EXPECT_EQ(scanned->consumed, c.expected->consumed);
            EXPECT_EQ(scanned->lineEnds, c.expected->lineEnds);
            EXPECT_EQ(scanned->lineEndFields, c.expected->lineEndFields);
            EXPECT_EQ(scanned->endsAtLineEnd, c.expected->endsAtLineEnd);
            EXPECT_EQ(scanned->convention, c.expected->convention);
        }
    }
}

// When the scanner gives up, it still tells of the whole fields before the one it gave up on,
// so that a caller can take them and leave only the rest to the general path.
TEST(BasicRecordScanner, TellsOfTheWholeFieldsBeforeTheOneItGivesUpOn)
{
    // Here the expected values are the fields before the refusal. In the second row "a," takes 2
    // bytes and the quoted value with its comma 7, so 9 are consumed, and "d" is left because
    // nothing ends it. In the third the CR LF after "a" makes the text Dos, and the LF after "b"
    // is then one that the general path must drop.
    const ScanCase cases[] = {
        {"none before a first field it leaves", "a\0b,c\r\n"s, 2, Dos,
            Scanned{{}, 0, 0, 0, false, Dos}},
        {"two before the window's end", "a,\"b\r\nc\",d", 3, Undecided,
            Scanned{{"a", "b\r\nc"}, 9, 1, 0, false, Undecided}},
        {"one line before a dropped LF", "a\r\nb\nc,d", 3, Undecided,
            Scanned{{"a"}, 3, 1, 1, true, Dos}},
    };
    for (ScanKernel kernel : kernelsHere()) {
        for (const ScanCase& c : cases) {
            SCOPED_TRACE(c.name + (" (" + kernelName(kernel) + ")"));
            std::vector<std::string_view> values(c.fields);
            ScannedRecord record;
            ASSERT_EQ(BasicRecordScanner(kernel).scan(c.window, c.convention, values, record),
                ScanResult::General);
            // The count has to hold before the values are cut to it, or the range below could run
            // past the vector.
            ASSERT_EQ(record.fields, c.expected->values.size());
            // Only the first record.fields views belong to the result. The vector is sized for the
            // fields asked for, so the rest is left out of the comparison.
            EXPECT_EQ(std::vector<std::string>(values.begin(),
                          values.begin() + static_cast<std::ptrdiff_t>(record.fields)),
                c.expected->values);
            // Without a whole field the other figures are not checked, so a caller cannot lean on
            // this test for them.
            if (record.fields == 0)
                continue;
            EXPECT_EQ(record.consumed, c.expected->consumed);
            EXPECT_EQ(record.lineEnds, c.expected->lineEnds);
            EXPECT_EQ(record.lineEndFields, c.expected->lineEndFields);
            EXPECT_EQ(record.endsAtLineEnd, c.expected->endsAtLineEnd);
            EXPECT_EQ(record.convention, c.expected->convention);
        }
    }
}

} // namespace
} // namespace tidemark
