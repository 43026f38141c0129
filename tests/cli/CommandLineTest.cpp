// What a command line asks for: operands in any order among the options, the last progress
// choice, the widths in their forms.

#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

// Taking a vector lets a test pass a braced list. The views in these tables refer to string
// literals, so they stay valid after the vector is gone.
CommandLine parse(const std::vector<std::string_view>& arguments)
{
    return CommandLine::parse(arguments);
}

// Rows without a width option expect the eight default widths. The row with 1 and 32767 holds
// widths that must be accepted, while the next test has 0 refused. After "--" even "--help" and
// "-w" are plain names, and an empty argument still counts as an operand.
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
        // The other fields are compared only for a conversion. On a usage error the parser's own
        // message is printed, and the assertion ends the test, so later rows do not run.
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << line.usageError;
        EXPECT_EQ(line.input, c.input);
        EXPECT_EQ(line.output, c.output);
        // The widths are copied into a vector so that they can be compared, and printed on
        // failure, as a whole list.
        std::vector<std::uint16_t> widths(line.layout.widths().begin(), line.layout.widths().end());
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(line.progress, c.progress);
    }
}

// Arguments are judged from left to right and the first decisive one wins: "-Vh" gives the version
// because V stands first, and "-w 0" fails before "--version" is reached. The number of operands
// is judged later, so three operands before "--help" still give the help. After "--", "--help" is
// a single operand, which is too few.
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
        {{"-x", "--help"}, Action::UsageError},
        {{"--help", "-q"}, Action::Help},
        {{"-w", "0", "--version"}, Action::UsageError},
        {{"--", "--help"}, Action::UsageError},
    };
    for (const auto& c : cases) {
        // The rows have no names, so the arguments themselves label a failure.
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(parse(c.arguments).action, c.action);
    }
}

TEST(CommandLine, EveryOptionOfTheLayoutsAndDirectionsSetsItsField)
{
    // One line sets nearly every field, so that a field wired to the wrong option shows up. The
    // two options left out, reverse and infer, must stay false.
    CommandLine line = parse({"--layout=lay.csv", "--lines=record", "--line-end=lf", "--csv",
        "--header", "-e", "CP437", "--strict", "-q", "in", "out"});
    ASSERT_EQ(line.action, CommandLine::Action::Convert) << line.usageError;
    EXPECT_TRUE(line.haveLayoutFile);
    EXPECT_EQ(line.layoutFile, "lay.csv");
    EXPECT_EQ(line.lines, LineShape::Record);
    EXPECT_EQ(line.lineEnd, LineEnd::Lf);
    EXPECT_TRUE(line.csv);
    EXPECT_TRUE(line.header);
    EXPECT_EQ(line.encoding, "CP437");
    EXPECT_TRUE(line.strict);
    EXPECT_TRUE(line.quiet);
    EXPECT_FALSE(line.reverse);
    EXPECT_FALSE(line.infer);
    // The shape applies to the slots of --widths, or to the default ones.
    EXPECT_EQ(line.layout, RecordLayout().withShape(LineShape::Record, LineEnd::Lf));

    // In the cluster "-qrl" the letters q and r take no value, and l takes the next argument,
    // "x.csv". The lines were not chosen here, so they must come out as Field although the line
    // end was set.
    line = parse({"-qrl", "x.csv", "--encoding=UTF-8", "--line-end", "none", "in", "out"});
    ASSERT_EQ(line.action, CommandLine::Action::Convert) << line.usageError;
    EXPECT_TRUE(line.quiet);
    EXPECT_TRUE(line.reverse);
    EXPECT_EQ(line.layoutFile, "x.csv");
    EXPECT_EQ(line.encoding, "UTF-8");
    EXPECT_EQ(line.lines, LineShape::Field);
    EXPECT_EQ(line.lineEnd, LineEnd::None);

    // The -w is what --infer cannot stand beside; the other test of combinations checks the
    // message, this one only the action.
    line = parse({"--infer", "--header", "--csv", "-w", "3,4", "--lines=field", "in", "out"});
    EXPECT_EQ(line.action, CommandLine::Action::UsageError);

    // Options after the operands still count, here --quiet and --lines. With --infer the layout
    // holds the default slots in the chosen shape, and CR LF is the line end when none is given.
    line = parse({"--infer", "--header", "in", "out", "--quiet", "--lines", "record"});
    ASSERT_EQ(line.action, CommandLine::Action::Convert) << line.usageError;
    EXPECT_TRUE(line.infer);
    EXPECT_EQ(line.layout, RecordLayout().withShape(LineShape::Record, LineEnd::CrLf));

    // The shape must reach slots that came from -w as well. The result of RecordLayout::parse is
    // dereferenced unchecked, which holds because "3,4" is a valid list.
    line = parse({"-w3,4", "--lines=record", "--line-end=crlf", "in", "out"});
    EXPECT_EQ(line.layout, RecordLayout::parse("3,4")->withShape(LineShape::Record, LineEnd::CrLf));
}

// The messages are compared whole, so a change of wording must be made here too. "--line" is
// ambiguous because it begins both --lines and --line-end, and "--l" also begins --layout. In
// "--lines in out" the option takes "in" as its value, so the complaint is about that value and
// not about a lacking operand. An empty value is refused like a wrong one.
TEST(CommandLine, CombinationsThatMakeNoSenseAndBadChoicesAreUsageErrors)
{
    const struct {
        std::vector<std::string_view> arguments;
        std::string what;
    } cases[] = {
        {{"-w", "3", "-l", "x.csv", "in", "out"}, "cannot combine --widths and --layout"},
        {{"--layout=x.csv", "--widths=3", "in", "out"}, "cannot combine --widths and --layout"},
        {{"--infer", "-r", "in", "out"}, "cannot combine --infer and --reverse"},
        {{"--infer", "-w3", "in", "out"}, "cannot combine --infer and --widths"},
        {{"--layout", "x.csv", "--infer", "in", "out"}, "cannot combine --infer and --layout"},
        {{"--lines=fields", "in", "out"},
            "invalid argument 'fields' for '--lines' (field, record)"},
        {{"--lines=", "in", "out"}, "invalid argument '' for '--lines' (field, record)"},
        {{"--line-end=CRLF", "in", "out"},
            "invalid argument 'CRLF' for '--line-end' (crlf, lf, none)"},
        {{"--line-end", "cr", "in", "out"},
            "invalid argument 'cr' for '--line-end' (crlf, lf, none)"},
        {{"--lines", "in", "out"}, "invalid argument 'in' for '--lines' (field, record)"},
        {{"--line", "record", "in", "out"}, "option '--line' is ambiguous"},
        {{"--l=x", "in", "out"}, "option '--l' is ambiguous"},
        {{"--strict=yes", "in", "out"}, "option '--strict' doesn't allow an argument"},
        {{"in", "out", "-l"}, "option requires an argument -- 'l'"},
        {{"in", "out", "-e"}, "option requires an argument -- 'e'"},
        {{"in", "out", "--layout"}, "option '--layout' requires an argument"},
        {{"-e", "", "in", "out"}, "invalid encoding ''"},
        {{"--layout=-", "-", "out"}, "the layout and the input cannot both be standard input"},
        // An unknown option comes before a combination, a combination before the operands.
        {{"-w3", "-l", "x", "-z"}, "invalid option -- 'z'"},
        {{"-w3", "-l", "x"}, "cannot combine --widths and --layout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::UsageError);
        EXPECT_EQ(line.usageError, c.what);
    }
}

} // namespace
} // namespace tidemark
