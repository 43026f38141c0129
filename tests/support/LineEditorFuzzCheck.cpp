#include "support/ConsoleFuzzChecks.h"

#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/console/LineEditor.h"
#include "runtime/console/Screen.h"
#include "runtime/console/ScreenDisplay.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tidemark::test {

namespace {

constexpr std::uint8_t Blank = ' ';

class BellCountingDisplay final : public ScreenDisplay {
public:
    void begin() override { }
    void show(const ScreenFrame&) override { }
    void screenCleared() override { }
    void bell() override { ++bells; }
    void restore(const ScreenFrame&) override { }

    std::size_t bells = 0;
};

// Every edit code the key source delivers, and the characters at the top of the set: the moves
// first, since they come twice as often.
constexpr std::array<EditorKey, 23> EditKeys = {
    // Moves, deletions, Tab.
    EditorKey::edit(EditCode::CursorLeft),
    EditorKey::edit(EditCode::CursorRight),
    EditorKey::edit(EditCode::ToStart),
    EditorKey::edit(EditCode::ToEnd),
    EditorKey::edit(EditCode::WordLeft),
    EditorKey::edit(EditCode::WordRight),
    EditorKey::edit(EditCode::DeleteLeft),
    EditorKey::edit(EditCode::DeleteAtCursor),
    EditorKey::edit(EditCode::Tab),
    // Modes, erasures, the key labels.
    EditorKey::edit(EditCode::SwitchInsert),
    EditorKey::edit(EditCode::SwitchKeyLabels),
    EditorKey::edit(EditCode::EraseLine),
    EditorKey::edit(EditCode::EraseToEnd),
    EditorKey::edit(EditCode::LineFeed),
    // Codes the editor refuses with the bell.
    EditorKey::edit(EditCode::CtrlG),
    EditorKey::edit(EditCode::CtrlHome),
    EditorKey::edit(EditCode::CtrlPageDown),
    EditorKey::edit(EditCode::CursorUp),
    EditorKey::edit(EditCode::CursorDown),
    // The characters FEh and FFh.
    EditorKey::character(0xFE),
    EditorKey::character(0xFF),
    // The two that end a line.
    EditorKey::edit(EditCode::Accept),
    EditorKey::edit(EditCode::Break),
};

EditorKey functionKey(std::uint8_t choice)
{
    // F1-F12, the Shift, Ctrl and Alt forms of F11 and F12, Alt-A to Alt-Z, and the character
    // 80h, which Alt+128 types.
    constexpr int Count = 18 + 26 + 1;
    int index = choice % Count;
    if (index < 18)
        return EditorKey::function(static_cast<std::uint8_t>(0x20 + index));
    if (index < 18 + 26)
        return EditorKey::function(static_cast<std::uint8_t>('A' + index - 18));
    return EditorKey::character(0x80);
}

// A byte that the key source can deliver as a character: the control bytes that have no edit
// code, and every byte from 20h on.
std::uint8_t typedCharacter(std::uint8_t byte)
{
    constexpr std::uint32_t ControlCharacters = 1u << 0x01 | 1u << 0x04 | 1u << 0x0F | 1u << 0x10
        | 1u << 0x11 | 1u << 0x13 | 1u << 0x16 | 1u << 0x17 | 1u << 0x18 | 1u << 0x19 | 1u << 0x1A;
    if (byte < 0x20 && (ControlCharacters >> byte & 1u) == 0)
        return static_cast<std::uint8_t>(byte ^ 0x40);
    return byte;
}

// What the window shows before a line: each row a pattern of its own, so that a row moved by
// anything but the window's scroll, or a cell written outside the line, shows.
std::uint8_t patternByte(int row, int column)
{
    return static_cast<std::uint8_t>(0x21 + (row * 7 + column * 3) % 94);
}

std::uint8_t labelByte(int column, int columns)
{
    int cell = (column - 1) / 8 + 1;
    int offset = (column - 1) % 8;
    if (cell > columns / 8)
        return Blank;
    if (cell < 10)
        return offset == 0 ? static_cast<std::uint8_t>('0' + cell) : Blank;
    if (offset == 0)
        return static_cast<std::uint8_t>('0' + cell / 10);
    return offset == 1 ? static_cast<std::uint8_t>('0' + cell % 10) : Blank;
}

const std::uint8_t* rowStart(const ScreenFrame& frame, int row)
{
    return frame.cells.data() + (row - 1) * ScreenFrame::MaxColumns;
}

class EditorRun {
public:
    EditorRun(bool inputRedirected, bool outputRedirected, int columns, int rows)
        : m_streams("", !inputRedirected, !outputRedirected)
        , m_screen(m_streams, columns, rows)
        , m_editor(m_screen)
        , m_inputRedirected(inputRedirected)
        , m_outputRedirected(outputRedirected)
    {
        m_screen.setDisplay(&m_display);
        for (int row = 1; row <= rows; ++row) {
            m_screen.setCursor(row, 1);
            std::string text;
            for (int column = 1; column <= columns; ++column)
                text += static_cast<char>(patternByte(row, column));
            m_screen.putDisplayString(text);
        }
    }

    void setUp(bool labels, int row, int column)
    {
        if (labels) {
            m_screen.setKeyLabels(true);
            m_labels = true;
        }
        m_screen.setCursor(row, column);
    }

    void beginLine()
    {
        m_before = m_screen.frame();
        m_startRow = m_screen.cursorRow();
        m_startColumn = m_screen.cursorColumn();
        if (m_startColumn > m_screen.screenWidth()) {
            // A pending wrap: the line starts in column 1 of the next row.
            ++m_startRow;
            m_startColumn = 1;
        }
        m_maxLength = 0;
        m_maxExtent = 0;
        m_keyLineRedrawn = false;
        m_outputAtStart = m_streams.output().size();
        m_editor.begin();
    }

    // One key; false once the run is over (a Break) or broken.
    bool key(EditorKey key)
    {
        if (!m_failure.empty())
            return false;
        // Any other key enters the gathered characters first; doing it here lets the check see
        // the text they make, which the key may change again at once.
        bool characterKey = key.keyClass() == KeyClass::Character;
        if (!characterKey && m_editor.pendingCount() > 0) {
            refusalChangesNothing([&] { m_editor.enterPendingGroup(); });
            check();
        }
        std::size_t cursorBefore = m_editor.line().cursor;
        int rowBefore = m_screen.cursorRow();
        int columnBefore = m_screen.cursorColumn();
        if (key == EditorKey::edit(EditCode::SwitchKeyLabels)) {
            m_labels = !m_labels;
            m_keyLineRedrawn = true;
        }
        LineEditor::Outcome outcome = LineEditor::Outcome::Continue;
        refusalChangesNothing([&] { outcome = m_editor.handleKey(key); });
        check(outcome == LineEditor::Outcome::Continue);
        if (!m_failure.empty())
            return false;
        switch (outcome) {
        case LineEditor::Outcome::Continue:
            return true;
        case LineEditor::Outcome::Break:
            checkAtEnd("a Break", cursorBefore);
            return false;
        case LineEditor::Outcome::Accepted:
            accepted(rowBefore, columnBefore);
            return m_failure.empty();
        }
        return false;
    }

    // The typing pauses: with the console as input the characters gathered so far go in.
    void pause()
    {
        if (m_inputRedirected || !m_failure.empty())
            return;
        refusalChangesNothing([&] { m_editor.enterPendingGroup(); });
        check();
    }

    void finish()
    {
        if (!m_failure.empty())
            return;
        if (m_inputRedirected) {
            std::size_t cursorBefore = m_editor.line().cursor;
            m_editor.stopAtInputEnd();
            check(false);
            checkAtEnd("the end of the input", cursorBefore);
        } else {
            pause();
        }
    }

    const std::string& failure() const { return m_failure; }

private:
    bool nobodySees() const { return m_inputRedirected && m_outputRedirected; }

    void fail(std::string text)
    {
        if (m_failure.empty())
            m_failure = std::move(text);
    }

    // Bells so far: on the display, or on standard output when that is redirected.
    std::size_t bells() const
    {
        const std::string& output = m_streams.output();
        return m_display.bells
            + static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
    }

    // Runs one step of the editor: when it sounds the bell it sounds it once, and the text, the
    // cursor and the mode stay as they were (a refused key or group changes nothing).
    template <typename Step> void refusalChangesNothing(Step step)
    {
        const TypedLine& line = m_editor.line();
        std::string text(line.view());
        std::size_t cursor = line.cursor;
        bool insertMode = line.insertMode;
        std::size_t bellsBefore = bells();
        step();
        std::size_t rung = bells() - bellsBefore;
        if (rung > 1)
            return fail(std::to_string(rung) + " bells for one key");
        if (rung == 1
            && (line.view() != text || line.cursor != cursor || line.insertMode != insertMode))
            return fail("a key that sounded the bell changed the line");
    }

    // The screen position of a text index: 1-based row and column, the row counted before the
    // window scrolled for this line.
    std::pair<int, int> positionOf(std::size_t index) const
    {
        int width = m_screen.screenWidth();
        int offset = m_startColumn - 1 + static_cast<int>(index);
        return {m_startRow + offset / width, offset % width + 1};
    }

    int scrolledRows() const
    {
        int bottom = m_screen.screenRows() - 1;
        return std::max(0, positionOf(m_maxExtent).first - bottom);
    }

    // `editing`: the line is still being edited, so the screen cursor stands on the text cursor.
    void check(bool editing = true)
    {
        const TypedLine& line = m_editor.line();
        if (line.length > TypedLine::Capacity)
            return fail("a text of " + std::to_string(line.length) + " bytes");
        if (line.cursor > line.length)
            return fail("the cursor beyond the end of the text");
        if (line.text[line.length] != 0)
            return fail("no 00h after the text");
        m_maxLength = std::max(m_maxLength, line.length);
        m_maxExtent = std::max(m_maxExtent, line.length > 0 ? line.length - 1 : 0);
        // The screen cursor follows the text cursor while the line is edited, and so does the
        // final move of Enter or a Break to the end of the text, unless that move goes to
        // redirected standard output: then the screen cursor stays and nothing scrolls.
        if (editing || !m_outputRedirected)
            m_maxExtent = std::max(m_maxExtent, line.cursor);

        int rows = m_screen.screenRows();
        int columns = m_screen.screenWidth();
        const ScreenFrame& frame = m_screen.frame();
        int shift = nobodySees() ? 0 : scrolledRows();
        ScreenFrame wanted = m_before;
        auto width = static_cast<std::size_t>(columns);
        for (int row = 1; row < rows; ++row) {
            if (row + shift < rows)
                std::memcpy(&wanted.cell(row, 1), rowStart(m_before, row + shift), width);
            else
                std::memset(&wanted.cell(row, 1), Blank, width);
        }
        if (m_keyLineRedrawn) {
            for (int column = 1; column <= columns; ++column)
                wanted.cell(rows, column) = m_labels ? labelByte(column, columns) : Blank;
        }
        int maybeRow = 0;
        int maybeColumn = 0;
        if (!nobodySees()) {
            for (std::size_t index = 0; index <= m_maxLength; ++index) {
                auto [row, column] = positionOf(index);
                row -= shift;
                if (row < 1)
                    return fail("the start of the line left the screen");
                if (row >= rows)
                    break;
                if (index == m_maxLength) {
                    // Where the cursor settled after the longest text: a blank or untouched.
                    maybeRow = row;
                    maybeColumn = column;
                } else {
                    wanted.cell(row, column) = index < line.length ? line.text[index] : Blank;
                }
            }
        }
        for (int row = 1; row <= rows; ++row) {
            if (std::memcmp(rowStart(frame, row), rowStart(wanted, row), width) == 0)
                continue;
            for (int column = 1; column <= columns; ++column) {
                std::uint8_t shown = frame.cell(row, column);
                if (shown == wanted.cell(row, column))
                    continue;
                if (row == maybeRow && column == maybeColumn && shown == Blank)
                    continue;
                return fail("cell " + std::to_string(row) + "," + std::to_string(column) + " shows "
                    + std::to_string(shown) + " instead of "
                    + std::to_string(wanted.cell(row, column)) + " (text of "
                    + std::to_string(line.length) + ", cursor " + std::to_string(line.cursor)
                    + ", window moved up " + std::to_string(shift) + ")");
            }
        }
        if (editing)
            checkCursorOn(line.cursor, "the text cursor");
    }

    void checkCursorOn(std::size_t index, const char* what)
    {
        int row = m_screen.cursorRow();
        int column = m_screen.cursorColumn();
        if (nobodySees()) {
            if (row != m_before.cursorRow || column != m_before.cursorColumn)
                fail("the screen cursor moved although nobody sees it");
            return;
        }
        auto [wantedRow, wantedColumn] = positionOf(index);
        wantedRow -= scrolledRows();
        if (row != wantedRow || column != wantedColumn)
            fail(std::string("the screen cursor at ") + std::to_string(row) + ","
                + std::to_string(column) + ", not on " + what + " at " + std::to_string(wantedRow)
                + "," + std::to_string(wantedColumn));
    }

    void checkAtEnd(const char* after, std::size_t cursorBefore)
    {
        const TypedLine& line = m_editor.line();
        if (line.cursor != line.length)
            return fail(std::string("the cursor is not at the end of the text after ") + after);
        // With standard output redirected the rest of the text goes out there and the screen
        // cursor stays.
        if (m_outputRedirected)
            checkCursorOn(cursorBefore, "the text cursor before the end");
        else
            checkCursorOn(line.length, "the end of the text");
    }

    void accepted(int rowBefore, int columnBefore)
    {
        const TypedLine& line = m_editor.line();
        if (line.cursor != line.length)
            return fail("Enter left the text cursor before the end");
        // Enter notes the screen cursor, moves to the end of the text and puts the cursor back
        // where it noted it: the same row and column, also when the move to the end scrolled
        // the window (a text that ends in the last column of the window's bottom row).
        if (m_screen.cursorRow() != rowBefore || m_screen.cursorColumn() != columnBefore)
            return fail("the screen cursor at " + std::to_string(m_screen.cursorRow()) + ","
                + std::to_string(m_screen.cursorColumn()) + ", not where Enter found it at "
                + std::to_string(rowBefore) + "," + std::to_string(columnBefore));
        std::string_view output = std::string_view(m_streams.output()).substr(m_outputAtStart);
        if (m_outputRedirected) {
            std::size_t bells = output.find_first_not_of('\a');
            if (bells == std::string_view::npos)
                bells = output.size();
            if (output.substr(bells) != line.view())
                return fail("Enter did not put the text on standard output");
        } else if (!output.empty()) {
            return fail("bytes on standard output although it is the console");
        }
        if (!m_failure.empty())
            return;
        m_screen.inputLineEnd();
        beginLine();
        check();
    }

    MemoryStandardStreams m_streams;
    Screen m_screen;
    BellCountingDisplay m_display;
    LineEditor m_editor;
    bool m_inputRedirected = false;
    bool m_outputRedirected = false;
    bool m_labels = false;
    bool m_keyLineRedrawn = false;
    ScreenFrame m_before;
    int m_startRow = 1;
    int m_startColumn = 1;
    std::size_t m_maxLength = 0;
    std::size_t m_maxExtent = 0;
    std::size_t m_outputAtStart = 0;
    std::string m_failure;
};

} // namespace

std::string checkLineEditor(std::span<const std::uint8_t> input)
{
    FuzzInput in(input);
    std::uint8_t setup = in.next();
    constexpr int RowChoices[] = {25, 25, 43, 50};
    int columns = (setup & 0x01) ? 40 : 80;
    int rows = RowChoices[(setup >> 4) & 0x03];
    EditorRun run((setup & 0x04) != 0, (setup & 0x08) != 0, columns, rows);
    int startRow = in.below(rows - 1) + 1;
    int startColumn = in.below(columns + 1) + 1;
    run.setUp((setup & 0x02) != 0, startRow, startColumn);
    run.beginLine();

    bool going = true;
    while (going && !in.atEnd()) {
        std::uint8_t choice = in.next();
        if (choice < 0x60) {
            going = run.key(EditorKey::character(static_cast<std::uint8_t>(0x20 + choice)));
        } else if (choice < 0x70) {
            going = run.key(EditorKey::character(typedCharacter(in.next())));
        } else if (choice < 0x80) {
            int count = ((choice & 0x0F) + 1) * 4;
            std::uint8_t code = typedCharacter(in.next());
            for (int i = 0; i < count && going; ++i)
                going = run.key(EditorKey::character(code));
        } else if (choice < 0xA0) {
            going = run.key(EditKeys[(choice - 0x80u) % EditKeys.size()]);
        } else if (choice < 0xB0) {
            going = run.key(functionKey(in.next()));
        } else if (choice < 0xC0) {
            going = run.key(EditorKey::refused());
        } else if (choice < 0xE0) {
            run.pause();
        } else {
            EditCode code = choice < 0xF0 ? EditCode::CursorLeft : EditCode::CursorRight;
            for (int i = 0; i <= (choice & 0x0F) && going; ++i)
                going = run.key(EditorKey::edit(code));
        }
        going = going && run.failure().empty();
    }
    if (going)
        run.finish();
    return run.failure();
}

} // namespace tidemark::test
