#include "cli/CommandLine.h"

#include <array>

namespace tidemark {

namespace {

enum class LongOption { Widths, Progress, NoProgress, Help, Version };

struct LongOptionName {
    std::string_view name;
    LongOption option;
    bool takesArgument;
};

constexpr std::array<LongOptionName, 5> LongOptions = {{
    {"widths", LongOption::Widths, true},
    {"progress", LongOption::Progress, false},
    {"no-progress", LongOption::NoProgress, false},
    {"help", LongOption::Help, false},
    {"version", LongOption::Version, false},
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

    CommandLine run()
    {
        std::vector<std::string_view> operands;
        bool optionsEnded = false;
        for (; m_next < m_arguments.size() && m_line.action == CommandLine::Action::Convert;) {
            std::string_view argument = m_arguments[m_next++];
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
        if (m_line.action != CommandLine::Action::Convert)
            return m_line;
        if (operands.empty())
            return fail("missing operand");
        if (operands.size() == 1)
            return fail("missing output operand after " + quoted(operands[0]));
        if (operands.size() > 2)
            return fail("extra operand " + quoted(operands[2]));
        m_line.input = operands[0];
        m_line.output = operands[1];
        return m_line;
    }

private:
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
            fail("invalid widths list " + quoted(list)
                + " (1 to 64 widths of 1 to 32767, separated by commas)");
            return;
        }
        m_line.layout = std::move(*parsed);
    }

    void act(LongOption option, std::string_view argument)
    {
        switch (option) {
        case LongOption::Widths:
            widths(argument);
            break;
        case LongOption::Progress:
            m_line.progress = CommandLine::Progress::Always;
            break;
        case LongOption::NoProgress:
            m_line.progress = CommandLine::Progress::Never;
            break;
        case LongOption::Help:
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
        std::size_t equals = text.find('=');
        std::string_view name = text.substr(0, equals);
        const LongOptionName* found = nullptr;
        int matches = 0;
        for (const auto& candidate : LongOptions) {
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
        std::string full = std::string("--") + std::string(found->name);
        if (!found->takesArgument) {
            if (equals != std::string_view::npos)
                fail("option " + quoted(full) + " doesn't allow an argument");
            else
                act(found->option, {});
            return;
        }
        if (equals != std::string_view::npos) {
            act(found->option, text.substr(equals + 1));
        } else if (m_next < m_arguments.size()) {
            act(found->option, m_arguments[m_next++]);
        } else {
            fail("option " + quoted(full) + " requires an argument");
        }
    }

    // A cluster such as "hV" or "w10,5".
    void shortOptions(std::string_view cluster)
    {
        for (std::size_t i = 0; i < cluster.size() && m_line.action == CommandLine::Action::Convert;
             ++i) {
            char letter = cluster[i];
            switch (letter) {
            case 'h':
                act(LongOption::Help, {});
                break;
            case 'V':
                act(LongOption::Version, {});
                break;
            case 'w':
                if (i + 1 < cluster.size())
                    act(LongOption::Widths, cluster.substr(i + 1));
                else if (m_next < m_arguments.size())
                    act(LongOption::Widths, m_arguments[m_next++]);
                else
                    fail("option requires an argument -- 'w'");
                return;
            default:
                fail(std::string("invalid option -- '") + letter + "'");
                return;
            }
        }
    }

    std::span<const std::string_view> m_arguments;
    std::size_t m_next = 0;
    CommandLine m_line;
};

} // namespace

CommandLine CommandLine::parse(std::span<const std::string_view> arguments)
{
    return Parser(arguments).run();
}

} // namespace tidemark
