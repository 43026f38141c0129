// The shapes of the fixed-width file through the real program: every combination of --lines,
// --line-end, alignment and pad on one fixed table of inputs, byte for byte.

#include "support/CommandRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

using test::CommandResult;
using test::CommandRun;

// Three slots of 4 bytes, all aligned and padded alike; the values: one that fits, one that fills
// its slot, one cut, an empty one and a quoted one with a blank inside.
const std::string Input = "ab,wxyz,123456\r\n,\"c d\",7\r\n";

// The slots' bytes of the two records, for an alignment and a pad.
std::vector<std::string> slotBytes(bool right, char pad)
{
    auto place = [&](std::string value) {
        std::string padding(4 - value.size(), pad);
        return right ? padding + value : value + padding;
    };
    return {place("ab"), place("wxyz"), place("1234"), place(""), place("c d"), place("7")};
}

TEST(RecordShapeProgram, EveryShapeOfLineLineEndAlignmentAndPadGivesItsBytes)
{
    const struct {
        const char* lines;
        const char* lineEnd;
        std::string end;
        bool record;
    } shapes[] = {
        {"field", "crlf", "\r\n", false},
        {"field", "lf", "\n", false},
        {"field", "none", "", false},
        {"record", "crlf", "\r\n", true},
        {"record", "lf", "\n", true},
        {"record", "none", "", true},
    };
    const struct {
        const char* align;
        std::string padCell; // as the layout file writes it
        char pad;
    } placings[] = {
        {"left", "", ' '},
        {"left", "0", '0'},
        {"right", "", ' '},
        {"right", "0", '0'},
        {"right", "\"*\"", '*'},
        {"left", "_", '_'},
    };
    for (const auto& shape : shapes) {
        for (const auto& placing : placings) {
            SCOPED_TRACE(std::string(shape.lines) + " " + shape.lineEnd + " " + placing.align
                + " pad '" + placing.pad + "'");
            std::vector<std::string> slots = slotBytes(placing.align[0] == 'r', placing.pad);
            std::string expected;
            for (std::size_t i = 0; i < slots.size(); ++i) {
                expected += slots[i];
                if (!shape.record || i % 3 == 2)
                    expected += shape.end;
            }
            std::string row = std::string(",4,") + placing.align + "," + placing.padCell + "\n";
            test::TempDirectory dir;
            dir.write("in.csv", Input);
            dir.write("lay.csv", "column,length,align,pad\na" + row + "b" + row + "c" + row);
            CommandRun::Options options;
            options.arguments = {"-q", "-l", "lay.csv", std::string("--lines=") + shape.lines,
                std::string("--line-end=") + shape.lineEnd, "in.csv", "out"};
            options.directory = dir.path();
            CommandResult run = test::runCommand(options);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(dir.read("out"), expected);
        }
    }
}

// The options of the shape with the default widths: the dialogue's slots side by side.
TEST(RecordShapeProgram, TheDefaultSlotsTakeTheShapeOptionsToo)
{
    test::TempDirectory dir;
    dir.write("in.csv", "1,2,3,4,5,6,7,8\n");
    CommandRun::Options options;
    options.arguments = {"--lines=record", "--line-end=lf", "in.csv", "-"};
    options.directory = dir.path();
    CommandResult run = test::runCommand(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
        "1" + std::string(24, ' ') + "2" + std::string(14, ' ') + "3" + std::string(7, ' ') + "4"
            + std::string(19, ' ') + "5" + std::string(14, ' ') + "6 7" + std::string(19, ' ') + "8"
            + std::string(49, ' ') + "\n");
}

} // namespace
} // namespace tidemark
