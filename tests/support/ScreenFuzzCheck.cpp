/*
 * Decodes the fuzz input into screen operations and applies each one both to a real Screen and to
 * a plain model of its rules. After each operation the cursor and the visible cells of the two are
 * compared, so a failure names the first operation that made them differ. The model holds its own
 * cells, cursor and label switch and takes nothing from the Screen, which keeps the comparison
 * independent. The check returns an empty string when the input runs out without a difference.
 */
#include "support/ConsoleFuzzChecks.h"

#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/console/Screen.h"
#include "runtime/console/ScreenDisplay.h"
#include "runtime/errors/RuntimeError.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tidemark::test {

namespace {

constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t Bell = 0x07;
constexpr std::uint8_t Backspace = 0x08;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t CarriageReturn = 0x0D;

// Gives the screen a display to call that does nothing; the check reads the frame from the Screen
// itself.
class SilentDisplay final : public ScreenDisplay {
public:
    void begin() override { }
    void show(const ScreenFrame&) override { }
    void screenCleared() override { }
    void bell() override { }
    void restore(const ScreenFrame&) override { }
};

// The screen as its rules say it behaves: rows 1..R-1 are the text window, which scrolls; row R
// is the key line, which never scrolls; the column may stand one past the last (a pending wrap).
class ScreenModel {
public:
    ScreenModel(int rows, int columns)
        : m_rows(rows)
        , m_columns(columns)
        , m_cells(static_cast<std::size_t>(rows * columns), Blank)
    {
    }

    // Rows and columns count from 1 and the cells lie row after row at the model's own width: on
    // 80 columns, cell 2,1 is at index 80.
    std::uint8_t cell(int row, int column) const
    {
        return m_cells[static_cast<std::size_t>((row - 1) * m_columns + column - 1)];
    }
    const std::uint8_t* row(int row) const
    {
        return m_cells.data() + static_cast<std::size_t>((row - 1) * m_columns);
    }
    int row() const { return m_row; }
    int column() const { return m_column; }
    bool labels() const { return m_labels; }

    // Of the control bytes only the carriage return acts here; the others are stored as
    // characters, unlike in teletype.
    void putChar(std::uint8_t byte)
    {
        if (byte == CarriageReturn)
            return newLine();
        // The wrap waits for the next character. On 80 columns the 80th character leaves the
        // column at 81 and the row unscrolled; the 81st moves to a new line first. A carriage
        // return in between gives one new line, not two.
        if (m_column > m_columns)
            newLine();
        at(m_row, m_column++) = byte;
    }

    // Moves down inside the text window and scrolls rows 1 to R-1 once the cursor is on the last
    // of them.
    void newLine()
    {
        int bottom = m_rows - 1;
        m_column = 1;
        // From the key line the cursor goes back into the window: on 25 rows, row 25 becomes 24,
        // and as that is the bottom row the window scrolls.
        if (m_row == m_rows)
            m_row = bottom;
        if (m_row < bottom) {
            ++m_row;
            return;
        }
        scrollUp(bottom);
    }

    // Whether the rules accept a locate to these values (0 where absent).
    bool locate(std::optional<unsigned> row, std::optional<unsigned> column)
    {
        if (row && (*row == 0 || *row > 255))
            return false;
        // The key line is a valid row only while the labels are off: of 25 rows, 25 is accepted
        // without labels and refused with them, and 26 is refused either way.
        if (row && static_cast<int>(*row) >= m_rows
            && !(static_cast<int>(*row) == m_rows && !m_labels))
            return false;
        if (column && (*column == 0 || static_cast<int>(*column) > m_columns))
            return false;
        // The cursor moves only after both values have passed, so a refused locate leaves it where
        // it was. An absent value keeps its old row or column, even a pending wrap.
        if (row)
            m_row = static_cast<int>(*row);
        if (column)
            m_column = static_cast<int>(*column);
        return true;
    }

    // Bytes written as DOS's teletype writes them (the report, "*Break*", the pause): they know
    // no text window, so a line feed on the last row scrolls the whole screen, key line and all.
    void teletype(std::uint8_t byte)
    {
        switch (byte) {
        case CarriageReturn:
            m_column = 1;
            return;
        case LineFeed:
            // A line feed keeps the column but drops a pending wrap: 81 becomes 80 on 80 columns.
            m_column = std::min(m_column, m_columns);
            return teletypeLineFeed();
        case Backspace:
            // The pending wrap is dropped before the step back, so column 81 goes to 79. Column 1
            // stays, and no cell is erased.
            m_column = std::max(1, std::min(m_column, m_columns) - 1);
            return;
        case Bell:
            return;
        default:
            if (m_column > m_columns) {
                m_column = 1;
                teletypeLineFeed();
            }
            at(m_row, m_column++) = byte;
        }
    }

    // The key line is drawn anew as well, because teletype output may have written on it or
    // scrolled it.
    void clearScreen()
    {
        for (int row = 1; row < m_rows; ++row)
            blankRow(row);
        drawKeyLine();
        m_row = 1;
        m_column = 1;
    }

    void setKeyLabels(bool on)
    {
        m_labels = on;
        drawKeyLine();
    }

private:
    std::uint8_t& at(int row, int column)
    {
        return m_cells[static_cast<std::size_t>((row - 1) * m_columns + column - 1)];
    }
    // Leaves the column to the caller. Scrolling with the last row as the bottom carries the key
    // line up into the text window.
    void teletypeLineFeed()
    {
        if (m_row < m_rows) {
            ++m_row;
            return;
        }
        scrollUp(m_rows);
    }
    // Rows 2 to `bottom` move up one, and row `bottom` is blank.
    void scrollUp(int bottom)
    {
        // Going from the top down, each row is read before it is overwritten.
        for (int row = 1; row < bottom; ++row) {
            for (int column = 1; column <= m_columns; ++column)
                at(row, column) = at(row + 1, column);
        }
        blankRow(bottom);
    }
    void blankRow(int row)
    {
        for (int column = 1; column <= m_columns; ++column)
            at(row, column) = Blank;
    }
    // Ten cells of eight columns on 80 columns (five on 40), each its number and blanks.
    void drawKeyLine()
    {
        blankRow(m_rows);
        if (!m_labels)
            return;
        // Label 10 on 80 columns starts at column 73 and takes two cells; on 40 columns the last
        // is label 5, at column 33.
        for (int label = 1; label * 8 <= m_columns; ++label) {
            std::string number = std::to_string(label);
            for (std::size_t i = 0; i < number.size(); ++i)
                at(m_rows, (label - 1) * 8 + 1 + static_cast<int>(i))
                    = static_cast<std::uint8_t>(number[i]);
        }
    }

    int m_rows = 25;
    int m_columns = 80;
    std::vector<std::uint8_t> m_cells;
    int m_row = 1;
    int m_column = 1;
    bool m_labels = false;
};

// Returns the first difference as text, or an empty string when there is none; `after` names the
// operation just applied.
std::string compare(const Screen& screen, const ScreenModel& model, const char* after)
{
    int rows = screen.screenRows();
    int columns = screen.screenWidth();
    // One past the last column is allowed, as the pending wrap stands there.
    if (screen.cursorRow() < 1 || screen.cursorRow() > rows || screen.cursorColumn() < 1
        || screen.cursorColumn() > columns + 1)
        return std::string("the cursor left the screen after ") + after;
    if (screen.cursorRow() != model.row() || screen.cursorColumn() != model.column())
        return "the cursor at " + std::to_string(screen.cursorRow()) + ","
            + std::to_string(screen.cursorColumn()) + " instead of " + std::to_string(model.row())
            + "," + std::to_string(model.column()) + " after " + after;
    for (int row = 1; row <= rows; ++row) {
        // The frame's rows lie MaxColumns apart, whatever the screen's width, while the model's
        // are packed, so the cells are compared row by row.
        const std::uint8_t* shown
            = screen.frame().cells.data() + (row - 1) * ScreenFrame::MaxColumns;
        if (std::memcmp(shown, model.row(row), static_cast<std::size_t>(columns)) == 0)
            continue;
        // Reached only for a row that differs, to find the column to report.
        for (int column = 1; column <= columns; ++column) {
            if (screen.frame().cell(row, column) != model.cell(row, column))
                return "cell " + std::to_string(row) + "," + std::to_string(column)
                    + " differs from the model after " + after;
        }
    }
    return {};
}

} // namespace

std::string checkScreen(std::span<const std::uint8_t> input)
{
    FuzzInput in(input);
    std::uint8_t setup = in.next();
    constexpr std::array<int, 4> RowChoices = {25, 25, 43, 50};
    // Bit 0 picks the width and bits 1 and 2 the rows: setup 5 gives 40 columns and 43 rows.
    int columns = (setup & 0x01) ? 40 : 80;
    int rows = RowChoices[(setup >> 1) & 0x03];
    MemoryStandardStreams streams("", true, true);
    Screen screen(streams, columns, rows);
    SilentDisplay display;
    screen.setDisplay(&display);
    ScreenModel model(rows, columns);

    while (!in.atEnd()) {
        std::uint8_t choice = in.next();
        const char* what = "putChar";
        // Low values are themselves the character written; the next range takes its character from
        // the following byte, which reaches the values from A0h up.
        if (choice < 0xA0) {
            screen.putChar(choice);
            model.putChar(choice);
        } else if (choice < 0xB0) {
            std::uint8_t byte = in.next();
            screen.putChar(byte);
            model.putChar(byte);
        } else if (choice < 0xC0) {
            what = "putString";
            std::string text;
            // From 1 to 121 characters, enough to wrap on either width.
            int length = (choice & 0x0F) * 8 + 1;
            for (int i = 0; i < length && !in.atEnd(); ++i)
                text += static_cast<char>(in.next());
            screen.putString(text);
            for (char c : text)
                model.putChar(static_cast<std::uint8_t>(c));
        } else if (choice < 0xD0) {
            what = "locate";
            // Mostly values near the screen's edges, sometimes any 16-bit value.
            auto value = [&](int limit) -> unsigned {
                std::uint8_t pick = in.next();
                // The remainder runs from 0 to limit + 1, so both neighbours of the valid range
                // come up.
                if (pick < 0xF0)
                    return static_cast<unsigned>(pick % (limit + 2));
                return static_cast<unsigned>(in.next() << 8 | in.next());
            };
            std::optional<unsigned> row;
            std::optional<unsigned> column;
            // Of the two low bits, 1 gives a row alone, 2 a column alone, and 0 and 3 give both.
            if ((choice & 0x03) != 2)
                row = value(rows);
            if ((choice & 0x03) != 1)
                column = value(columns);
            bool accepted = true;
            try {
                Screen::LocateArguments arguments;
                if (row)
                    arguments.row = static_cast<int>(*row);
                if (column)
                    arguments.column = static_cast<int>(*column);
                screen.locate(arguments);
            } catch (const RuntimeError& error) {
                // Only this error counts as a refusal; another code is a failure in itself.
                if (error.code() != ErrIllegalFunctionCall)
                    return "locate raised error " + std::to_string(error.code());
                accepted = false;
            }
            bool valid = model.locate(row, column);
            if (valid != accepted)
                return valid ? "locate refused a place on the screen"
                             : "locate accepted a place that the rules refuse";
        } else if (choice < 0xE0) {
            what = "newLine";
            screen.newLine();
            model.newLine();
        } else if (choice < 0xE8) {
            what = "clearScreen";
            screen.clearScreen();
            model.clearScreen();
        } else if (choice < 0xF0) {
            what = "switching the key labels";
            bool on = !model.labels();
            screen.setKeyLabels(on);
            model.setKeyLabels(on);
        } else {
            what = "teletype output";
            std::string bytes;
            // One to sixteen bytes, fewer when the input ends.
            for (int i = 0; i <= (choice & 0x0F) && !in.atEnd(); ++i)
                bytes += static_cast<char>(in.next());
            screen.consoleOut(bytes);
            for (char c : bytes)
                model.teletype(static_cast<std::uint8_t>(c));
        }
        if (std::string failure = compare(screen, model, what); !failure.empty())
            return failure;
    }
    return {};
}

} // namespace tidemark::test
