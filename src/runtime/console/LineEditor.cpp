#include "runtime/console/LineEditor.h"

#include "runtime/console/Screen.h"

#include <cstring>

namespace tidemark {

namespace {

constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t TabWidth = 8;

// The characters that reach the editor as codes, because the key source uses their bytes for
// something else.
constexpr std::uint8_t EditCharacterFE = 0x10;
constexpr std::uint8_t EditCharacterFF = 0xFF;
constexpr std::uint8_t FunctionCharacter80 = 0x80;
// F1-F12 do nothing; every other function code sounds the bell.
constexpr std::uint8_t FirstFunctionKey = 0x20;
constexpr std::uint8_t LastFunctionKey = 0x2B;

enum class Action {
    WordLeft,
    Break,
    EraseToEnd,
    WordRight,
    Nothing,
    ToStart,
    Accept,
    ToEnd,
    EraseLine,
    CursorRight,
    CursorLeft,
    DeleteLeft,
    Tab,
    SwitchInsert,
    SwitchKeyLabels,
    DeleteAtCursor,
};

struct EditEntry {
    std::uint8_t code = 0;
    bool insertOff = false; // the key ends insert mode before its action
    Action action = Action::Nothing;
};

// The edit codes the editor acts on. The key source delivers a few more (Ctrl-G, Ctrl-Home,
// Ctrl-PgDn, Up, Down); they are not here, so they sound the bell and leave insert mode alone.
constexpr std::array<EditEntry, 16> EditTable = {{
    // Moves and erasures: each ends insert mode.
    {0x02, true, Action::WordLeft}, // Ctrl-B, Ctrl-Left
    {0x03, true, Action::Break}, // Ctrl-C, Ctrl-Break
    {0x05, true, Action::EraseToEnd}, // Ctrl-E, Ctrl-End
    {0x06, true, Action::WordRight}, // Ctrl-F, Ctrl-Right
    {0x0A, true, Action::Nothing}, // Ctrl-J (line feed), Ctrl-Enter
    {0x0B, true, Action::ToStart}, // Ctrl-K, Home
    {0x0D, true, Action::Accept}, // Enter, Ctrl-M
    {0x0E, true, Action::ToEnd}, // Ctrl-N, End
    {0x15, true, Action::EraseLine}, // Ctrl-U, Esc
    {0x1C, true, Action::CursorRight}, // Ctrl-Backslash, Right
    {0x1D, true, Action::CursorLeft}, // Ctrl-], Left
    // Changes in place: insert mode stays.
    {0x08, false, Action::DeleteLeft}, // Backspace, Ctrl-H
    {0x09, false, Action::Tab}, // Tab, Ctrl-I
    {0x12, false, Action::SwitchInsert}, // Ctrl-R, Ins
    {0x14, false, Action::SwitchKeyLabels}, // Ctrl-T
    {0x7F, false, Action::DeleteAtCursor}, // Del
}};

const EditEntry* findEdit(std::uint8_t code)
{
    for (const EditEntry& entry : EditTable) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

} // namespace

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
    m_screen.setEditorActive(true);
    m_screen.setEditorEcho(true);
    // A prompt that ended in the last column leaves the typing to start on the next row.
    settleCursor();
}

LineEditor::Outcome LineEditor::handleKey(EditorKey key)
{
    switch (key.keyClass) {
    case KeyClass::Character:
        addToGroup(key.code);
        return Outcome::Continue;
    case KeyClass::Refused:
        enterPendingGroup();
        beep();
        return Outcome::Continue;
    case KeyClass::FunctionCode:
        if (key.code == FunctionCharacter80) {
            addToGroup(0x80);
            return Outcome::Continue;
        }
        enterPendingGroup();
        if (key.code < FirstFunctionKey || key.code > LastFunctionKey)
            beep();
        return Outcome::Continue;
    case KeyClass::EditCode:
        break;
    }

    if (key.code == EditCharacterFE) {
        addToGroup(0xFE);
        return Outcome::Continue;
    }
    if (key.code == EditCharacterFF) {
        addToGroup(0xFF);
        return Outcome::Continue;
    }
    enterPendingGroup();
    return runAction(key.code);
}

LineEditor::Outcome LineEditor::runAction(std::uint8_t code)
{
    const EditEntry* entry = findEdit(code);
    if (!entry) {
        beep();
        return Outcome::Continue;
    }
    if (entry->insertOff)
        m_line.insertMode = false;
    switch (entry->action) {
    case Action::WordLeft:
        wordLeft();
        break;
    case Action::Break:
        stopEditing();
        return Outcome::Break;
    case Action::EraseToEnd:
        eraseToEnd();
        break;
    case Action::WordRight:
        wordRight();
        break;
    case Action::Nothing:
        break;
    case Action::ToStart:
        moveCursorTo(0);
        break;
    case Action::Accept:
        accept();
        return Outcome::Accepted;
    case Action::ToEnd:
        moveCursorTo(m_line.length);
        break;
    case Action::EraseLine:
        eraseLine();
        break;
    case Action::CursorRight:
        cursorRight();
        break;
    case Action::CursorLeft:
        cursorLeft();
        break;
    case Action::DeleteLeft:
        deleteLeft();
        break;
    case Action::Tab:
        tab();
        break;
    case Action::SwitchInsert:
        m_line.insertMode = !m_line.insertMode;
        break;
    case Action::SwitchKeyLabels:
        switchKeyLabels();
        break;
    case Action::DeleteAtCursor:
        deleteAtCursor();
        break;
    }
    return Outcome::Continue;
}

void LineEditor::stopAtInputEnd()
{
    m_pendingCount = 0;
    stopEditing();
}

void LineEditor::addToGroup(std::uint8_t byte)
{
    // Redirected input gathers its bytes without a pause to end a group. A group that reaches the
    // limit goes in first, so that the line keeps its first 255 bytes and only those beyond are
    // refused, instead of losing a group from the middle and taking later bytes.
    bool reachesLimit = m_screen.inputRedirected() && m_pendingCount > 0
        && groupFits(m_pendingCount) && !groupFits(m_pendingCount + 1);
    if (m_pendingCount == GroupCapacity || reachesLimit)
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
    m_screen.setEditorActive(false);
    m_line.accepted = true;
}

void LineEditor::stopEditing()
{
    m_screen.setEditorEcho(false);
    m_screen.setEditorActive(false);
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
