/*
 * Turns the program's arguments into a filled CommandLine, without opening a file or printing
 * anything. The parser walks the arguments once, sets the operands aside and hands the options to
 * the long or short form's reader; both look the name up in a table and end in one switch that
 * sets the result. The action field steers the walk: as soon as it is no longer Convert, reading
 * stops. Checks that need the whole line, such as options that exclude each other and the number
 * of operands, come after the walk, since options and operands may be mixed.
 */
#include "cli/CommandLine.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tidemark {

namespace {

enum class LongOption {
    Widths,
    Layout,
    Lines,
    LineEnd,
    Csv,
    Header,
    Encoding,
    Strict,
    Quiet,
    Reverse,
    Infer,
    Progress,
    NoProgress,
    Help,
    Version,
};

struct LongOptionName {
    std::string_view name;
    LongOption option;
    bool takesArgument;
};

// Prefixes are matched against these names, so a new entry can make a shortening that worked
// before ambiguous: "--h" already fits both header and help.
constexpr std::array<LongOptionName, 15> LongOptions = {{
    {"widths", LongOption::Widths, true},
    {"layout", LongOption::Layout, true},
    {"lines", LongOption::Lines, true},
    {"line-end", LongOption::LineEnd, true},
    {"csv", LongOption::Csv, false},
    {"header", LongOption::Header, false},
    {"encoding", LongOption::Encoding, true},
    {"strict", LongOption::Strict, false},
    {"quiet", LongOption::Quiet, false},
    {"reverse", LongOption::Reverse, false},
    {"infer", LongOption::Infer, false},
    {"progress", LongOption::Progress, false},
    {"no-progress", LongOption::NoProgress, false},
    {"help", LongOption::Help, false},
    {"version", LongOption::Version, false},
}};

// The short options: a letter, its long option, and whether it takes an argument.
struct ShortOptionName {
    char letter;
    LongOption option;
    bool takesArgument;
};

// Each letter leads to the same LongOption as its long name, so both spellings behave alike from
// there on.
constexpr std::array<ShortOptionName, 7> ShortOptions = {{
    {'w', LongOption::Widths, true},
    {'l', LongOption::Layout, true},
    {'e', LongOption::Encoding, true},
    {'q', LongOption::Quiet, false},
    {'r', LongOption::Reverse, false},
    {'h', LongOption::Help, false},
    {'V', LongOption::Version, false},
}};

std::string quoted(std::string_view text)
{
    std::string out = "'";
    out += text;
    out += "'";
    return out;
}

// Takes the arguments one by one, in the manner of getopt_long with its argument permutation.
class Parser {
public:
    explicit Parser(std::span<const std::string_view> arguments)
        : m_arguments(arguments)
    {
    }

    // Only the first problem is reported, in the order of the checks below. The options that take
    // an argument advance m_next too, so their arguments never reach this loop as operands.
    CommandLine run()
    {
        std::vector<std::string_view> operands;
        bool optionsEnded = false;
        for (; m_next < m_arguments.size() && m_line.action == CommandLine::Action::Convert;) {
            std::string_view argument = m_arguments[m_next++];
            // An empty argument counts as an operand as well, since it does not start with a dash.
            if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
                operands.push_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument.starts_with("--")) {
                longOption(argument.substr(2));
            } else {
                shortOptions(argument.substr(1));
            }
        }
        // Help and version need no operands, so they leave before the checks that would ask for
        // them.
        if (m_line.action != CommandLine::Action::Convert)
            return m_line;
        // The layout starts out with default slots, so only m_haveWidths tells that --widths was
        // given.
        if (m_haveWidths && m_line.haveLayoutFile)
            return fail("cannot combine --widths and --layout");
        if (m_line.infer && m_line.reverse)
            return fail("cannot combine --infer and --reverse");
        if (m_line.infer && m_haveWidths)
            return fail("cannot combine --infer and --widths");
        if (m_line.infer && m_line.haveLayoutFile)
            return fail("cannot combine --infer and --layout");
        if (operands.empty())
            return fail("missing operand");
        if (operands.size() == 1)
            return fail("missing output operand after " + quoted(operands[0]));
        if (operands.size() > 2)
            return fail("extra operand " + quoted(operands[2]));
        // Both would read the same stream, and what one takes the other cannot see.
        if (m_line.haveLayoutFile && m_line.layoutFile == "-" && operands[0] == "-")
            return fail("the layout and the input cannot both be standard input");
        m_line.input = operands[0];
        m_line.output = operands[1];
        // The shape goes on last because --widths replaces the whole layout. In "--lines record -w
        // 10,5" the shape would be lost if it were applied when --lines is met.
        m_line.layout = m_line.layout.withShape(m_line.lines, m_line.lineEnd);
        return m_line;
    }

private:
    // Keeps the first error and ignores later ones. The result is returned so that run() can leave
    // with it in one statement; the option handlers drop it and rely on the changed action to stop
    // the loops.
    CommandLine fail(std::string what)
    {
        if (m_line.action != CommandLine::Action::UsageError) {
            m_line.action = CommandLine::Action::UsageError;
            m_line.usageError = std::move(what);
        }
        return m_line;
    }

    void widths(std::string_view list)
    {
        auto parsed = RecordLayout::parse(list);
        if (!parsed) {
            fail("invalid widths list " + quoted(list) + " (1 to "
                + std::to_string(RecordLayout::MaxSlots) + " widths of 1 to "
                + std::to_string(RecordLayout::MaxWidth) + ", separated by commas)");
            return;
        }
        // A repeated --widths replaces the earlier list as a whole; the lists are not joined.
        m_line.layout = std::move(*parsed);
        m_haveWidths = true;
    }

    // One of a fixed set of words; anything else is refused with the words it could have been.
    template <typename T, std::size_t N>
    void choice(std::string_view option, std::string_view argument,
        const std::array<std::pair<std::string_view, T>, N>& words, T& into)
    {
        // Gathers the words passed over while searching, so the list is complete exactly when no
        // word matched: "--lines=x" ends in "(field, record)".
        std::string valid;
        for (const auto& [word, value] : words) {
            if (word == argument) {
                into = value;
                return;
            }
            valid += valid.empty() ? "" : ", ";
            valid += word;
        }
        fail(
            "invalid argument " + quoted(argument) + " for " + quoted(option) + " (" + valid + ")");
    }

    // For an option without an argument the callers pass an empty view. When an option with a
    // value is repeated, the last one wins.
    void act(LongOption option, std::string_view argument)
    {
        static constexpr std::array<std::pair<std::string_view, LineShape>, 2> Shapes = {{
            {"field", LineShape::Field},
            {"record", LineShape::Record},
        }};
        static constexpr std::array<std::pair<std::string_view, LineEnd>, 3> Ends = {{
            {"crlf", LineEnd::CrLf},
            {"lf", LineEnd::Lf},
            {"none", LineEnd::None},
        }};
        switch (option) {
        case LongOption::Widths:
            widths(argument);
            break;
        case LongOption::Layout:
            // A flag of its own, so that an empty file name still counts as a layout given.
            m_line.haveLayoutFile = true;
            m_line.layoutFile = argument;
            break;
        case LongOption::Lines:
            choice("--lines", argument, Shapes, m_line.lines);
            break;
        case LongOption::LineEnd:
            choice("--line-end", argument, Ends, m_line.lineEnd);
            break;
        case LongOption::Csv:
            m_line.csv = true;
            break;
        case LongOption::Header:
            m_line.header = true;
            break;
        case LongOption::Encoding:
            // An empty encoding in the result means that none was asked for, so an explicit empty
            // one is refused here rather than taken for the default.
            if (argument.empty())
                fail("invalid encoding ''");
            m_line.encoding = argument;
            break;
        case LongOption::Strict:
            m_line.strict = true;
            break;
        case LongOption::Quiet:
            m_line.quiet = true;
            break;
        case LongOption::Reverse:
            m_line.reverse = true;
            break;
        case LongOption::Infer:
            m_line.infer = true;
            break;
        case LongOption::Progress:
            m_line.progress = CommandLine::Progress::Always;
            break;
        case LongOption::NoProgress:
            m_line.progress = CommandLine::Progress::Never;
            break;
        case LongOption::Help:
            // The change of action ends the reading, so anything wrong further along the line goes
            // unreported.
            m_line.action = CommandLine::Action::Help;
            break;
        case LongOption::Version:
            m_line.action = CommandLine::Action::Version;
            break;
        }
    }

    // "name" or "name=argument"; a name may be shortened as long as it stays unambiguous.
    void longOption(std::string_view text)
    {
        // Only the first equals sign separates: "widths=10,5" gives the name "widths" and the
        // argument "10,5". Without one, the substr below takes the whole text.
        std::size_t equals = text.find('=');
        std::string_view name = text.substr(0, equals);
        const LongOptionName* found = nullptr;
        int matches = 0;
        for (const auto& candidate : LongOptions) {
            // A full name settles the search at once, whatever prefixes were counted before it.
            // Otherwise "wid" finds widths alone, while "line" fits both lines and line-end and is
            // refused.
            if (candidate.name == name) {
                found = &candidate;
                matches = 1;
                break;
            }
            if (candidate.name.starts_with(name)) {
                found = &candidate;
                ++matches;
            }
        }
        if (matches == 0) {
            fail("unrecognized option " + quoted(std::string("--") + std::string(name)));
            return;
        }
        if (matches > 1) {
            fail("option " + quoted(std::string("--") + std::string(name)) + " is ambiguous");
            return;
        }
        // From here on messages give the full name, even if the user typed a shortened one.
        std::string full = std::string("--") + std::string(found->name);
        if (!found->takesArgument) {
            // Tests for the sign, not for text after it, so "--csv=" is refused too.
            if (equals != std::string_view::npos)
                fail("option " + quoted(full) + " doesn't allow an argument");
            else
                act(found->option, {});
            return;
        }
        // "--widths=" passes on an empty argument instead of taking the next one.
        if (equals != std::string_view::npos) {
            act(found->option, text.substr(equals + 1));
        } else if (m_next < m_arguments.size()) {
            // The next argument is taken as it stands, even if it starts with a dash.
            act(found->option, m_arguments[m_next++]);
        } else {
            fail("option " + quoted(full) + " requires an argument");
        }
    }

    // A cluster such as "hV", "qr" or "w10,5": an option that takes an argument takes the rest
    // of the cluster, or the next argument.
    void shortOptions(std::string_view cluster)
    {
        // The action is tested between letters as well: in "hV" the h asks for help and the V is
        // not read.
        for (std::size_t i = 0; i < cluster.size() && m_line.action == CommandLine::Action::Convert;
             ++i) {
            char letter = cluster[i];
            const ShortOptionName* found = nullptr;
            for (const auto& candidate : ShortOptions) {
                if (candidate.letter == letter)
                    found = &candidate;
            }
            if (!found) {
                fail(std::string("invalid option -- '") + letter + "'");
                return;
            }
            if (!found->takesArgument) {
                act(found->option, {});
                continue;
            }
            // "w10,5" passes on "10,5". In "qw" the w is the last letter, so the argument after
            // the cluster is taken. An equals sign has no special meaning here: "w=10" passes on
            // "=10".
            if (i + 1 < cluster.size())
                act(found->option, cluster.substr(i + 1));
            else if (m_next < m_arguments.size())
                act(found->option, m_arguments[m_next++]);
            else
                fail(std::string("option requires an argument -- '") + letter + "'");
            // The rest of the cluster has been used as the argument and must not be read as
            // letters.
            return;
        }
    }

    std::span<const std::string_view> m_arguments;
    // The first argument not yet read, shared by run() and both option readers.
    std::size_t m_next = 0;
    CommandLine m_line;
    bool m_haveWidths = false;
};

} // namespace

CommandLine CommandLine::parse(std::span<const std::string_view> arguments)
{
    return Parser(arguments).run();
}

} // namespace tidemark
