#pragma once

#include <string>
#include <string_view>

#include "platform/Terminal.h"
#include "runtime/console/HeldTerminalDisplay.h"
#include "runtime/console/TerminalPainter.h"

namespace tidemark {

class SignalSource;

// The screen shown on a terminal. Painting goes through the TerminalPainter, only when the screen
// asks for it (before a key wait, before other output, at the end), and always in one write, so
// that nothing tears and nothing interleaves with the program's own output. The terminal is in
// raw mode from the screen's first use to the end; the last frame stays on the terminal after
// the program, no alternate screen ever being used.
class TerminalDisplay final : public HeldTerminalDisplay {
public:
    // `terminalName` is $TERM; `utf8` whether the locale shows UTF-8. `signals`, when given,
    // tells of a resize, after which the whole screen is painted again.
    TerminalDisplay(Terminal& terminal, std::string_view terminalName, bool utf8,
        SignalSource* signals = nullptr);
    // Puts the terminal back if the program never reached restore (an exception on its way out).
    ~TerminalDisplay() override;

    void screenCleared() override;
    void bell() override;

    // A line on the terminal's bottom row that is not part of the screen (the progress of a long
    // conversion); the next show paints the screen's own row back. Nothing before the screen was
    // shown or after it was restored.
    void showStatusLine(std::string_view line);

    // The bytes that put the terminal's attributes and cursor back to normal, for a fatal-signal
    // handler that cannot build them itself.
    std::string restoreSequence() const { return m_painter.restoreSequence(); }

private:
    // The frame's bytes with the bell, if one is due.
    std::string paint(const ScreenFrame& frame) override;
    // The attributes and the cursor back to normal.
    std::string leavingBytes() const override { return m_painter.restoreSequence(); }

    SignalSource* m_signals = nullptr;
    TerminalPainter m_painter;
    std::string m_bell;
    bool m_bellPending = false;
};

} // namespace tidemark
