#pragma once

#include "conversion/RecordLayout.h"

#include <span>
#include <string>
#include <string_view>

namespace tidemark {

// What the command line asks for: a conversion of INPUT into OUTPUT, the help, the version, or
// nothing but a usage error. Options and operands may come in any order; "--" ends the options, and
// "-" is an operand (standard input or output).
struct CommandLine {
    enum class Action { Convert, Help, Version, UsageError };
    // Whether the progress line is shown: when standard error is a terminal, always, or never.
    enum class Progress { Automatic, Always, Never };

    // `arguments` without the program's own name. The first of --help and --version wins; a
    // usage error met before it is reported instead.
    static CommandLine parse(std::span<const std::string_view> arguments);

    Action action = Action::Convert;
    std::string input;
    std::string output;
    // The slots of a record: the dialogue's eight unless --widths gives others.
    RecordLayout layout;
    Progress progress = Progress::Automatic;
    // For a usage error: what was wrong, as the first diagnostic line says it.
    std::string usageError;
};

} // namespace tidemark
