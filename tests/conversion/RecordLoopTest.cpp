/*
 * Runs whole conversions from a CSV file to a fixed-width file and checks the bytes written, the
 * error, the position and the counts. Each run goes through runLoop, which sets up a fresh
 * runtime, lets the loop work and gathers what it left behind in a LoopResult. Some tests hold
 * both read paths to literal results; others take the general path's result as the reference and
 * require the fast path to match it. Tests with an encoding also hand the loop a transcoder and
 * try strict rules on and off.
 */
#include "conversion/RecordLoop.h"

#include "runtime/errors/RuntimeError.h"
#include "support/TestRuntime.h"
#include "text/Transcoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidemark {
namespace {

// Tables that loop over this hold the fast path and the general path to the same literal results.
constexpr ReadPath BothPaths[] = {ReadPath::Fast, ReadPath::GeneralOnly};

struct LoopResult {
    std::string output;
    // Stays empty when the loop runs to the end of the input without a RuntimeError.
    std::optional<int> error;
    RecordPosition position;
    std::uint64_t recordsWritten = 0;
    // One count per slot, in slot order, of the values that were cut to fit.
    std::vector<std::uint64_t> cuts;
};

// The loop from IN.CSV, file number 1, to OUT.DAT, file number 2, in a fresh start directory.
LoopResult runLoop(const std::string& input, const RecordLayout& layout, ReadPath path,
    const char* encoding = nullptr, bool strict = false)
{
    test::TestRuntime test;
    test.directory.write("IN.CSV", input);
    test.runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
    test.runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
    RecordLoop loop(test.runtime, layout, 1, 2, path);
    // The loop receives only a raw pointer, so the transcoder has to stay alive until run() has
    // returned. Without an encoding the loop gets a null pointer.
    std::unique_ptr<Transcoder> transcoder = encoding ? Transcoder::open(encoding) : nullptr;
    loop.setTranscoder(transcoder.get());
    loop.setStrict(strict);
    LoopResult result;
    // Only RuntimeError is an expected outcome; another exception leaves the helper and fails the
    // test.
    try {
        loop.run();
    } catch (const RuntimeError& error) {
        result.error = error.code();
    }
    // Read after an error as well as after a normal end, since the position at the moment of
    // failure is what the error tests compare.
    result.position = loop.position();
    result.recordsWritten = loop.recordsWritten();
    result.cuts.assign(loop.cuts().begin(), loop.cuts().end());
    test.runtime.abandonStatement();
    test.runtime.channels().closeAll();
    // The file is read back only after closeAll(), so that output still held in a buffer has
    // reached it.
    result.output = test.directory.read("OUT.DAT");
    return result;
}

// The list must be one that RecordLayout::parse accepts, because the result is dereferenced
// unchecked.
RecordLayout layoutOf(const char* list)
{
    return *RecordLayout::parse(list);
}

// Fields fill the slots in turn, and line ends in the input do not bound a record: with one slot,
// "a,b" makes two records. Short values are padded and long ones lose their tail, so "defghij" in
// a slot of 5 becomes "defgh". A comma inside quotes belongs to the value.
TEST(RecordLoop, WritesOneLineOfItsWidthPerSlot)
{
    const struct {
        const char* name;
        std::string input;
        const char* widths;
        std::string output;
    } cases[] = {
        {"two slots of 10 and 5", "abc,defghij\r\n\"x,y\",z\r\n", "10,5",
            "abc       \r\ndefgh\r\nx,y       \r\nz    \r\n"},
        {"one slot: every field is a record", "a,b\r\nc\r\n", "1", "a\r\nb\r\nc\r\n"},
        {"the eight slots", "1,2,3,4,5,6,7,8\r\n", "25,15,8,20,15,2,20,50",
            "1" + std::string(24, ' ') + "\r\n2" + std::string(14, ' ') + "\r\n3"
                + std::string(7, ' ') + "\r\n4" + std::string(19, ' ') + "\r\n5"
                + std::string(14, ' ') + "\r\n6 \r\n7" + std::string(19, ' ') + "\r\n8"
                + std::string(49, ' ') + "\r\n"},
        {"a slot wider than a block", "abc\r\n", "1000", "abc" + std::string(997, ' ') + "\r\n"},
    };
    for (const auto& c : cases) {
        for (ReadPath path : BothPaths) {
            SCOPED_TRACE(std::string(c.name) + (path == ReadPath::Fast ? " (fast)" : ""));
            LoopResult result = runLoop(c.input, layoutOf(c.widths), path);
            EXPECT_EQ(result.error, std::nullopt);
            EXPECT_EQ(result.output, c.output);
        }
    }
}

TEST(RecordLoop, WritesEveryShapeOfLineLineEndAlignmentAndPad)
{
    // Two records of three slots: a value that fits, one that fills its slot, one that is cut.
    const std::string input = "ab,12345,xyzw\r\n,7,\"q r\"\r\n";
    const Slot left{"", 4, SlotAlign::Left, ' '};
    const Slot right{"", 5, SlotAlign::Right, '0'};
    const Slot dotted{"", 3, SlotAlign::Left, '.'};
    // Alignment decides only where the pad goes. A value that is too long keeps its first bytes
    // here too, so "12345" gives "123", not "345".
    const Slot rightBlank{"", 3, SlotAlign::Right, ' '};
    const struct {
        const char* name;
        std::vector<Slot> slots;
        LineShape lines;
        LineEnd end;
        std::string output;
    } cases[] = {
        {"fields, CR LF", {left, right, dotted}, LineShape::Field, LineEnd::CrLf,
            "ab  \r\n12345\r\nxyz\r\n    \r\n00007\r\nq r\r\n"},
        {"fields, LF", {left, right, dotted}, LineShape::Field, LineEnd::Lf,
            "ab  \n12345\nxyz\n    \n00007\nq r\n"},
        {"fields, no line end", {left, right, dotted}, LineShape::Field, LineEnd::None,
            "ab  12345xyz    00007q r"},
        {"records, CR LF", {left, right, dotted}, LineShape::Record, LineEnd::CrLf,
            "ab  12345xyz\r\n    00007q r\r\n"},
        {"records, LF", {left, right, dotted}, LineShape::Record, LineEnd::Lf,
            "ab  12345xyz\n    00007q r\n"},
        {"records, no line end", {left, right, dotted}, LineShape::Record, LineEnd::None,
            "ab  12345xyz    00007q r"},
        {"right-aligned with blanks, cut on the right", {rightBlank, rightBlank, rightBlank},
            LineShape::Record, LineEnd::CrLf, " ab123xyz\r\n     7q r\r\n"},
        {"left-aligned with dots", {dotted, dotted, dotted}, LineShape::Field, LineEnd::CrLf,
            "ab.\r\n123\r\nxyz\r\n...\r\n7..\r\nq r\r\n"},
    };
    for (const auto& c : cases) {
        for (ReadPath path : BothPaths) {
            SCOPED_TRACE(std::string(c.name) + (path == ReadPath::Fast ? " (fast)" : ""));
            // The optional is a temporary, but withShape's result is stored by value and outlives
            // it.
            RecordLayout layout = RecordLayout::fromSlots(c.slots)->withShape(c.lines, c.end);
            LoopResult result = runLoop(input, layout, path);
            EXPECT_EQ(result.error, std::nullopt);
            EXPECT_EQ(result.output, c.output);
            // Records are counted by filled slots, so the count is 2 even for the shapes that
            // write no line end.
            EXPECT_EQ(result.recordsWritten, 2u);
            // 12345 is cut where the second slot is narrower than 5, xyzw in every case.
            std::uint64_t secondCut = c.slots[1].width < 5 ? 1 : 0;
            // "ab" fits its slot in every row, hence the 0 in front. The second record adds no
            // cuts: its values are empty, one byte and exactly three bytes long.
            EXPECT_EQ(result.cuts, (std::vector<std::uint64_t>{0, secondCut, 1}));
        }
    }
}

// Records that the scanner takes only in parts: longer than the read buffer, or with fields it
// leaves to the read statement in the middle; the general path alone is the reference.
TEST(RecordLoop, ARecordTakenInRunsGivesTheGeneralPathsBytesAndErrors)
{
    // A width of 3 cuts each eight-digit value to its first three digits, so a full record has a
    // cut in every slot.
    std::vector<long> widths(RecordLayout::MaxSlots, 3);
    const RecordLayout layout = *RecordLayout::fromWidths(widths);
    std::string wide; // 10,000 fields of 9 bytes: 100,000 bytes, more than a read buffer
    for (std::size_t i = 0; i < RecordLayout::MaxSlots; ++i)
        wide += (i == 0 ? "" : ",") + std::to_string(10000000 + i);
    // A dropped 00h and a dropped LF among the fields, after a CR LF has made the input a DOS text.
    std::string mixed = wide;
    // Replaces the fifth field. The explicit length is needed because the text holds a 00h, at
    // which a plain C string would end; the tenth byte is the literal's own closing 00h.
    mixed.replace(mixed.find("10000004"), 8, std::string("100\0\n0004", 10));
    const struct {
        const char* name;
        std::string input;
        std::uint64_t records;
        std::optional<int> error;
    } cases[] = {
        {"three records longer than the buffer", wide + "\r\n" + wide + "\r\n" + wide + "\r\n", 3,
            std::nullopt},
        {"fields the scanner leaves to the read statement", wide + "\r\n" + mixed + "\r\n", 2,
            std::nullopt},
        {"the data ends inside the second record", wide + "\r\n" + wide.substr(0, 70000), 1,
            ErrInputPastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The general path runs first and is checked against the table, so that agreement between
        // the paths cannot hide an error common to both in the counts or the size.
        LoopResult general = runLoop(c.input, layout, ReadPath::GeneralOnly);
        LoopResult fast = runLoop(c.input, layout, ReadPath::Fast);
        EXPECT_EQ(general.recordsWritten, c.records);
        EXPECT_EQ(general.error, c.error);
        // Each slot takes 3 bytes and a CR LF, or 50,000 bytes a record. In the last row the data
        // ends in field 7778 of the second record, and nothing of that record may reach the
        // output.
        EXPECT_EQ(general.output.size(), c.records * RecordLayout::MaxSlots * 5);
        // Compared as a plain truth value, so a mismatch does not print up to 150,000 bytes twice.
        EXPECT_TRUE(fast.output == general.output);
        EXPECT_EQ(fast.error, general.error);
        EXPECT_EQ(fast.recordsWritten, general.recordsWritten);
        EXPECT_EQ(fast.cuts, general.cuts);
        EXPECT_EQ(fast.position.line, general.position.line);
        EXPECT_EQ(fast.position.record, general.position.record);
        EXPECT_EQ(fast.position.field, general.position.field);
    }
}

TEST(RecordLoop, ADataErrorNamesTheLineRecordAndFieldWhereTheFieldBegins)
{
    const struct {
        const char* name;
        std::string input;
        const char* widths;
        int error;
        struct {
            std::uint64_t line;
            std::uint64_t record;
            std::size_t field;
        } position;
    } cases[] = {
        {"a short last record", "a,b,c,d,e,f,g,h\r\n1,2,3,4,5\r\n", "25,15,8,20,15,2,20,50", 62,
            {3, 2, 6}},
        {"a short record of a Linux text", "a,b\nc\n", "10,5", 62, {3, 2, 2}},
        {"a blank line at the end", "a,b\r\n\r\n", "10,5", 62, {3, 2, 2}},
        {"a record ended by the data", "a,b\r\nc", "10,5", 62, {2, 2, 2}},
        {"line ends inside quotes count", "\"a\r\nb\",x\r\n\"1\n\n2\",3", "1,1,1", 62, {5, 2, 2}},
        {"a lone CR ends a line", "a\rb\rc", "1,1", 62, {3, 2, 2}},
        {"stray LFs of a DOS text count", "a\r\nb\n\n,c", "1,1", 62, {4, 2, 2}},
        {"a CR after stray LFs ends no line of its own before an LF", "x\r\na\n\r\nb", "1,1,1", 62,
            {4, 1, 3}},
        {"a CR at the end of a quoted value ends a line", "\"a\r\",b\r\n", "1,1,1", 62, {3, 1, 3}},
        {"a field too long", "x\r\n" + std::string(32767, 'y') + "\r\n", "1,1", 5, {2, 1, 2}},
    };
    for (const auto& c : cases) {
        for (ReadPath path : BothPaths) {
            SCOPED_TRACE(std::string(c.name) + (path == ReadPath::Fast ? " (fast)" : ""));
            LoopResult result = runLoop(c.input, layoutOf(c.widths), path);
            EXPECT_EQ(result.error, c.error);
            EXPECT_EQ(result.position.line, c.position.line);
            EXPECT_EQ(result.position.record, c.position.record);
            EXPECT_EQ(result.position.field, c.position.field);
            // The record with the error is not counted, only the complete ones before it.
            EXPECT_EQ(result.recordsWritten, c.position.record - 1);
        }
    }
}

} // namespace
} // namespace tidemark

namespace tidemark {
namespace {

// Gives an empty string for zero times.
std::string repeated(const std::string& text, std::size_t times)
{
    std::string all;
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// With a character set that keeps ASCII, the fast path takes the records of ASCII values and
// leaves the others to the read statement: the same bytes, cuts, counts, errors and positions as
// the general path alone, with and without strict rules, whatever the mix.
TEST(RecordLoop, AnEncodingTakesAsciiRecordsFastAndTheOthersAsTheGeneralPathDoes)
{
    // Two records for slots of 3, 2 and 4. The second has quotes with a comma inside and two
    // values that are cut, "d, e" and "ffffff", so even the ASCII rows exercise quoting and cuts.
    const std::string ascii = "a,b,c\r\n\"d, e\",ffffff,g\r\n";
    const struct {
        // The letter C3 A9 is two bytes in UTF-8 and one in ISO-8859-1, E2 82 AC is the euro sign,
        // which ISO-8859-1 does not have, and FF never occurs in UTF-8. The last row makes 15,000
        // records of 15 bytes, 225,000 bytes of output, with a non-ASCII record after every two
        // ASCII ones.
        const char* name;
        std::string input;
    } cases[] = {
        {"ASCII only", ascii + ascii},
        {"a Latin-1 letter amid ASCII records", ascii + "x,\xC3\xA9t\xC3\xA9,z\r\n" + ascii},
        {"a cut of a two-byte letter", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9,b,c\r\n" + ascii},
        {"a character Latin-1 lacks after ASCII records", ascii + "x,\xE2\x82\xAC,z\r\n" + ascii},
        {"bytes that are not UTF-8", ascii + "x,\xFF,z\r\n"},
        {"a record over two lines", ascii + "x,y\r\nz\r\n" + ascii},
        {"letters in records past the end of the output's buffer",
            repeated(ascii + "\xC3\xA9,\xC3\xA9\xC3\xA9\xC3\xA9,z\r\n", 5000)},
    };
    const RecordLayout layout = layoutOf("3,2,4");
    for (const auto& c : cases) {
        // The rows state no expected bytes or errors: what strict rules change is not checked
        // here, only that both paths react alike.
        for (bool strict : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (strict ? ", strict" : ""));
            LoopResult fast = runLoop(c.input, layout, ReadPath::Fast, "ISO-8859-1", strict);
            LoopResult general
                = runLoop(c.input, layout, ReadPath::GeneralOnly, "ISO-8859-1", strict);
            EXPECT_EQ(fast.output, general.output);
            EXPECT_EQ(fast.error, general.error);
            EXPECT_EQ(fast.position.record, general.position.record);
            EXPECT_EQ(fast.position.field, general.position.field);
            EXPECT_EQ(fast.position.line, general.position.line);
            // The detail matters as much as the place, since a message built from the position
            // must not depend on the path that met the error.
            EXPECT_EQ(fast.position.detail, general.position.detail);
            EXPECT_EQ(fast.recordsWritten, general.recordsWritten);
            EXPECT_EQ(fast.cuts, general.cuts);
        }
    }
}

} // namespace
} // namespace tidemark
