#pragma once

#include "runtime/OutputTarget.h"
#include "runtime/console/ScreenFrame.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tidemark {

class ScreenDisplay;
enum class HostError : std::uint8_t;
class StandardStreams;

// The text screen: a grid of cells with a cursor, a text window of rows 1..R-1 that scrolls, and
// the key line R below it that never scrolls. Rows and columns are 1-based across this interface.
// Text reaches the screen, or standard output when that is redirected, through putChar; the
// display (when there is one) is brought up to date by flush.
class Screen final : public OutputTarget {
public:
    struct Geometry {
        int rows = 25;
        int columns = 80;
    };
    // The screen for a terminal of the given size: 80 columns, or 40 on a terminal narrower than
    // 80; 25 rows, or 43 or 50 on a terminal with at least that many. Decided once at start.
    static Geometry geometryForTerminal(int terminalRows, int terminalColumns);

    Screen(StandardStreams& streams, int columns, int rows);

    void setDisplay(ScreenDisplay* display) { m_display = display; }

    void clearScreen();
    // The arguments of a locate, each optional: an absent one keeps its setting. The cursor
    // visibility is 0 or 1; the start and stop lines (0-31) of the cursor's shape are checked
    // but change nothing on a terminal.
    struct LocateArguments {
        std::optional<int> row = std::nullopt;
        std::optional<int> column = std::nullopt;
        std::optional<int> cursorVisible = std::nullopt;
        std::optional<int> startLine = std::nullopt;
        std::optional<int> stopLine = std::nullopt;
    };
    // Moves the cursor; every argument is checked before anything changes.
    void locate(const LocateArguments& arguments);
    void putChar(std::uint8_t byte);
    void putString(std::string_view text);
    // The line end: putChar of a carriage return.
    void newLine() { putChar(0x0D); }
    void setCursor(int row, int column);
    void inputLineEnd();
    // DOS direct console output: the error report, "*Break*", the pause and the bell. When
    // standard output is the terminal the bytes act on the screen as on a teletype (CR, LF, BS,
    // BEL; every other byte a glyph at the cursor), so that they appear at the cursor and the
    // cursor follows them. Otherwise they go to standard output, and the cursor still follows
    // each CR LF, never below the text window, so that what comes next starts on a new row.
    // Gives the failure of a write to standard output; the screen's own text ignores it.
    HostError consoleOut(std::string_view bytes);

    int cursorRow() const { return m_frame.cursorRow; }
    int cursorColumn() const { return m_frame.cursorColumn; }
    int screenWidth() const { return m_frame.columns; }
    int screenRows() const { return m_frame.rows; }

    // A line is being edited: its echo stays on the display while standard output is redirected.
    // (The editor's control bytes need no flag: a cell holds the byte, and the display shows
    // every byte as its glyph.)
    void setEditorEcho(bool on) { m_editorEcho = on; }
    void setCursorShape(CursorShape shape) { m_frame.cursorShape = shape; }
    // The function-key label line on row R.
    void setKeyLabels(bool on);
    bool keyLabelsOn() const { return m_keyLabels; }

    bool inputRedirected() const { return m_inputRedirected; }
    bool outputRedirected() const { return m_outputRedirected; }
    bool inUse() const { return m_inUse; }
    const ScreenFrame& frame() const { return m_frame; }

    // Brings the display up to date: before every key wait and before anything else is written
    // to the terminal.
    void flush();
    // At the end of the program: key labels off, the last frame painted and the cursor shown
    // where it stands. The text stays on the display.
    void restoreScreen();

    // As the default print target.
    unsigned targetColumn() override;
    unsigned targetWidth() override { return static_cast<unsigned>(m_frame.columns); }
    void targetPutString(std::string_view text) override { putString(text); }
    void targetLineEnd() override { newLine(); }
    bool isChannel() const override { return false; }

    // The screen device: always on the display, also when standard output is redirected.
    void putDisplayString(std::string_view text);
    void displayNewLine();

private:
    void useScreen();
    void putDisplayChar(std::uint8_t byte);
    void writeCell(std::uint8_t byte);
    void scrollWindow();
    void blankRow(int row);
    void drawKeyLine();
    void teletype(std::uint8_t byte);
    void teletypeLineFeed();

    StandardStreams& m_streams;
    ScreenDisplay* m_display = nullptr;
    ScreenFrame m_frame;
    bool m_inputRedirected = false;
    bool m_outputRedirected = false;
    bool m_editorEcho = false;
    bool m_keyLabels = false;
    bool m_inUse = false;
    std::uint8_t m_redirectedColumn = 1;
    bool m_consoleCarriageReturn = false;
};

} // namespace tidemark
