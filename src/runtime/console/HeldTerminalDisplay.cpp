#include "runtime/console/HeldTerminalDisplay.h"

#include "platform/Terminal.h"

namespace tidemark {

HeldTerminalDisplay::HeldTerminalDisplay(Terminal& terminal)
    : m_terminal(terminal)
{
}

HeldTerminalDisplay::~HeldTerminalDisplay()
{
    if (holding())
        m_terminal.restoreMode();
}

void HeldTerminalDisplay::begin()
{
    if (m_begun)
        return;
    m_begun = true;
    // Without flushing the input: keys typed before the program started belong to its prompts.
    m_terminal.enterRawMode();
}

void HeldTerminalDisplay::show(const ScreenFrame& frame)
{
    if (m_restored)
        return;
    begin();
    std::string bytes = paint(frame);
    if (!bytes.empty())
        m_terminal.write(bytes);
}

void HeldTerminalDisplay::restore(const ScreenFrame& frame)
{
    if (m_restored || !m_begun)
        return;
    // The leaving bytes depend on where the last frame left the terminal.
    std::string bytes = paint(frame);
    bytes += leavingBytes();
    m_terminal.write(bytes);
    m_terminal.restoreMode();
    m_restored = true;
}

} // namespace tidemark
