#include "runtime/console/TerminalDisplay.h"

#include "platform/SignalSource.h"

namespace tidemark {

TerminalDisplay::TerminalDisplay(
    Terminal& terminal, std::string_view terminalName, bool utf8, SignalSource* signals)
    : HeldTerminalDisplay(terminal)
    , m_signals(signals)
    , m_painter(TerminalPainter::Capabilities::fromTerminal(terminal, terminalName), utf8)
    , m_bell(terminal.capability("bel"))
{
    if (m_bell.empty())
        m_bell = "\a";
}

TerminalDisplay::~TerminalDisplay()
{
    // The modes go back with the held display that this one is.
    if (holding())
        m_terminal.write(m_painter.restoreSequence());
}

std::string TerminalDisplay::paint(const ScreenFrame& frame)
{
    // A resized terminal may have reflowed or dropped what it showed, and after a stop the shell
    // has had it: set the mode again (only a changed one is set) and paint it all again.
    if (m_signals && m_signals->takeResize()) {
        m_terminal.enterRawMode();
        m_painter.invalidate();
    }
    std::string bytes = m_painter.paint(frame, m_terminal.size());
    if (m_bellPending) {
        bytes += m_bell;
        m_bellPending = false;
    }
    return bytes;
}

void TerminalDisplay::screenCleared()
{
    m_painter.invalidate();
}

void TerminalDisplay::bell()
{
    m_bellPending = true;
}

void TerminalDisplay::showStatusLine(std::string_view line)
{
    if (!m_begun || m_restored)
        return;
    std::string bytes = m_painter.overlayBottomRow(line);
    if (!bytes.empty())
        m_terminal.write(bytes);
}

} // namespace tidemark
