#pragma once

#include "conversion/RecordLayout.h"

#include <span>
#include <string>
#include <string_view>

namespace tidemark {

// What the command line asks for: a conversion of INPUT into OUTPUT (forward, back with
// --reverse, or the layout that --infer finds), the help, the version, or nothing but a usage
// error. Options and operands may come in any order; "--" ends the options, and "-" is an operand
// (standard input or output).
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
    // The slots of a record: the dialogue's eight unless --widths gives others, in the shape of
    // --lines and --line-end. With --layout its slots replace these once the file is read; the
    // shape is then applied to them.
    RecordLayout layout;
    LineShape lines = LineShape::Field;
    LineEnd lineEnd = LineEnd::CrLf;
    bool haveLayoutFile = false;
    std::string layoutFile;
    bool header = false;
    bool csv = false;
    // Empty: the fixed-width side's bytes as they stand.
    std::string encoding;
    bool strict = false;
    bool quiet = false;
    bool reverse = false;
    bool infer = false;
    Progress progress = Progress::Automatic;
    // For a usage error: what was wrong, as the first diagnostic line says it.
    std::string usageError;
};

} // namespace tidemark
