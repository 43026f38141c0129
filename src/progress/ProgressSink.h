#pragma once

#include <cstddef>
#include <string_view>

namespace tidemark {

// Where the progress line of a long conversion is shown: standard error in the command-line face,
// the terminal's bottom row in the dialogue.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // The room for the line, in columns.
    virtual std::size_t columns() const = 0;
    // Shows `line` in place of the one shown before.
    virtual void show(std::string_view line) = 0;
    // Takes the line away, leaving what was there before it.
    virtual void erase() = 0;
};

} // namespace tidemark
