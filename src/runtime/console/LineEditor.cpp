#include "runtime/console/LineEditor.h"

#include "runtime/console/Screen.h"

#include <cstring>

namespace tidemark {

namespace {

constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t TabWidth = 8;

} // namespace

// The edit codes the editor acts on. The key source delivers a few more (Ctrl-G, Ctrl-Home,
// Ctrl-PgDn, Up, Down); they are not here, so they sound the bell and leave insert mode alone.
const std::array<LineEditor::Action, 16> LineEditor::Actions = {{
    // Moves and erasures: each ends insert mode.
    {EditCode::WordLeft, true, &LineEditor::wordLeft},
    {EditCode::Break, true, &LineEditor::stopEditing, Outcome::Break},
    {EditCode::EraseToEnd, true, &LineEditor::eraseToEnd},
    {EditCode::WordRight, true, &LineEditor::wordRight},
    {EditCode::LineFeed, true, &LineEditor::nothing},
    {EditCode::ToStart, true, &LineEditor::toStart},
    {EditCode::Accept, true, &LineEditor::accept, Outcome::Accepted},
    {EditCode::ToEnd, true, &LineEditor::toEnd},
    {EditCode::EraseLine, true, &LineEditor::eraseLine},
    {EditCode::CursorRight, true, &LineEditor::cursorRight},
    {EditCode::CursorLeft, true, &LineEditor::cursorLeft},
    // Changes in place: insert mode stays.
    {EditCode::DeleteLeft, false, &LineEditor::deleteLeft},
    {EditCode::Tab, false, &LineEditor::tab},
    {EditCode::SwitchInsert, false, &LineEditor::switchInsertMode},
    {EditCode::SwitchKeyLabels, false, &LineEditor::switchKeyLabels},
    {EditCode::DeleteAtCursor, false, &LineEditor::deleteAtCursor},
}};

LineEditor::LineEditor(Screen& screen)
    : m_screen(screen)
{
}

bool LineEditor::isWordChar(std::uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z')
        || (byte >= 'a' && byte <= 'z');
}

void LineEditor::begin()
{
    m_line = TypedLine{};
    m_pendingCount = 0;
    m_drawsCursor = !(m_screen.inputRedirected() && m_screen.outputRedirected());
    m_screen.setEditorEcho(true);
    // A prompt that ended in the last column leaves the typing to start on the next row.
    settleCursor();
}

LineEditor::Outcome LineEditor::handleKey(EditorKey key)
{
    switch (key.keyClass()) {
    case KeyClass::Character:
        addToGroup(key.characterByte());
        return Outcome::Continue;
    case KeyClass::Refused:
        enterPendingGroup();
        beep();
        return Outcome::Continue;
    case KeyClass::Function:
        enterPendingGroup();
        // F1-F12 do nothing; every other function code sounds the bell.
        if (key.functionCode() < EditorKey::FunctionF1
            || key.functionCode() > EditorKey::FunctionF12)
            beep();
        return Outcome::Continue;
    case KeyClass::Edit:
        break;
    }
    enterPendingGroup();
    for (const Action& action : Actions) {
        if (action.code != key.editCode())
            continue;
        if (action.switchesInsertOff)
            m_line.insertMode = false;
        (this->*action.operation)();
        return action.outcome;
    }
    beep();
    return Outcome::Continue;
}

void LineEditor::stopAtInputEnd()
{
    m_pendingCount = 0;
    stopEditing();
}

void LineEditor::addToGroup(std::uint8_t byte)
{
    // A full group goes in before the next character starts a new one. Nothing else ends a group
    // here: the caller enters it when the typing pauses, and any key that is not a character
    // enters it first. A group that does not fit is refused whole (enterGroup), so with redirected
    // input, which never pauses, a long line loses whole groups of 16.
    if (m_pendingCount == GroupCapacity)
        enterPendingGroup();
    m_pendingGroup[m_pendingCount++] = byte;
}

bool LineEditor::groupFits(std::size_t count) const
{
    if (m_line.insertMode)
        return m_line.length + count <= TypedLine::Capacity;
    std::size_t room = m_line.length - m_line.cursor;
    return count <= room || m_line.length + (count - room) <= TypedLine::Capacity;
}

void LineEditor::enterPendingGroup()
{
    if (m_pendingCount == 0)
        return;
    std::size_t count = m_pendingCount;
    m_pendingCount = 0;
    enterGroup(m_pendingGroup.data(), count);
}

void LineEditor::enterGroup(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t oldCursor = m_line.cursor;
    std::size_t oldLength = m_line.length;
    std::uint8_t* text = m_line.text.data();
    // The whole group fits or none of it goes in.
    if (!groupFits(count)) {
        beep();
        return;
    }
    if (m_line.insertMode) {
        std::memmove(
            text + m_line.cursor + count, text + m_line.cursor, m_line.length - m_line.cursor);
        m_line.length += count;
    } else {
        std::size_t room = m_line.length - m_line.cursor;
        if (count > room)
            m_line.length += count - room;
    }
    std::memcpy(text + m_line.cursor, bytes, count);
    m_line.cursor += count;
    m_line.text[m_line.length] = 0;
    redrawLine(oldCursor, oldCursor, oldLength);
}

void LineEditor::cursorRight()
{
    if (m_line.cursor == m_line.length) {
        // At the end the line grows by a blank, entered like a typed one.
        addToGroup(Blank);
        return;
    }
    m_screen.putChar(m_line.text[m_line.cursor]);
    ++m_line.cursor;
    settleCursor();
}

void LineEditor::cursorLeft()
{
    if (m_line.cursor == 0)
        return;
    stepCursorLeft();
    --m_line.cursor;
}

void LineEditor::wordRight()
{
    std::size_t target = m_line.cursor;
    while (target < m_line.length && isWordChar(m_line.text[target]))
        ++target;
    while (target < m_line.length) {
        ++target;
        if (target < m_line.length && isWordChar(m_line.text[target]))
            break;
    }
    while (m_line.cursor < target)
        cursorRight();
}

void LineEditor::wordLeft()
{
    std::size_t target = m_line.cursor;
    while (target > 0) {
        --target;
        if (isWordChar(m_line.text[target]))
            break;
    }
    while (target > 0 && isWordChar(m_line.text[target - 1]))
        --target;
    while (m_line.cursor > target)
        cursorLeft();
}

void LineEditor::toStart()
{
    moveCursorTo(0);
}

void LineEditor::toEnd()
{
    moveCursorTo(m_line.length);
}

void LineEditor::switchInsertMode()
{
    m_line.insertMode = !m_line.insertMode;
}

void LineEditor::moveCursorTo(std::size_t index)
{
    std::size_t oldCursor = m_line.cursor;
    m_line.cursor = index;
    redrawLine(oldCursor, oldCursor, m_line.length);
}

void LineEditor::deleteAtCursor()
{
    if (m_line.cursor >= m_line.length)
        return;
    std::size_t oldLength = m_line.length;
    std::uint8_t* text = m_line.text.data();
    std::memmove(text + m_line.cursor, text + m_line.cursor + 1, m_line.length - m_line.cursor - 1);
    --m_line.length;
    m_line.text[m_line.length] = 0;
    redrawLine(m_line.cursor, m_line.cursor, oldLength);
}

void LineEditor::deleteLeft()
{
    if (m_line.cursor == 0) {
        // At the start the first character goes, as with Del.
        deleteAtCursor();
        return;
    }
    std::size_t oldCursor = m_line.cursor;
    std::size_t oldLength = m_line.length;
    --m_line.cursor;
    std::uint8_t* text = m_line.text.data();
    std::memmove(text + m_line.cursor, text + m_line.cursor + 1, m_line.length - m_line.cursor - 1);
    --m_line.length;
    m_line.text[m_line.length] = 0;
    redrawLine(m_line.cursor, oldCursor, oldLength);
}

void LineEditor::eraseToEnd()
{
    std::size_t oldLength = m_line.length;
    m_line.length = m_line.cursor;
    m_line.text[m_line.length] = 0;
    redrawLine(m_line.cursor, m_line.cursor, oldLength);
}

void LineEditor::eraseLine()
{
    std::size_t oldCursor = m_line.cursor;
    std::size_t oldLength = m_line.length;
    m_line.cursor = 0;
    m_line.length = 0;
    m_line.text[0] = 0;
    redrawLine(0, oldCursor, oldLength);
}

void LineEditor::tab()
{
    // Tab stops count from the start of the typed text, not from the screen column.
    std::array<std::uint8_t, TabWidth> blanks{};
    blanks.fill(Blank);
    enterGroup(blanks.data(), TabWidth - m_line.cursor % TabWidth);
}

void LineEditor::switchKeyLabels()
{
    m_screen.setKeyLabels(!m_screen.keyLabelsOn());
}

void LineEditor::accept()
{
    int row = m_screen.cursorRow();
    int column = m_screen.cursorColumn();
    if (m_screen.outputRedirected()) {
        // The typed text goes to standard output once, whole: the move to its start still only
        // draws on the screen, the move to its end puts it out.
        moveCursorTo(0);
        m_screen.setEditorEcho(false);
        moveCursorTo(m_line.length);
    } else {
        m_screen.setEditorEcho(false);
        moveCursorTo(m_line.length);
    }
    if (m_drawsCursor)
        m_screen.setCursor(row, column);
    m_line.accepted = true;
}

void LineEditor::stopEditing()
{
    m_screen.setEditorEcho(false);
    moveCursorTo(m_line.length);
}

void LineEditor::redrawLine(std::size_t first, std::size_t oldCursor, std::size_t oldLength)
{
    for (std::size_t step = first; step < oldCursor; ++step)
        stepCursorLeft();
    for (std::size_t index = first; index < m_line.length; ++index)
        m_screen.putChar(m_line.text[index]);
    if (m_line.length < oldLength) {
        std::size_t blanks = oldLength - m_line.length;
        for (std::size_t blank = 0; blank < blanks; ++blank)
            m_screen.putChar(Blank);
        for (std::size_t step = 0; step < blanks; ++step)
            stepCursorLeft();
    }
    std::size_t back = m_line.length - m_line.cursor;
    if (back == 0) {
        settleCursor();
        return;
    }
    for (std::size_t step = 0; step < back; ++step)
        stepCursorLeft();
}

void LineEditor::stepCursorLeft()
{
    if (!m_drawsCursor)
        return;
    int row = m_screen.cursorRow();
    int column = m_screen.cursorColumn() - 1;
    if (column < 1) {
        column = m_screen.screenWidth();
        --row;
    }
    m_screen.setCursor(row, column);
}

void LineEditor::settleCursor()
{
    if (!m_drawsCursor || m_screen.cursorColumn() <= m_screen.screenWidth())
        return;
    // Putting the character under the cursor carries the cursor to the next row, scrolling the
    // window at its bottom; one step back leaves it on that character.
    std::uint8_t under = m_line.cursor < m_line.length ? m_line.text[m_line.cursor] : Blank;
    m_screen.putChar(under);
    stepCursorLeft();
}

void LineEditor::beep()
{
    m_screen.consoleOut("\a");
}

} // namespace tidemark
