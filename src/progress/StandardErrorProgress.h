#pragma once

#include "progress/ProgressSink.h"

#include <cstddef>

namespace tidemark {

class ErrorStream;

// The progress line on standard error, redrawn in place after a carriage return and erased with
// blanks, so that it needs nothing of the terminal but a carriage return.
class StandardErrorProgress final : public ProgressSink {
public:
    explicit StandardErrorProgress(ErrorStream& stream)
        : m_stream(stream)
    {
    }

    // One column short of the terminal's width, so that the line never wraps.
    std::size_t columns() const override;
    void show(std::string_view line) override;
    void erase() override;

private:
    ErrorStream& m_stream;
    std::size_t m_shownLength = 0;
};

} // namespace tidemark
