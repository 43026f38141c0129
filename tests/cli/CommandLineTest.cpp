// What a command line asks for: operands in any order among the options, the last progress
// choice, the widths in their forms.

#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

CommandLine parse(const std::vector<std::string_view>& arguments)
{
    return CommandLine::parse(arguments);
}

TEST(CommandLine, ConversionsTakeTheirOperandsAndOptionsInAnyOrder)
{
    using Progress = CommandLine::Progress;
    const struct {
        const char* name;
        std::vector<std::string_view> arguments;
        std::string input;
        std::string output;
        std::vector<std::uint16_t> widths;
        Progress progress;
    } cases[] = {
        {"two operands", {"in.csv", "out.dat"}, "in.csv", "out.dat", {25, 15, 8, 20, 15, 2, 20, 50},
            Progress::Automatic},
        {"the standard streams", {"-", "-"}, "-", "-", {25, 15, 8, 20, 15, 2, 20, 50},
            Progress::Automatic},
        {"the last progress choice counts", {"--progress", "a", "--no-progress", "b"}, "a", "b",
            {25, 15, 8, 20, 15, 2, 20, 50}, Progress::Never},
        {"a shortened option", {"--prog", "a", "b"}, "a", "b", {25, 15, 8, 20, 15, 2, 20, 50},
            Progress::Always},
        {"widths glued to -w", {"-w10,5", "a", "b"}, "a", "b", {10, 5}, Progress::Automatic},
        {"widths after -w between the operands", {"a", "-w", "3", "b"}, "a", "b", {3},
            Progress::Automatic},
        {"widths after --widths", {"--widths", "1,32767", "a", "b"}, "a", "b", {1, 32767},
            Progress::Automatic},
        {"a shortened --widths", {"--wid=7", "a", "b"}, "a", "b", {7}, Progress::Automatic},
        {"options as operands after --", {"--", "--help", "-w"}, "--help", "-w",
            {25, 15, 8, 20, 15, 2, 20, 50}, Progress::Automatic},
        {"an empty operand is a name", {"", "out"}, "", "out", {25, 15, 8, 20, 15, 2, 20, 50},
            Progress::Automatic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line = parse(c.arguments);
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << line.usageError;
        EXPECT_EQ(line.input, c.input);
        EXPECT_EQ(line.output, c.output);
        std::vector<std::uint16_t> widths(line.layout.widths().begin(), line.layout.widths().end());
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(line.progress, c.progress);
    }
}

TEST(CommandLine, TheFirstOfHelpVersionOrAnErrorDecides)
{
    using Action = CommandLine::Action;
    const struct {
        std::vector<std::string_view> arguments;
        Action action;
    } cases[] = {
        {{"--help", "--version"}, Action::Help},
        {{"--version", "--help"}, Action::Version},
        {{"-Vh"}, Action::Version},
        {{"a", "b", "c", "--help"}, Action::Help},
        {{"-q", "--help"}, Action::UsageError},
        {{"--help", "-q"}, Action::Help},
        {{"-w", "0", "--version"}, Action::UsageError},
        {{"--", "--help"}, Action::UsageError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(parse(c.arguments).action, c.action);
    }
}

} // namespace
} // namespace tidemark
