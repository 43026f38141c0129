#include "conversion/RecordLoop.h"

#include "runtime/errors/RuntimeError.h"
#include "support/TestRuntime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tidemark {
namespace {

constexpr ReadPath BothPaths[] = {ReadPath::Fast, ReadPath::GeneralOnly};

struct LoopResult {
    std::string output;
    std::optional<int> error;
    RecordPosition position;
    std::uint64_t recordsWritten = 0;
};

// The loop from IN.CSV, file number 1, to OUT.DAT, file number 2, in a fresh start directory.
LoopResult runLoop(const std::string& input, const RecordLayout& layout, ReadPath path)
{
    test::TestRuntime test;
    test.directory.write("IN.CSV", input);
    test.runtime.channels().openChannel("IN.CSV", ChannelMode::Input, -1, 1);
    test.runtime.channels().openChannel("OUT.DAT", ChannelMode::Output, -1, 2);
    RecordLoop loop(test.runtime, layout, 1, 2, path);
    LoopResult result;
    try {
        loop.run();
    } catch (const RuntimeError& error) {
        result.error = error.code();
    }
    result.position = loop.position();
    result.recordsWritten = loop.recordsWritten();
    test.runtime.abandonStatement();
    test.runtime.channels().closeAll();
    result.output = test.directory.read("OUT.DAT");
    return result;
}

RecordLayout layoutOf(const char* list)
{
    return *RecordLayout::parse(list);
}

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

TEST(RecordLoop, ADataErrorNamesTheLineRecordAndFieldWhereTheFieldBegins)
{
    const struct {
        const char* name;
        std::string input;
        const char* widths;
        int error;
        RecordPosition position;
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
            EXPECT_EQ(result.recordsWritten, c.position.record - 1);
        }
    }
}

} // namespace
} // namespace tidemark
