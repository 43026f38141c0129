#pragma once

#include <string>

#include "runtime/console/ScreenDisplay.h"
#include "runtime/console/ScreenFrame.h"

namespace tidemark {

class Terminal;

// A display that holds a terminal from the screen's first use to its end: raw mode is entered at
// the first use, each show writes the bytes that its paint gives, in one write, and restore writes
// the last frame with the leaving bytes and puts the terminal's modes back, once. A display
// destroyed while it holds the terminal puts the modes back too.
class HeldTerminalDisplay : public ScreenDisplay {
public:
    ~HeldTerminalDisplay() override;
    HeldTerminalDisplay(const HeldTerminalDisplay&) = delete;
    HeldTerminalDisplay& operator=(const HeldTerminalDisplay&) = delete;

    void begin() final;
    void show(const ScreenFrame& frame) final;
    void restore(const ScreenFrame& frame) final;

protected:
    explicit HeldTerminalDisplay(Terminal& terminal);

    // The bytes that bring the terminal from what it shows to `frame`.
    virtual std::string paint(const ScreenFrame& frame) = 0;
    // What restore writes after the last frame.
    virtual std::string leavingBytes() const { return {}; }

    // Between the first use and restore.
    bool holding() const { return m_begun && !m_restored; }

    Terminal& m_terminal;
    bool m_begun = false;
    bool m_restored = false;
};

} // namespace tidemark
