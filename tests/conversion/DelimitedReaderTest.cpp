/*
 * Checks how the bytes of an input channel become fields, when the end test answers true, how the
 * line end convention is chosen and which channels are refused. The fixture opens its input as
 * file 1 and reads it as a statement does: beginRead, one readField for each field, endRead. The
 * two large case tables run once for each reading path, so the fast path over whole records has to
 * give the same fields, errors, end state and line numbers as the statement alone.
 */
#include "conversion/DelimitedReader.h"

#include "conversion/FixedField.h"
#include "support/RaisesError.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tidemark {
namespace {

using namespace std::string_literals;

// How a fixture reads its fields: by the read statement alone, or first by the fast path over
// whole records.
enum class ReadingPath {
    General,
    FastRecord,
    FastFieldByField,
};
constexpr ReadingPath AllPaths[]
    = {ReadingPath::General, ReadingPath::FastRecord, ReadingPath::FastFieldByField};

// An input file opened as file number 1, with the reader over it.
class ReaderFixture {
public:
    explicit ReaderFixture(const std::string& input)
    {
        m_test.directory.write("IN.CSV", input);
        m_test.runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
    }

    DelimitedReader& reader() { return m_reader; }
    // Dereferences the lookup directly, which holds because the constructor has opened file 1.
    Channel& channel() { return *m_test.runtime.channels().findChannel(1); }

    // Reads `count` fields in one read statement; stops at the first error and gives its code.
    // With the fast path, whole records are read as the record loop reads them, and what the fast
    // path leaves is read by the statement: the `count` fields as one record, or each field as a
    // record of its own.
    std::vector<std::string> readFields(
        std::size_t count, std::optional<int>& error, ReadingPath path = ReadingPath::General)
    {
        std::vector<std::string> fields;
        if (path != ReadingPath::General)
            m_reader.atEnd(1); // the look-ahead that fills the read buffer
        if (path == ReadingPath::FastRecord) {
            std::vector<std::string_view> values(count);
            ScannedRecord record;
            // A declined record must leave the stream where it was, since the statement below then
            // reads the same fields from the start. When the record is taken, the values are
            // copied into strings at once, because the views do not own their bytes, and the
            // function returns without opening a statement.
            if (count > 0 && m_reader.readRecord(channel(), values, record))
                return {values.begin(), values.end()};
        }
        m_reader.beginRead(1);
        try {
            for (std::size_t i = 0; i < count; ++i) {
                // One element asks for a row of a single field. With "a,b\r\n" the row has two, so
                // readField takes a; what is left, "b\r\n", is a row of one field that the fast
                // path can take.
                std::string_view fast[1];
                ScannedRecord record;
                if (path == ReadingPath::FastFieldByField
                    && m_reader.readRecord(channel(), fast, record)) {
                    fields.emplace_back(fast[0]);
                    continue;
                }
                std::string value;
                m_reader.readField(value);
                fields.push_back(value);
            }
        } catch (const RuntimeError& raised) {
            // The fields read before the error are returned with its code, and endRead is skipped,
            // so the statement stays unfinished.
            error = raised.code();
            return fields;
        }
        m_reader.endRead();
        return fields;
    }

private:
    test::TestRuntime m_test;
    // Must stay below m_test: members are initialised in order of declaration, and the reader
    // needs the runtime that m_test holds.
    DelimitedReader m_reader{m_test.runtime};
};

struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<std::string> fields; // read in one statement, in order
    // Compared only when the case expects no error.
    bool atEndAfter; // the end test after them
    std::optional<int> error = std::nullopt; // raised by the read after the fields, if any
};

std::string repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

TEST(DelimitedReader, SplitsTheStreamIntoFields)
{
    // The length limit counts the opening quote: 1 + 32765 bytes are accepted, 1 + 32766 are
    // refused like 32767 unquoted ones. After a first CR LF a lone LF is dropped without ending
    // the field, so "b\nc" reads as bc. A tab before a quote makes the field an unquoted one,
    // where a comma ends it: "a,b"cd then gives a and b"cd.
    const ReaderCase cases[] = {
        {"one record with CR LF", "a,b,c,d,e,f,g,h\r\n", {"a", "b", "c", "d", "e", "f", "g", "h"},
            true},
        {"no final line end", "a,b,c,d,e,f,g,h", {"a", "b", "c", "d", "e", "f", "g", "h"}, true},
        {"1Ah after the line end",
            "a,b\r\n\x1A"
            "c,d",
            {"a", "b"}, true},
        {"1Ah ends the last field", "a,b\x1Amore,text", {"a", "b"}, true},
        {"fields run across lines", "1,2,3\r\n4,5\r\n", {"1", "2", "3", "4", "5"}, true},
        {"trailing comma starts an empty field", "a,b,\r\n", {"a", "b", ""}, true},
        {"empty fields and a field of blanks", ",,   ,x\r\n", {"", "", "", "x"}, true},
        {"blanks around a value", "  ab  ,x", {"ab", "x"}, true},
        {"leading tab removed, trailing tab kept", "\tab,ab\t,x", {"ab", "ab\t", "x"}, true},
        {"quoted field keeps blanks and commas", "\"  a,b  \",x", {"  a,b  ", "x"}, true},
        {"text after the closing quote is the next field", "\"ab\"cd,ef", {"ab", "cd", "ef"}, true},
        {"blanks and comma after the closing quote", "\"ab\"   ,x", {"ab", "x"}, true},
        {"quoted CR LF is part of the value", "\"a\r\nb\",c", {"a\r\nb", "c"}, true},
        {"quote then line end", "\"ab\"\r\ncd\r\n", {"ab", "cd"}, true},
        {"unterminated quote runs to the end", "x,\"abc", {"x", "abc"}, true},
        {"opening quote at the very end", "x,\"", {"x", ""}, true},
        {"in a DOS text LF alone does not end a field", "x\r\na,b\nc,d", {"x", "a", "bc", "d"},
            true},
        {"in a DOS text CR after a run of LFs is dropped", "x\r\na\n\n\rb,c", {"x", "ab", "c"},
            true},
        {"CR without LF ends the field", "ab\rcd", {"ab", "cd"}, true},
        {"quote inside an unquoted field", "ab\"cd,x", {"ab\"cd", "x"}, true},
        {"00h is dropped everywhere", "a\0b,\"c\0d\"\r\n"s, {"ab", "cd"}, true},
        {"tabs before a quote: a comma still ends it", "\t\"a,b\"cd", {"a", "b\"cd"}, true},
        {"tabs before a quote inside the field", "\t\"ab\"cd,x", {"ab", "x"}, true},
        {"bytes 80h-FFh unchanged", "\x80\xFE\xFF,x", {"\x80\xFE\xFF", "x"}, true},
        {"blank line after the last record", "a\r\n\r\n", {"a", ""}, true, ErrInputPastEnd},
        {"blanks after the last line end", "a\r\n   ", {"a"}, true, ErrInputPastEnd},
        {"read past the end", "a\r\n", {"a"}, true, ErrInputPastEnd},
        {"a 32,766-byte field is accepted", repeat('x', 32766) + ",y", {repeat('x', 32766), "y"},
            true},
        {"a 32,767-byte field is refused", repeat('x', 32767) + ",y", {}, false,
            ErrIllegalFunctionCall},
        {"the opening quote counts", "\"" + repeat('x', 32765) + "\"", {repeat('x', 32765)}, true},
        {"the opening quote counts over the limit", "\"" + repeat('x', 32766) + "\"", {}, false,
            ErrIllegalFunctionCall},
    };
    for (const ReaderCase& c : cases) {
        for (ReadingPath path : AllPaths) {
            SCOPED_TRACE(c.name + std::string(" / path ") + std::to_string(static_cast<int>(path)));
            ReaderFixture fixture(c.input);
            std::optional<int> error;
            // A case with an error asks for one field more than it lists. For "a\r\n" that is two:
            // the first gives a, the second raises the error.
            std::size_t wanted = c.fields.size() + (c.error ? 1 : 0);
            std::vector<std::string> fields = fixture.readFields(wanted, error, path);
            EXPECT_EQ(fields, c.fields);
            EXPECT_EQ(error, c.error);
            if (!c.error) {
                EXPECT_EQ(fixture.reader().atEnd(1), c.atEndAfter);
            }
        }
    }
}

TEST(DelimitedReader, TheFirstLineEndDecidesHowLineEndsAreRead)
{
    // The first line end outside quotes decides: LF makes the text Linux, CR makes it DOS. The
    // same "b\nc" is therefore two fields in a Linux text and the one field bc in a DOS text.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> fields; // every field of the input, read in one statement
        LineEnds style;
        // One more than the line ends passed, whether or not they ended a field. In
        // "x\r\na\n\n\r\nb,c\r\n" there are five, two of them dropped LFs, which gives 6; line
        // ends inside quotes count as well.
        std::uint64_t nextLine; // after the fields
    } cases[] = {
        {"LF records, unquoted last fields", "a,b\nc,d\n", {"a", "b", "c", "d"}, LineEnds::Linux,
            3},
        {"LF records, quoted last fields", "a,\"b\"\nc,\"d\"\n", {"a", "b", "c", "d"},
            LineEnds::Linux, 3},
        {"blanks after a closing quote, then LF", "\"a\"  \nb\n", {"a", "b"}, LineEnds::Linux, 3},
        {"a blank line is an empty field", "a\n\nb\n", {"a", "", "b"}, LineEnds::Linux, 4},
        {"a final line without an end", "a,b\nc,d", {"a", "b", "c", "d"}, LineEnds::Linux, 2},
        {"CR LF in a Linux text is one line end", "a\nb\r\nc\n", {"a", "b", "c"}, LineEnds::Linux,
            4},
        {"a CR LF file reads as before", "a,b\r\nc,d\r\n", {"a", "b", "c", "d"}, LineEnds::Dos, 3},
        {"a stray LF in a DOS text runs the field on", "a\r\nb\nc,d\r\n", {"a", "bc", "d"},
            LineEnds::Dos, 4},
        {"LF runs and a CR after them in a DOS text", "x\r\na\n\n\r\nb,c\r\n", {"x", "ab", "c"},
            LineEnds::Dos, 6},
        {"an LF after a closing quote in a DOS text begins the next field", "x\r\n\"a\"\nb,c\r\n",
            {"x", "a", "b", "c"}, LineEnds::Dos, 4},
        {"a quoted LF is data in a Linux text", "\"a\nb\",c\nd\n", {"a\nb", "c", "d"},
            LineEnds::Linux, 4},
        {"a quoted LF is data in a DOS text", "\"a\nb\",c\r\nd\r\n", {"a\nb", "c", "d"},
            LineEnds::Dos, 4},
        {"the first line end inside quotes decides nothing", "\"a\r\nb\",c\nd,e\n",
            {"a\r\nb", "c", "d", "e"}, LineEnds::Linux, 4},
        {"an LF after a closing quote decides for the whole file", "\"a\"\nb\rc\nd\n",
            {"a", "b", "c", "d"}, LineEnds::Linux, 5},
        {"a CR after a closing quote decides for the whole file", "\"a\"\r\nb\nc\r\n", {"a", "bc"},
            LineEnds::Dos, 4},
        {"a CR at the end of a quoted value is a line end", "\"a\r\",b\r\n", {"a\r", "b"},
            LineEnds::Dos, 3},
        {"no line end yet", "a,b", {"a", "b"}, LineEnds::Undecided, 1},
    };
    for (const auto& c : cases) {
        for (ReadingPath path : AllPaths) {
            SCOPED_TRACE(c.name + std::string(" / path ") + std::to_string(static_cast<int>(path)));
            ReaderFixture fixture(c.input);
            std::optional<int> error;
            EXPECT_EQ(fixture.readFields(c.fields.size(), error, path), c.fields);
            EXPECT_EQ(error, std::nullopt);
            EXPECT_TRUE(fixture.reader().atEnd(1));
            EXPECT_EQ(fixture.reader().lineEnds(), c.style);
            EXPECT_EQ(fixture.reader().nextLine(), c.nextLine);
        }
    }
}

TEST(DelimitedReader, TheEndTestLooksOneByteAhead)
{
    // The line end after a field goes with that field, so nothing is left after b in "a,b\r\n".
    // After "a,b," the CR LF is still unread and stands for an empty third field, so the end is
    // not reached. A 1Ah counts as the end although it is a byte of the file.
    const struct {
        const char* name;
        std::string input;
        std::size_t fieldsBefore;
        bool expected;
    } cases[] = {
        {"empty file", "", 0, true},
        {"only 1Ah", "\x1A", 0, true},
        {"data follows", "a", 0, false},
        {"line end at the physical end", "a,b\r\n", 2, true},
        {"blank line follows", "a,b\r\n\r\n", 2, false},
        {"trailing comma", "a,b,\r\n", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture fixture(c.input);
        std::optional<int> error;
        fixture.readFields(c.fieldsBefore, error);
        ASSERT_FALSE(error);
        EXPECT_EQ(fixture.reader().atEnd(1), c.expected);
        // The test consumes nothing: it gives the same answer again.
        EXPECT_EQ(fixture.reader().atEnd(1), c.expected);
    }
}

TEST(DelimitedReader, RecordsFollowOneAnotherAsAStream)
{
    // Ten fields on one line: the ninth and tenth begin the next record.
    ReaderFixture fixture("1,2,3,4,5,6,7,8,9,10\r\nc,d,e,f,g,h\r\n");
    // Shared by both reads: readFields sets it on an error but does not clear it, so the single
    // check at the end covers the two.
    std::optional<int> error;
    EXPECT_EQ(fixture.readFields(8, error),
        (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_FALSE(fixture.reader().atEnd(1));
    // Two fields left on the first line and six on the second make up the eight; the line end
    // between them does not close the record.
    EXPECT_EQ(fixture.readFields(8, error),
        (std::vector<std::string>{"9", "10", "c", "d", "e", "f", "g", "h"}));
    EXPECT_TRUE(fixture.reader().atEnd(1));
    EXPECT_FALSE(error);
}

TEST(DelimitedReader, ALongFieldIsConsumedWholeAndCutByTheSlot)
{
    // The field is 300 bytes for a slot of 50. The other 250 must be read and dropped, or they
    // would come back as the next field.
    ReaderFixture fixture(repeat('a', 150) + repeat('b', 150) + ",next");
    FixedField slot(50);
    fixture.reader().beginRead(1);
    fixture.reader().readField(slot);
    std::string next;
    fixture.reader().readField(next);
    fixture.reader().endRead();
    EXPECT_EQ(slot.bytes(), repeat('a', 50));
    EXPECT_EQ(next, "next");
}

TEST(DelimitedReader, RefusesChannelsItCannotRead)
{
    // Built without the fixture, which would open file 1 for input; here file 1 has to be closed
    // and file 2 open for output.
    test::TestRuntime test;
    Runtime& runtime = test.runtime;
    runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
    DelimitedReader reader(runtime);
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { reader.atEnd(1); }));
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { reader.beginRead(1); }));
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { reader.beginRead(0); }));
    EXPECT_TRUE(raisesError(ErrBadFileNameOrNumber, [&] { reader.beginRead(256); }));
    // The same output channel gives a different code by entry point: the end test reports a bad
    // file mode, beginRead reports input past the end. Numbers 0 and 256 fail like a number that
    // is not open.
    EXPECT_TRUE(raisesError(ErrBadFileMode, [&] { reader.atEnd(2); }));
    EXPECT_TRUE(raisesError(ErrInputPastEnd, [&] { reader.beginRead(2); }));
}

} // namespace
} // namespace tidemark
