#include "runtime/console/TeletypeDisplay.h"

#include "platform/Terminal.h"
#include "text/Cp437.h"

#include <algorithm>

// Terminal facts this file relies on: CR returns to the start of the line, LF moves down a line
// (scrolling at the bottom), BS moves one column left, BEL rings the bell. Nothing else.

namespace tidemark {

namespace {

constexpr char Backspace = '\b';
constexpr std::uint8_t Blank = ' ';

bool isBlank(std::uint8_t byte)
{
    return byte == 0x00 || byte == Blank;
}

// The last column of `row` that is not blank, or 0.
int lastText(const ScreenFrame& frame, int row)
{
    for (int column = frame.columns; column >= 1; --column) {
        if (!isBlank(frame.cell(row, column)))
            return column;
    }
    return 0;
}

bool sameCell(const ScreenFrame& a, int rowA, const ScreenFrame& b, int rowB, int column)
{
    std::uint8_t byteA = a.cell(rowA, column);
    std::uint8_t byteB = b.cell(rowB, column);
    return byteA == byteB || (isBlank(byteA) && isBlank(byteB));
}

// Row `row` of `to` takes the cells of the same row of `from`.
void copyRow(ScreenFrame& to, const ScreenFrame& from, int row)
{
    for (int column = 1; column <= from.columns; ++column)
        to.cell(row, column) = from.cell(row, column);
}

bool sameRow(const ScreenFrame& a, int rowA, const ScreenFrame& b, int rowB)
{
    for (int column = 1; column <= a.columns; ++column) {
        if (!sameCell(a, rowA, b, rowB, column))
            return false;
    }
    return true;
}

} // namespace

TeletypeDisplay::TeletypeDisplay(Terminal& terminal, bool utf8)
    : HeldTerminalDisplay(terminal)
    , m_utf8(utf8)
{
}

void TeletypeDisplay::screenCleared()
{
    // The terminal cannot clear: what comes next starts on a line of its own.
    std::string out;
    if (m_column > 1 || lastText(m_shown, std::max(m_row, 1)) > 0)
        out = "\r\n";
    if (!out.empty() && m_begun)
        m_terminal.write(out);
    int rows = m_shown.rows;
    int columns = m_shown.columns;
    m_shown = ScreenFrame{};
    m_shown.rows = rows;
    m_shown.columns = columns;
    m_row = 1;
    m_column = 1;
}

void TeletypeDisplay::bell()
{
    m_bellPending = true;
}

std::string TeletypeDisplay::paint(const ScreenFrame& screen)
{
    if (screen.rows != m_shown.rows || screen.columns != m_shown.columns) {
        m_shown.rows = screen.rows;
        m_shown.columns = screen.columns;
    }
    // The key label row shows what the terminal shows there: nothing of the labels.
    ScreenFrame frame = screen;
    if (int labels = screen.keyLabelRow; labels >= 1 && labels <= screen.rows)
        copyRow(frame, m_shown, labels);
    std::string out;
    followScroll(frame);
    for (int row = 1; row < m_row && row <= frame.rows; ++row) {
        if (rowChanged(frame, row)) {
            if (runsOnTo(row, m_row))
                reprintLine(out, frame, row);
            break;
        }
    }
    for (int row = 1; row <= frame.rows; ++row) {
        if (rowChanged(frame, row))
            editRow(out, frame, row);
    }
    moveToCursor(out, frame);
    if (m_bellPending) {
        out += '\a';
        m_bellPending = false;
    }
    return out;
}

std::string TeletypeDisplay::leavingBytes() const
{
    return m_column > 1 ? "\r\n" : "";
}

// Whether the terminal's line ran on from row `top` to `row`: each row between was shown full to
// its last column.
bool TeletypeDisplay::runsOnTo(int top, int row) const
{
    for (int line = top; line < row; ++line) {
        if (lastText(m_shown, line) < m_shown.columns)
            return false;
    }
    return true;
}

// The line that runs on from row `top` written again on a new line, as far as the frame's text
// runs on from it; the rows it held before and no longer needs count as shown.
void TeletypeDisplay::reprintLine(std::string& out, const ScreenFrame& frame, int top)
{
    int bottom = top;
    while (bottom < frame.rows && bottom + 1 != frame.keyLabelRow
        && lastText(frame, bottom) == frame.columns)
        ++bottom;
    int previousRow = m_row;
    newLines(out, 1);
    for (int row = top; row <= bottom; ++row) {
        m_column = 1;
        writeCells(out, frame, row, 1, row < bottom ? frame.columns : lastText(frame, row));
        copyRow(m_shown, frame, row);
    }
    for (int row = bottom + 1; row <= previousRow && row <= frame.rows; ++row)
        copyRow(m_shown, frame, row);
    m_row = bottom;
}

bool TeletypeDisplay::rowChanged(const ScreenFrame& frame, int row) const
{
    return !sameRow(frame, row, m_shown, row);
}

// The screen scrolled (its text window, or all of it): the rows shown move up with it, and so
// does the line the terminal stands on. The rows above that line can no longer change, and the
// line itself keeps what it shows up to the terminal's cursor; the smallest shift under which
// the frame agrees with both counts.
void TeletypeDisplay::followScroll(const ScreenFrame& frame)
{
    for (int shift = 0; shift < m_row; ++shift) {
        int line = m_row - shift;
        bool matches = true;
        bool hasText = false;
        for (int row = 1; row < line && matches; ++row) {
            matches = sameRow(frame, row, m_shown, row + shift);
            hasText = hasText || lastText(frame, row) > 0;
        }
        for (int column = 1; column < m_column && column <= frame.columns && matches; ++column)
            matches = sameCell(frame, line, m_shown, m_row, column);
        if (matches && shift == 0)
            return;
        if (!matches || !hasText)
            continue;
        for (int row = 1; row <= frame.rows; ++row) {
            for (int column = 1; column <= frame.columns; ++column) {
                m_shown.cell(row, column)
                    = row + shift <= frame.rows ? m_shown.cell(row + shift, column) : Blank;
            }
        }
        m_row = line;
        return;
    }
}

void TeletypeDisplay::writeCells(
    std::string& out, const ScreenFrame& frame, int row, int first, int last)
{
    for (int column = first; column <= last; ++column) {
        std::uint8_t byte = frame.cell(row, column);
        if (byte == 0x00)
            byte = Blank;
        if (m_utf8)
            Cp437::appendUtf8(out, Cp437::toUnicode(byte));
        else
            out += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
        m_shown.cell(row, column) = frame.cell(row, column);
    }
    if (last >= first)
        m_column = last + 1;
}

void TeletypeDisplay::newLines(std::string& out, int count)
{
    for (int line = 0; line < count; ++line)
        out += "\r\n";
    m_row += count;
    m_column = 1;
}

void TeletypeDisplay::editRow(std::string& out, const ScreenFrame& frame, int row)
{
    int first = 1;
    while (first < frame.columns && sameCell(frame, row, m_shown, row, first))
        ++first;
    int last = frame.columns;
    while (last > first && sameCell(frame, row, m_shown, row, last))
        --last;
    if (row != m_row) {
        // A row below starts on its own line, blank rows between kept; a row above can only be
        // written anew below what is there. Either shows its new text at its place in the row,
        // not what it kept of older text around it.
        newLines(out, row > m_row ? row - m_row : 1);
        m_row = row;
        out.append(static_cast<std::size_t>(first - 1), ' ');
        m_column = first;
        writeCells(out, frame, row, first, last);
        copyRow(m_shown, frame, row);
        return;
    }
    if (first >= m_column) {
        writeCells(out, frame, row, m_column, last);
    } else if (first == m_column - 1) {
        out += Backspace;
        writeCells(out, frame, row, first, last);
    } else {
        out += '\r';
        writeCells(out, frame, row, 1, last);
    }
}

void TeletypeDisplay::moveToCursor(std::string& out, const ScreenFrame& frame)
{
    int row = frame.cursorRow;
    int column = std::min(frame.cursorColumn, frame.columns + 1);
    if (row > m_row)
        newLines(out, row - m_row);
    if (row != m_row)
        return;
    if (column < m_column) {
        out.append(static_cast<std::size_t>(m_column - column), Backspace);
        m_column = column;
    } else if (column > m_column) {
        writeCells(out, frame, row, m_column, column - 1);
    }
}

} // namespace tidemark
