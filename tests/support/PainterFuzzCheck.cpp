/*
 * Paints random screen frames with the terminal painter, feeds the bytes to an emulated terminal
 * and compares what that shows with the frame. The input picks the frame size, the terminal's
 * abilities and its size, then two frames, the second a changed copy of the first. One painter
 * paints both in turn, which tests the update from a known screen; a fresh painter then paints the
 * second alone on another terminal. Each terminal starts full of junk, so a cell the painter
 * forgot is noticed. The result is empty when all holds, else the first difference.
 */
#include "support/ConsoleFuzzChecks.h"

#include "platform/twins/MemoryTerminal.h"
#include "runtime/console/TerminalPainter.h"
#include "support/FuzzInput.h"
#include "support/VtermScreen.h"
#include "text/Cp437.h"

#include <algorithm>

namespace tidemark::test {

namespace {

// The utf8 flag goes both to the painter and to glyphOf, so the bytes written and the glyphs
// expected follow the same character set.
struct TerminalKind {
    TerminalPainter::Capabilities capabilities;
    bool utf8 = true;
};

// Each choice starts from the xterm description and changes one thing, so that a failure points at
// one ability; 7 replaces the description altogether, and 0 leaves it as it is.
TerminalKind terminalKind(int choice)
{
    MemoryTerminal xterm;
    TerminalKind kind{TerminalPainter::Capabilities::fromTerminal(xterm, "xterm-256color")};
    TerminalPainter::Capabilities& caps = kind.capabilities;
    switch (choice) {
    case 1:
        // An empty string stands for an ability the terminal lacks, so the painter has to reach
        // the same picture without erasing to the end of the line.
        caps.el.clear();
        break;
    case 2:
        caps.clear.clear();
        break;
    case 3:
        // Auto-margins that wrap at once: the last cell is written with them off.
        caps.xenl = false;
        break;
    case 4:
        kind.utf8 = false;
        break;
    case 5:
        caps.shapeControl = TerminalPainter::ShapeControl::LinuxConsole;
        break;
    case 6:
        caps.shapeControl = TerminalPainter::ShapeControl::None;
        break;
    case 7:
        // Plain VT100 sequences, as for a terminal that terminfo does not describe.
        caps = TerminalPainter::Capabilities{};
        // The %i makes both parameters 1-based: row 0 and column 4 come out as ESC [ 1 ; 5 H.
        caps.cup = "\x1b[%i%p1%d;%p2%dH";
        caps.el = "\x1b[K";
        caps.clear = "\x1b[H\x1b[J";
        caps.sgr0 = "\x1b[m";
        caps.civis = "\x1b[?25l";
        caps.cnorm = "\x1b[?25h";
        caps.am = true;
        caps.xenl = true;
        break;
    default:
        break;
    }
    return kind;
}

// Runs of cells, each a fill of one byte or bytes taken from the input, then a cursor.
void changeFrame(ScreenFrame& frame, FuzzInput& in)
{
    int runs = in.below(8) + 1;
    for (int run = 0; run < runs; ++run) {
        // The top bit chooses between fresh input bytes and one fill byte, the low seven bits give
        // a length of 1 to 128. The fill byte is read in both cases.
        std::uint8_t kind = in.next();
        int row = in.below(frame.rows) + 1;
        int column = in.below(frame.columns) + 1;
        int length = (kind & 0x7F) + 1;
        std::uint8_t fill = in.next();
        for (int i = 0; i < length && row <= frame.rows; ++i) {
            frame.cell(row, column) = (kind & 0x80) ? in.next() : fill;
            // A run goes on in the next row and ends at the bottom of the frame: in 80 columns, 5
            // cells from row 3, column 78 cover columns 78 to 80 and then 1 and 2 of row 4.
            if (++column > frame.columns) {
                column = 1;
                ++row;
            }
        }
    }
    frame.cursorRow = in.below(frame.rows) + 1;
    // One column beyond the last is allowed: it is the pending wrap, after a character in the last
    // column.
    frame.cursorColumn = in.below(frame.columns + 1) + 1;
    constexpr CursorShape Shapes[]
        = {CursorShape::Hidden, CursorShape::Underline, CursorShape::Block};
    frame.cursorShape = Shapes[in.below(3)];
}

// Neighbouring cells get different letters, so text shifted by one cell shows. The letter depends
// only on the position, which lets differences work out again what an untouched cell held.
char junkAt(int row, int column)
{
    return static_cast<char>('a' + (row + column) % 26);
}

// A terminal that shows something else everywhere, in reverse video, with its cursor somewhere,
// so that nothing passes by being blank already.
void fillWithJunk(VtermScreen& screen)
{
    // Reverse video is never switched off here, so the painter has to reset the attribute itself;
    // a cell it leaves out fails the attribute check even if its letter happens to match.
    std::string junk = "\x1b[7m";
    for (int row = 1; row <= screen.rows(); ++row) {
        junk += "\x1b[" + std::to_string(row) + ";1H";
        for (int column = 0; column < screen.columns(); ++column)
            junk += junkAt(row, column + 1);
    }
    junk += "\x1b[2;3H";
    screen.feed(junk);
}

// 00h shows as a space. Without UTF-8 only printable ASCII goes through: C4h is expected as a
// question mark there, and as its code page 437 character otherwise.
char32_t glyphOf(std::uint8_t byte, bool utf8)
{
    if (byte == 0x00)
        return U' ';
    if (!utf8 && (byte < 0x20 || byte >= 0x7F))
        return U'?';
    return Cp437::toUnicode(byte);
}

// What differs between the terminal and the frame: the terminal shows the rows and columns of
// the frame that end at the cursor when the cursor lies beyond its edge, else those from the
// top left.
std::string differences(
    const ScreenFrame& frame, const VtermScreen& screen, const TerminalKind& kind)
{
    // A pending wrap has no cell of its own, so the cursor is expected on the last column.
    int shownColumn = std::min(frame.cursorColumn, frame.columns);
    // With 25 rows on a terminal of 10 and the cursor in row 18, top is 8: the terminal shows rows
    // 9 to 18 and its cursor stands in row 10. A terminal that is large enough gives 0.
    int top = std::max(0, frame.cursorRow - screen.rows());
    int left = std::max(0, shownColumn - screen.columns());
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            char32_t shown = screen.codePoint(row, column);
            if (top + row > frame.rows || left + column > frame.columns) {
                // Beyond the frame on a larger terminal: what was there, or erased.
                if (shown != U' ' && shown != static_cast<char32_t>(junkAt(row, column)))
                    return "terminal cell " + std::to_string(row) + "," + std::to_string(column)
                        + " beyond the frame shows U+" + std::to_string(shown);
                continue;
            }
            char32_t wanted = glyphOf(frame.cell(top + row, left + column), kind.utf8);
            if (shown != wanted)
                return "terminal cell " + std::to_string(row) + "," + std::to_string(column)
                    + " shows U+" + std::to_string(shown) + " instead of U+"
                    + std::to_string(wanted);
            if (!screen.plainAttributes(row, column))
                return "terminal cell " + std::to_string(row) + "," + std::to_string(column)
                    + " not in the plain attribute";
        }
    }
    // The painter moves the cursor and writes cells; nothing else may reach the terminal.
    if (screen.scrolledLines() != 0)
        return "the terminal scrolled";
    if (screen.altScreen())
        return "the alternate screen switched on";
    if (screen.bellCount() != 0)
        return "the bell rang";
    int wantedRow = frame.cursorRow - top;
    int wantedColumn = shownColumn - left;
    if (screen.cursorRow() != wantedRow || screen.cursorColumn() != wantedColumn)
        return "the terminal cursor at " + std::to_string(screen.cursorRow()) + ","
            + std::to_string(screen.cursorColumn()) + " instead of " + std::to_string(wantedRow)
            + "," + std::to_string(wantedColumn);
    bool visible = frame.cursorShape != CursorShape::Hidden;
    if (screen.cursorVisible() != visible)
        return visible ? "the cursor hidden" : "the cursor shown";
    // The shape is compared only for a visible cursor on a terminal that takes DECSCUSR; for the
    // other kinds only the visibility is checked.
    if (visible && kind.capabilities.shapeControl == TerminalPainter::ShapeControl::Decscusr) {
        int shape = frame.cursorShape == CursorShape::Block ? VtermScreen::ShapeBlock
                                                            : VtermScreen::ShapeUnderline;
        if (screen.cursorShape() != shape)
            return "the cursor in the wrong shape";
    }
    return {};
}

} // namespace

std::string checkPainter(std::span<const std::uint8_t> input)
{
    FuzzInput in(input);
    std::uint8_t setup = in.next();
    std::uint8_t size = in.next();
    // Bit 0 gives the width, bits 1 to 3 the terminal kind and bits 4 and 5 the rows, so the three
    // vary independently.
    TerminalKind kind = terminalKind((setup >> 1) & 0x07);

    ScreenFrame first;
    first.columns = (setup & 0x01) ? 40 : 80;
    constexpr int RowChoices[] = {25, 25, 43, 50};
    first.rows = RowChoices[(setup >> 4) & 0x03];
    first.cells.fill(' ');
    Terminal::Size terminal{first.rows, first.columns};
    if (size & 0x80) {
        // For a frame of 25 by 80, a size byte of B3h takes off 3 rows and 3 eighths of the width,
        // which leaves 22 by 50. The smallest terminal is 10 rows by 5 columns, so neither side
        // reaches 0.
        terminal.rows = first.rows - (size & 0x0F);
        terminal.columns = first.columns - ((size >> 4) & 0x07) * (first.columns / 8);
    } else if (size & 0x40) {
        // Larger, as long as it stays one that gets a screen of this size.
        terminal.rows = first.rows + (size & 0x0F);
        // At most 30 columns are added, so a 40-column frame meets a terminal of 70 at most, still
        // short of 80.
        terminal.columns = first.columns + ((size >> 4) & 0x03) * 10;
    }
    changeFrame(first, in);
    // The copy keeps most of the picture equal, so the second paint is a partial update.
    ScreenFrame second = first;
    changeFrame(second, in);

    // The painter remembers what it painted, so everything it returns must reach the same terminal
    // in order, or its idea of the screen and the real one part.
    TerminalPainter painter(kind.capabilities, kind.utf8);
    VtermScreen screen(terminal.rows, terminal.columns);
    fillWithJunk(screen);
    screen.feed(painter.paint(first, terminal));
    if (std::string failure = differences(first, screen, kind); !failure.empty())
        return "the first frame: " + failure;
    // Nothing changed, so a single byte here means that the painter did not record the frame it
    // just painted.
    if (!painter.paint(first, terminal).empty())
        return "painting the first frame onto itself writes bytes";
    screen.feed(painter.paint(second, terminal));
    if (std::string failure = differences(second, screen, kind); !failure.empty())
        return "the second frame after the first: " + failure;
    if (!painter.paint(second, terminal).empty())
        return "painting the second frame onto itself writes bytes";

    // This painter knows nothing of the terminal and must replace all the junk, which tells a
    // fault in full painting from one in the update.
    TerminalPainter fresh(kind.capabilities, kind.utf8);
    VtermScreen repainted(terminal.rows, terminal.columns);
    fillWithJunk(repainted);
    repainted.feed(fresh.paint(second, terminal));
    if (std::string failure = differences(second, repainted, kind); !failure.empty())
        return "the second frame painted alone: " + failure;
    return {};
}

} // namespace tidemark::test
