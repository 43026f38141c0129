#include "runtime/console/TerminalPainter.h"

#include <algorithm>
#include <array>

#include "runtime/console/TerminfoString.h"
#include "text/Cp437.h"

// Terminal facts this painter relies on:
// - cup moves the cursor (0-based parameters in, the string adds one), el erases to the end of the
//   line, clear homes the cursor and erases the screen, sgr0 gives the default colours that match
//   attribute 07h, civis/cnorm hide and show the cursor; cnorm may reset the shape, so the shape
//   is always sent after it.
// - After a glyph in the last column a terminal with xenl holds a pending wrap; one without it
//   (but with am) has already wrapped, and in the bottom-right cell it has scrolled. So the cursor
//   is taken as unknown after the last column, and the bottom-right cell of such a terminal is
//   written with auto-margins off (rmam/smam), or not at all.
// - DECSCUSR: 3 is a blinking underline, 1 a blinking block, 0 the terminal's default. The Linux
//   console takes CSI ? 2 c (underline), CSI ? 4 c (lower half) and CSI ? 0 c (default).
// - No scroll region and no alternate screen are ever set: the last frame stays visible at exit.

namespace tidemark {

namespace {

constexpr int DefaultRows = 24;
constexpr int DefaultColumns = 80;
// Equal cells between two changed runs up to which one run is sent instead of two cups.
constexpr int MergeGap = 4;

std::string capabilityOf(Terminal& terminal, const char* name)
{
    return terminfoStringWithoutPadding(terminal.capability(name));
}

} // namespace

TerminalPainter::Capabilities TerminalPainter::Capabilities::fromTerminal(
    Terminal& terminal, std::string_view terminalName)
{
    Capabilities caps;
    caps.cup = capabilityOf(terminal, "cup");
    caps.el = capabilityOf(terminal, "el");
    caps.clear = capabilityOf(terminal, "clear");
    caps.sgr0 = capabilityOf(terminal, "sgr0");
    caps.civis = capabilityOf(terminal, "civis");
    caps.cnorm = capabilityOf(terminal, "cnorm");
    caps.ss = capabilityOf(terminal, "Ss");
    caps.se = capabilityOf(terminal, "Se");
    caps.rmam = capabilityOf(terminal, "rmam");
    caps.smam = capabilityOf(terminal, "smam");
    caps.am = terminal.hasFlag("am");
    caps.xenl = terminal.hasFlag("xenl");
    bool linuxConsole = terminalName == "linux" || terminalName.starts_with("linux-");
    if (linuxConsole) {
        caps.shapeControl = ShapeControl::LinuxConsole;
    } else if (!caps.ss.empty()) {
        caps.shapeControl = ShapeControl::Decscusr;
    } else if (terminalName.starts_with("xterm")) {
        // Every xterm-compatible emulator takes DECSCUSR, also where the entry does not say so.
        caps.ss = "\x1b[%p1%d q";
        caps.shapeControl = ShapeControl::Decscusr;
    }
    return caps;
}

TerminalPainter::TerminalPainter(Capabilities capabilities, bool utf8)
    : m_capabilities(std::move(capabilities))
    , m_utf8(utf8)
{
}

void TerminalPainter::invalidate()
{
    m_fullRepaint = true;
    m_shape = ShownShape::Unknown;
}

int TerminalPainter::shownByte(std::uint8_t byte) const
{
    if (byte == 0x00)
        return ' ';
    if (!m_utf8 && (byte < 0x20 || byte >= 0x7F))
        return '?';
    return byte;
}

void TerminalPainter::appendGlyph(std::string& out, int shown) const
{
    if (m_utf8)
        Cp437::appendUtf8(out, Cp437::toUnicode(static_cast<std::uint8_t>(shown)));
    else
        out += static_cast<char>(shown);
}

int& TerminalPainter::painted(int row, int column)
{
    return m_painted[static_cast<std::size_t>(row * m_size.columns + column)];
}

void TerminalPainter::resize(Terminal::Size size)
{
    m_size = size;
    m_painted.assign(static_cast<std::size_t>(size.rows * size.columns), Unknown);
    invalidate();
}

void TerminalPainter::moveTo(std::string& out, int row, int column)
{
    if (row == m_cursorRow && column == m_cursorColumn && !m_pendingWrap)
        return;
    std::array<int, 2> parameters{row, column};
    out += expandTerminfoString(m_capabilities.cup, parameters);
    m_cursorRow = row;
    m_cursorColumn = column;
    m_pendingWrap = false;
}

bool TerminalPainter::skipsCell(int row, int column) const
{
    bool scrolls = m_capabilities.am && !m_capabilities.xenl;
    bool canAvoid = !m_capabilities.rmam.empty() && !m_capabilities.smam.empty();
    return scrolls && !canAvoid && row == m_size.rows - 1 && column == m_size.columns - 1;
}

std::string TerminalPainter::paint(const ScreenFrame& frame, Terminal::Size size)
{
    if (size.rows <= 0 || size.columns <= 0)
        size = {DefaultRows, DefaultColumns};
    if (size.rows != m_size.rows || size.columns != m_size.columns)
        resize(size);

    // A terminal smaller than the screen shows the part that holds the cursor.
    int top = frame.cursorRow > m_size.rows ? frame.cursorRow - m_size.rows : 0;
    int shownColumn = std::min(frame.cursorColumn, frame.columns);
    int left = shownColumn > m_size.columns ? shownColumn - m_size.columns : 0;
    if (top != m_top || left != m_left) {
        m_top = top;
        m_left = left;
        invalidate();
    }

    std::string out;
    if (m_fullRepaint) {
        out += m_capabilities.sgr0;
        if (!m_capabilities.clear.empty()) {
            out += m_capabilities.clear;
            std::fill(m_painted.begin(), m_painted.end(), ' ');
            m_cursorRow = 0;
            m_cursorColumn = 0;
        } else {
            std::fill(m_painted.begin(), m_painted.end(), Unknown);
            m_cursorRow = Unknown;
            m_cursorColumn = Unknown;
        }
        m_pendingWrap = false;
        m_fullRepaint = false;
    }

    int rows = std::min(frame.rows - m_top, m_size.rows);
    int columns = std::min(frame.columns - m_left, m_size.columns);
    for (int row = 0; row < rows; ++row)
        paintRow(out, frame, m_top + row + 1, row, columns);

    int cursorRow = std::clamp(frame.cursorRow - 1 - m_top, 0, m_size.rows - 1);
    int cursorColumn = std::clamp(shownColumn - 1 - m_left, 0, m_size.columns - 1);
    moveTo(out, cursorRow, cursorColumn);
    paintShape(out, frame.cursorShape);
    return out;
}

void TerminalPainter::paintRow(
    std::string& out, const ScreenFrame& frame, int modelRow, int row, int columns)
{
    std::array<int, ScreenFrame::MaxColumns> wanted{};
    for (int column = 0; column < columns; ++column)
        wanted[static_cast<std::size_t>(column)]
            = shownByte(frame.cell(modelRow, m_left + column + 1));
    auto differs = [&](int column) {
        return !skipsCell(row, column)
            && painted(row, column) != wanted[static_cast<std::size_t>(column)];
    };

    // A blank tail with anything to change in it is one erase.
    int blankFrom = columns;
    while (blankFrom > 0 && wanted[static_cast<std::size_t>(blankFrom - 1)] == ' ')
        --blankFrom;
    bool eraseTail = false;
    if (!m_capabilities.el.empty()) {
        for (int column = blankFrom; column < columns && !eraseTail; ++column)
            eraseTail = differs(column);
    }
    int limit = eraseTail ? blankFrom : columns;

    int column = 0;
    while (column < limit) {
        if (!differs(column)) {
            ++column;
            continue;
        }
        int first = column;
        int last = column;
        for (int next = column + 1; next < limit && next <= last + MergeGap + 1; ++next) {
            if (differs(next))
                last = next;
        }
        moveTo(out, row, first);
        bool lastCell = row == m_size.rows - 1 && last == m_size.columns - 1;
        bool guardMargin = lastCell && m_capabilities.am && !m_capabilities.xenl;
        if (guardMargin)
            out += m_capabilities.rmam;
        for (int c = first; c <= last; ++c) {
            int shown = wanted[static_cast<std::size_t>(c)];
            appendGlyph(out, shown);
            painted(row, c) = shown;
        }
        if (guardMargin)
            out += m_capabilities.smam;
        m_cursorColumn = last + 1;
        if (m_cursorColumn >= m_size.columns) {
            m_cursorRow = Unknown;
            m_cursorColumn = Unknown;
        }
        column = last + 1;
    }

    if (eraseTail) {
        moveTo(out, row, blankFrom);
        out += m_capabilities.el;
        for (int c = blankFrom; c < m_size.columns; ++c)
            painted(row, c) = ' ';
    }
}

void TerminalPainter::paintShape(std::string& out, CursorShape shape)
{
    ShownShape wanted = shape == CursorShape::Hidden ? ShownShape::Hidden
        : shape == CursorShape::Underline            ? ShownShape::Underline
                                                     : ShownShape::Block;
    if (wanted == m_shape)
        return;
    if (wanted == ShownShape::Hidden) {
        out += m_capabilities.civis;
        m_shape = wanted;
        return;
    }
    if (m_shape == ShownShape::Hidden || m_shape == ShownShape::Unknown)
        out += m_capabilities.cnorm;
    bool underline = wanted == ShownShape::Underline;
    switch (m_capabilities.shapeControl) {
    case ShapeControl::Decscusr: {
        std::array<int, 1> parameters{underline ? 3 : 1};
        out += expandTerminfoString(m_capabilities.ss, parameters);
        break;
    }
    case ShapeControl::LinuxConsole:
        out += underline ? "\x1b[?2c" : "\x1b[?4c";
        break;
    case ShapeControl::None:
        break;
    }
    m_shape = wanted;
}

void TerminalPainter::lineFeed()
{
    if (m_cursorRow < m_size.rows - 1) {
        ++m_cursorRow;
        return;
    }
    auto columns = static_cast<std::ptrdiff_t>(m_size.columns);
    std::move(m_painted.begin() + columns, m_painted.end(), m_painted.begin());
    std::fill(m_painted.end() - columns, m_painted.end(), ' ');
}

void TerminalPainter::noteDirectOutput(std::string_view bytes)
{
    if (m_fullRepaint)
        return;
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (m_cursorRow == Unknown || m_cursorColumn == Unknown) {
            invalidate();
            return;
        }
        if (byte == 0x07)
            continue;
        if (byte == '\r') {
            m_cursorColumn = 0;
            m_pendingWrap = false;
        } else if (byte == '\n') {
            lineFeed();
            m_pendingWrap = false;
        } else if (byte == 0x08 && !m_pendingWrap) {
            // Backspace out of a pending wrap differs between terminals: that case invalidates.
            m_cursorColumn = std::max(0, m_cursorColumn - 1);
        } else if (byte >= 0x20 && byte < 0x7F) {
            if (m_pendingWrap) {
                m_cursorColumn = 0;
                lineFeed();
                m_pendingWrap = false;
            }
            painted(m_cursorRow, m_cursorColumn) = byte;
            if (m_cursorColumn < m_size.columns - 1) {
                ++m_cursorColumn;
            } else if (m_capabilities.xenl) {
                m_pendingWrap = true;
            } else if (m_capabilities.am) {
                m_cursorColumn = 0;
                lineFeed();
            }
        } else {
            invalidate();
            return;
        }
    }
}

std::string TerminalPainter::overlayBottomRow(std::string_view line)
{
    if (m_capabilities.cup.empty() || m_size.rows <= 0 || m_size.columns <= 1)
        return {};
    int row = m_size.rows - 1;
    // The last column stays free, so that no terminal wraps or scrolls.
    std::size_t width = static_cast<std::size_t>(m_size.columns - 1);
    line = line.substr(0, width);
    std::array<int, 2> parameters{row, 0};
    std::string out = expandTerminfoString(m_capabilities.cup, parameters);
    out += m_capabilities.sgr0;
    out += line;
    if (!m_capabilities.el.empty())
        out += m_capabilities.el;
    else
        out.append(width - line.size(), ' ');
    for (int column = 0; column < m_size.columns; ++column)
        painted(row, column) = Unknown;
    m_cursorRow = Unknown;
    m_cursorColumn = Unknown;
    m_pendingWrap = false;
    return out;
}

std::string TerminalPainter::restoreSequence() const
{
    std::string out = m_capabilities.sgr0 + m_capabilities.cnorm;
    switch (m_capabilities.shapeControl) {
    case ShapeControl::Decscusr:
        out += m_capabilities.se.empty() ? std::string("\x1b[0 q") : m_capabilities.se;
        break;
    case ShapeControl::LinuxConsole:
        out += "\x1b[?0c";
        break;
    case ShapeControl::None:
        break;
    }
    return out;
}

} // namespace tidemark
