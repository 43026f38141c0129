/*
 * Keeps a text screen as a frame of byte cells with a cursor and sends output either there or to
 * redirected standard output. putChar and putString wrap and scroll inside a window of all rows
 * but the last, which is kept for the key labels; consoleOut goes through teletype instead, which
 * can scroll the whole screen. Rows and columns count from 1, and a cursor at columns + 1 marks a
 * full row whose wrap waits for the next character. Writing cells changes only the frame: flush
 * hands it to the display, once useScreen has put the screen in use.
 */
#include "runtime/console/Screen.h"

#include "platform/StandardStreams.h"
#include "runtime/console/ScreenDisplay.h"
#include "runtime/errors/RuntimeError.h"

#include <algorithm>
#include <cstring>

namespace tidemark {

namespace {

constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t Bell = 0x07;
constexpr std::uint8_t Backspace = 0x08;
constexpr std::uint8_t Blank = 0x20;
constexpr int NarrowColumns = 40;

} // namespace

// Rounds the terminal's height down to a supported one: 47 rows give 43, and fewer than 43 keep
// the default. An unknown width (zero or less) also keeps the default.
Screen::Geometry Screen::geometryForTerminal(int terminalRows, int terminalColumns)
{
    Geometry geometry;
    if (terminalColumns > 0 && terminalColumns < ScreenFrame::MaxColumns)
        geometry.columns = NarrowColumns;
    if (terminalRows >= 50)
        geometry.rows = 50;
    else if (terminalRows >= 43)
        geometry.rows = 43;
    return geometry;
}

Screen::Screen(StandardStreams& streams, int columns, int rows)
    : m_streams(streams)
    , m_inputRedirected(!streams.inputIsConsole())
    , m_outputRedirected(!streams.outputIsConsole())
{
    m_frame.columns = std::clamp(columns, 1, ScreenFrame::MaxColumns);
    // Two rows are the least that leave a window row above the key line; the scrolling code counts
    // on rows - 1 being at least 1.
    m_frame.rows = std::clamp(rows, 2, ScreenFrame::MaxRows);
    m_frame.cells.fill(Blank);
}

void Screen::useScreen()
{
    if (m_inUse)
        return;
    // Set before the display begins, so that later calls return early and begin runs once.
    m_inUse = true;
    if (m_display)
        m_display->begin();
}

void Screen::clearScreen()
{
    useScreen();
    // The loop stops short of the last row because drawKeyLine blanks and redraws that one.
    for (int row = 1; row < m_frame.rows; ++row)
        blankRow(row);
    drawKeyLine();
    m_frame.cursorRow = 1;
    m_frame.cursorColumn = 1;
    m_frame.cursorShape = CursorShape::Hidden;
    if (m_display)
        m_display->screenCleared();
}

// All checks come before the first change, so a refused call leaves the cursor where it was. An
// argument not given keeps the current row or column.
void Screen::locate(const LocateArguments& arguments)
{
    // Every argument is a byte; beyond that each has its own range.
    auto outOfRange = [](const std::optional<int>& value, int highest) {
        return value && (*value < 0 || *value > highest);
    };
    if (outOfRange(arguments.row, 255) || outOfRange(arguments.column, 255)
        || outOfRange(arguments.cursorVisible, 1) || outOfRange(arguments.startLine, 31)
        || outOfRange(arguments.stopLine, 31))
        raiseError(ErrIllegalFunctionCall);
    if (arguments.stopLine && !arguments.startLine)
        raiseError(ErrIllegalFunctionCall);
    int row = m_frame.cursorRow;
    int column = m_frame.cursorColumn;
    if (arguments.row) {
        int wanted = *arguments.row;
        int bottom = m_frame.rows - 1;
        if (wanted == 0)
            raiseError(ErrIllegalFunctionCall);
        // The last row can be reached only while the key labels are off. With 25 rows, row 24 is
        // the normal limit and row 25 needs the labels gone.
        if (wanted > bottom && !(wanted == m_frame.rows && !m_keyLabels))
            raiseError(ErrIllegalFunctionCall);
        row = wanted;
    }
    if (arguments.column) {
        int wanted = *arguments.column;
        if (wanted == 0 || wanted > m_frame.columns)
            raiseError(ErrIllegalFunctionCall);
        column = wanted;
    }
    useScreen();
    m_frame.cursorRow = row;
    m_frame.cursorColumn = column;
    m_frame.cursorShape = CursorShape::Hidden;
}

void Screen::putChar(std::uint8_t byte)
{
    if (!m_outputRedirected) {
        putDisplayChar(byte);
        return;
    }
    // This test must precede the writes below, or every redraw of the edited line would land in
    // the redirected output.
    if (m_editorEcho) {
        // While a line is edited its echo stays on the display, or nowhere when nobody sees it.
        if (!m_inputRedirected)
            putDisplayChar(byte);
        return;
    }
    if (byte == CarriageReturn) {
        m_streams.writeOutput("\r\n");
        m_redirectedColumn = 1;
        return;
    }
    char c = static_cast<char>(byte);
    m_streams.writeOutput(std::string_view(&c, 1));
    ++m_redirectedColumn;
}

void Screen::putString(std::string_view text)
{
    if (m_outputRedirected) {
        for (char c : text)
            putChar(static_cast<std::uint8_t>(c));
        return;
    }
    putDisplayString(text);
}

void Screen::putDisplayString(std::string_view text)
{
    useScreen();
    std::size_t index = 0;
    while (index < text.size()) {
        auto byte = static_cast<std::uint8_t>(text[index]);
        // Cells left in the row, the cursor's own included: at column 78 of 80 it is 3, and at the
        // waiting column 81 it is 0, which sends the byte through putDisplayChar to wrap first.
        int room = m_frame.columns - m_frame.cursorColumn + 1;
        if (byte == CarriageReturn || room <= 0) {
            putDisplayChar(byte);
            ++index;
            continue;
        }
        // A run that fits into the rest of the row goes in one pass.
        std::size_t run = 0;
        // The run is at least one byte, since room is positive and the first byte is no carriage
        // return, so the outer loop always advances.
        while (index + run < text.size() && run < static_cast<std::size_t>(room)
            && static_cast<std::uint8_t>(text[index + run]) != CarriageReturn)
            ++run;
        std::memcpy(
            &m_frame.cell(m_frame.cursorRow, m_frame.cursorColumn), text.data() + index, run);
        m_frame.cursorColumn += static_cast<int>(run);
        index += run;
    }
}

void Screen::putDisplayChar(std::uint8_t byte)
{
    useScreen();
    if (byte == CarriageReturn) {
        displayNewLine();
        return;
    }
    // Bytes below 20h appear only while the line editor runs, and then as their glyphs; the cell
    // holds the byte either way.
    writeCell(byte);
}

void Screen::writeCell(std::uint8_t byte)
{
    // The wrap happens here and not after the last column is filled, so text that exactly fills
    // the bottom row does not scroll it until more follows.
    if (m_frame.cursorColumn > m_frame.columns)
        displayNewLine();
    m_frame.cell(m_frame.cursorRow, m_frame.cursorColumn) = byte;
    ++m_frame.cursorColumn;
}

void Screen::displayNewLine()
{
    useScreen();
    int bottom = m_frame.rows - 1;
    m_frame.cursorColumn = 1;
    // From the key line the cursor first returns to the window's bottom row, which then scrolls:
    // with 25 rows, row 25 becomes 24.
    if (m_frame.cursorRow >= m_frame.rows)
        m_frame.cursorRow = bottom;
    if (m_frame.cursorRow < bottom)
        ++m_frame.cursorRow;
    else
        scrollWindow();
}

void Screen::scrollWindow()
{
    int bottom = m_frame.rows - 1;
    auto* first = &m_frame.cell(1, 1);
    // Rows lie MaxColumns apart whatever the width in use. With 25 rows, rows 2 to 24 move up by
    // one and row 25 stays.
    std::memmove(first, first + ScreenFrame::MaxColumns,
        static_cast<std::size_t>((bottom - 1) * ScreenFrame::MaxColumns));
    blankRow(bottom);
}

void Screen::blankRow(int row)
{
    std::memset(&m_frame.cell(row, 1), Blank, static_cast<std::size_t>(ScreenFrame::MaxColumns));
}

void Screen::drawKeyLine()
{
    int row = m_frame.rows;
    blankRow(row);
    m_frame.keyLabelRow = m_keyLabels ? row : 0;
    if (!m_keyLabels)
        return;
    // One label per 8 columns: 80 columns hold 10, the last starting at column 73.
    int cells = m_frame.columns / 8;
    for (int k = 1; k <= cells; ++k) {
        int column = (k - 1) * 8 + 1;
        if (k >= 10) {
            m_frame.cell(row, column) = static_cast<std::uint8_t>('0' + k / 10);
            m_frame.cell(row, column + 1) = static_cast<std::uint8_t>('0' + k % 10);
        } else {
            m_frame.cell(row, column) = static_cast<std::uint8_t>('0' + k);
        }
    }
}

void Screen::setKeyLabels(bool on)
{
    useScreen();
    m_keyLabels = on;
    drawKeyLine();
}

void Screen::setCursor(int row, int column)
{
    useScreen();
    m_frame.cursorRow = std::clamp(row, 1, m_frame.rows);
    // One column past the edge is allowed, so a caller can save and restore a cursor whose wrap is
    // still waiting.
    m_frame.cursorColumn = std::clamp(column, 1, m_frame.columns + 1);
}

void Screen::inputLineEnd()
{
    newLine();
    // The typed text was echoed on the display while the output went elsewhere, so the display's
    // cursor needs its own move to a new row.
    if (m_outputRedirected && !m_inputRedirected)
        displayNewLine();
}

unsigned Screen::targetColumn()
{
    if (m_outputRedirected)
        return static_cast<std::uint8_t>(m_redirectedColumn - 1);
    return static_cast<unsigned>(m_frame.cursorColumn - 1);
}

HostError Screen::consoleOut(std::string_view bytes)
{
    bool onDisplay = !m_outputRedirected && m_display != nullptr;
    const HostError error = onDisplay ? HostError::None : m_streams.writeOutput(bytes);
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (onDisplay) {
            teletype(byte);
            continue;
        }
        // The display did not see these bytes, but the stored cursor follows every line end of
        // them, so that later output and the final cursor come after the report.
        if (byte == CarriageReturn) {
            // The flag outlives the call, so a carriage return ending one report still pairs with
            // a line feed opening the next.
            m_consoleCarriageReturn = true;
            continue;
        }
        if (byte == LineFeed && m_consoleCarriageReturn) {
            int bottom = m_frame.rows - 1;
            m_frame.cursorColumn = 1;
            // The row stops at the window's bottom and no cells scroll: with 25 rows, both 24 and
            // 25 end at 24.
            m_frame.cursorRow = std::min(std::min(m_frame.cursorRow, bottom) + 1, bottom);
        }
        m_consoleCarriageReturn = false;
    }
    return error;
}

void Screen::teletype(std::uint8_t byte)
{
    useScreen();
    switch (byte) {
    case CarriageReturn:
        m_frame.cursorColumn = 1;
        return;
    case LineFeed:
        // A line feed alone keeps the column, but a waiting wrap is dropped, or the next character
        // would move down a second row.
        m_frame.cursorColumn = std::min(m_frame.cursorColumn, m_frame.columns);
        teletypeLineFeed();
        return;
    case Backspace:
        // Moves without erasing. From the waiting column 81 of 80 it goes to 79, as if the cursor
        // stood on the last column.
        m_frame.cursorColumn = std::max(1, std::min(m_frame.cursorColumn, m_frame.columns) - 1);
        return;
    case Bell:
        if (m_display)
            m_display->bell();
        return;
    default:
        // Wrapping here keeps writeCell from doing it through displayNewLine, which would scroll
        // only the window.
        if (m_frame.cursorColumn > m_frame.columns) {
            m_frame.cursorColumn = 1;
            teletypeLineFeed();
        }
        writeCell(byte);
    }
}

// DOS's teletype output knows nothing of the text window: a line feed moves down to the screen's
// last row, and there scrolls all rows of the screen, the key line included.
void Screen::teletypeLineFeed()
{
    if (m_frame.cursorRow < m_frame.rows) {
        ++m_frame.cursorRow;
        return;
    }
    auto* first = &m_frame.cell(1, 1);
    std::memmove(first, first + ScreenFrame::MaxColumns,
        static_cast<std::size_t>((m_frame.rows - 1) * ScreenFrame::MaxColumns));
    blankRow(m_frame.rows);
}

void Screen::flush()
{
    if (m_display && m_inUse)
        m_display->show(m_frame);
}

void Screen::restoreScreen()
{
    // The labels are blanked in the frame first, so the display is handed a last row without them.
    if (m_keyLabels) {
        m_keyLabels = false;
        drawKeyLine();
    }
    if (m_display && m_inUse)
        m_display->restore(m_frame);
}

} // namespace tidemark
