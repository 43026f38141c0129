#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/console/EditorKey.h"

namespace tidemark {

class Screen;

// The one line being edited: up to 255 bytes of text, always followed by a 00h, and the cursor
// as an index into it (length stands for the place after the last character).
struct TypedLine {
    static constexpr std::size_t Capacity = 255;

    std::array<std::uint8_t, Capacity + 1> text{};
    std::size_t length = 0;
    std::size_t cursor = 0;
    bool insertMode = false;
    bool accepted = false;

    std::string_view view() const { return {reinterpret_cast<const char*>(text.data()), length}; }
};

// The line editor's state and its named operations. It gets one key at a time and draws every
// change through the screen: only the text from the first changed place on, and the cursor moved
// in single steps, so that a line running over the right edge continues on the next row and
// moving left from column 1 returns to the last column of the row above. Waiting for keys is the
// caller's business; so is ending the program after a Break.
class LineEditor {
public:
    // What a key asks of the caller.
    enum class Outcome {
        Continue,
        Accepted, // Enter: the line is done and the flags are off
        Break, // Ctrl-C or Ctrl-Break: the cursor is at the end, the flags are off
    };

    static constexpr std::size_t GroupCapacity = 16;

    explicit LineEditor(Screen& screen);

    // A new line: everything reset, the editor's output flags on, the cursor settled.
    void begin();
    Outcome handleKey(EditorKey key);
    // Enters the characters gathered so far, when any.
    void enterPendingGroup();
    // Redirected input ended: the flags off, the gathered characters dropped, the cursor to the
    // end of the text.
    void stopAtInputEnd();

    const TypedLine& line() const { return m_line; }
    std::size_t pendingCount() const { return m_pendingCount; }
    // Whether the editor moves and shapes the screen cursor: not when nobody sees it.
    bool drawsCursor() const { return m_drawsCursor; }

    // Letters and digits make words; every other byte separates them.
    static bool isWordChar(std::uint8_t byte);

private:
    // An edit code the editor acts on: whether its key ends insert mode before the operation,
    // the operation, and what the key asks of the caller afterwards.
    struct Action {
        EditCode code = EditCode::Accept;
        bool switchesInsertOff = false;
        void (LineEditor::*operation)() = nullptr;
        Outcome outcome = Outcome::Continue;
    };
    static const std::array<Action, 16> Actions;

    void addToGroup(std::uint8_t byte);
    bool groupFits(std::size_t count) const;
    void enterGroup(const std::uint8_t* bytes, std::size_t count);

    void nothing() { }
    void toStart();
    void toEnd();
    void switchInsertMode();
    void cursorRight();
    void cursorLeft();
    void wordRight();
    void wordLeft();
    void moveCursorTo(std::size_t index);
    void deleteAtCursor();
    void deleteLeft();
    void eraseToEnd();
    void eraseLine();
    void tab();
    void switchKeyLabels();
    void accept();
    void stopEditing();

    void redrawLine(std::size_t first, std::size_t oldCursor, std::size_t oldLength);
    void stepCursorLeft();
    void settleCursor();
    void beep();

    Screen& m_screen;
    TypedLine m_line;
    std::array<std::uint8_t, GroupCapacity> m_pendingGroup{};
    std::size_t m_pendingCount = 0;
    bool m_drawsCursor = true;
};

} // namespace tidemark
