#pragma once

#include <functional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace tidemark {

// A real terminal emulator (libvterm) in memory that reads back what was painted. Rows and
// columns are 1-based, as on the program's screen.
class VtermScreen {
public:
    // Cursor shapes as the emulator reports them.
    static constexpr int ShapeBlock = 1;
    static constexpr int ShapeUnderline = 2;
    static constexpr int ShapeBar = 3;

    VtermScreen(int rows, int columns);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);
    // Where the emulator's answers to queries (cursor position, device attributes) go.
    void setAnswerHandler(std::function<void(std::string_view)> handler);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // The glyph in a cell; an empty cell reads as U+0020.
    char32_t codePoint(int row, int column) const;
    // Whether a cell shows in the terminal's default colours, one cell wide, with no bold,
    // underline, italics, blinking, reverse video or struck-through text.
    bool plainAttributes(int row, int column) const;
    // A row as UTF-8, all columns, trailing blanks kept.
    std::string rowText(int row) const;
    // A row as UTF-8 without its trailing blanks.
    std::string trimmedRow(int row) const;
    // All rows, trailing blanks trimmed, one line each: for failure messages.
    std::string text() const;
    bool contains(std::string_view utf8) const;

    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return m_cursorVisible; }
    bool cursorBlinks() const { return m_cursorBlink; }
    int cursorShape() const { return m_cursorShape; }
    bool altScreen() const { return m_altScreen; }
    int bellCount() const { return m_bells; }
    // Lines that left the top of the screen because it scrolled.
    int scrolledLines() const { return m_scrolledLines; }

private:
    VTerm* m_vterm = nullptr;
    VTermScreen* m_screen = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    bool m_cursorVisible = true;
    bool m_cursorBlink = false;
    int m_cursorShape = ShapeBlock;
    bool m_altScreen = false;
    int m_bells = 0;
    int m_scrolledLines = 0;
    std::function<void(std::string_view)> m_answerHandler;

    friend struct VtermCallbacks;
};

} // namespace tidemark
