#include "progress/TerminalRowProgress.h"

#include "platform/Terminal.h"
#include "runtime/console/TerminalDisplay.h"

namespace tidemark {

namespace {

constexpr int DefaultColumns = 80;

} // namespace

std::size_t TerminalRowProgress::columns() const
{
    int width = m_terminal.size().columns;
    if (width <= 1)
        width = DefaultColumns;
    // The last column stays free, so that no terminal wraps.
    return static_cast<std::size_t>(width - 1);
}

void TerminalRowProgress::show(std::string_view line)
{
    m_display.showStatusLine(line);
}

} // namespace tidemark
