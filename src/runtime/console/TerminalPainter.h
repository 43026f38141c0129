#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Terminal.h"
#include "runtime/console/ScreenFrame.h"

namespace tidemark {

// Turns screen frames into the bytes that bring the terminal from what it shows to the new frame,
// and writes nothing itself. It keeps what it believes each terminal cell shows, so that only
// changed cells are sent; all state is in terminal coordinates (0-based inside this class).
class TerminalPainter {
public:
    // How the terminal sets the cursor shape, if it can.
    enum class ShapeControl {
        None,
        Decscusr, // CSI Ps SP q, through the Ss string
        LinuxConsole, // CSI ? n c
    };

    // The terminfo strings the painter uses, padding removed. Empty means absent.
    struct Capabilities {
        std::string cup;
        std::string el;
        std::string clear;
        std::string sgr0;
        std::string civis;
        std::string cnorm;
        std::string ss;
        std::string se;
        std::string rmam;
        std::string smam;
        bool am = false;
        bool xenl = false;
        ShapeControl shapeControl = ShapeControl::None;

        // Reads them from the terminal; `terminalName` ($TERM) decides the Linux console and the
        // DECSCUSR forms of xterm-compatible terminals whose entries lack Ss.
        static Capabilities fromTerminal(Terminal& terminal, std::string_view terminalName);
    };

    // `utf8`: the terminal's locale is UTF-8. Otherwise only ASCII 20h-7Eh is shown as itself and
    // every other byte but 00h (a blank) as '?'.
    TerminalPainter(Capabilities capabilities, bool utf8);

    // The bytes that show `frame` on a terminal of `size` (a size of 0 counts as 24x80). A size
    // change repaints everything. A terminal smaller than the frame shows the rows and columns
    // that end at the cursor while it lies beyond the terminal's edge. Empty when the terminal
    // already shows the frame.
    std::string paint(const ScreenFrame& frame, Terminal::Size size);
    // Forgets what the terminal shows: the next paint clears and repaints all of it.
    void invalidate();
    // Keeps the painted state in step with bytes that someone else wrote straight to the
    // terminal. Printable ASCII lands in the cells at the terminal cursor with the terminal's
    // wrap; CR, LF (scrolling the whole terminal at its bottom), BS and BEL move as a teletype
    // would. The bytes are taken as the terminal receives them: a bare LF keeps its column. Any
    // other byte (escape sequences, bytes 80h and above) makes the state unknown: invalidate().
    void noteDirectOutput(std::string_view bytes);
    // The bytes that show `line` (printable ASCII) on the terminal's bottom row, over what the
    // frame put there: a line that is not part of the screen. That row and the cursor are unknown
    // afterwards, so the next paint puts the screen's own row back. Empty when the terminal has no
    // cursor addressing or was not painted yet.
    std::string overlayBottomRow(std::string_view line);
    // The bytes that put the terminal's attributes and cursor back to normal: sgr0, cnorm and the
    // default cursor shape. The cursor stays where it is.
    std::string restoreSequence() const;

private:
    static constexpr int Unknown = -1;
    enum class ShownShape { Unknown, Hidden, Underline, Block };

    int shownByte(std::uint8_t byte) const;
    void appendGlyph(std::string& out, int shown) const;
    void moveTo(std::string& out, int row, int column);
    void paintRow(std::string& out, const ScreenFrame& frame, int modelRow, int row, int columns);
    void paintShape(std::string& out, CursorShape shape);
    bool skipsCell(int row, int column) const;
    int& painted(int row, int column);
    void lineFeed();
    void resize(Terminal::Size size);

    Capabilities m_capabilities;
    bool m_utf8 = true;
    Terminal::Size m_size;
    bool m_fullRepaint = true;
    // The screen's row and column shown in the terminal's first row and column, 0-based.
    int m_top = 0;
    int m_left = 0;
    std::vector<int> m_painted;
    int m_cursorRow = Unknown;
    int m_cursorColumn = Unknown;
    bool m_pendingWrap = false;
    ShownShape m_shape = ShownShape::Unknown;
};

} // namespace tidemark
