#pragma once

#include "progress/ProgressSink.h"

namespace tidemark {

class Terminal;
class TerminalDisplay;

// The dialogue's progress line on the terminal's bottom row. It is not part of the screen: the
// display paints the screen's own row back at its next show, which comes before the program
// reports, pauses or ends.
class TerminalRowProgress final : public ProgressSink {
public:
    TerminalRowProgress(TerminalDisplay& display, Terminal& terminal)
        : m_display(display)
        , m_terminal(terminal)
    {
    }

    std::size_t columns() const override;
    void show(std::string_view line) override;
    // Nothing to do: the next show of the screen paints its row back.
    void erase() override { }

private:
    TerminalDisplay& m_display;
    Terminal& m_terminal;
};

} // namespace tidemark
