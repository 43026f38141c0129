#pragma once

#include <cstddef>
#include <string_view>

namespace tidemark {

// Standard error, where the command-line face writes its diagnostics and its progress line. The
// real one is the process's descriptor 2; a twin in memory records what was written.
class ErrorStream {
public:
    virtual ~ErrorStream() = default;

    // Whether standard error is a terminal.
    virtual bool isTerminal() const = 0;
    // Whether standard error is the terminal that the input `inputPath` reads ("-": standard
    // input), where a line drawn on it would land in the user's typing.
    virtual bool isTerminalOfInput(std::string_view inputPath) const = 0;
    // The terminal's width in columns; 80 when it cannot be told.
    virtual std::size_t columns() const = 0;
    // Writes all of the bytes, as far as the host takes them; failures are ignored, since there
    // is nowhere left to report them.
    virtual void write(std::string_view bytes) = 0;
};

} // namespace tidemark
