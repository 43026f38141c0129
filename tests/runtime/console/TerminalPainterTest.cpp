/*
 * Paints ScreenFrame contents with TerminalPainter, feeds the bytes into an emulated screen and
 * compares what that screen shows with the frame. The fixture pairs one painter with one screen,
 * and the painter remembers what it last wrote, so its bytes must reach the screen in order and
 * none may be left out. Each screen starts out full of junk, so a cell that was never painted
 * shows up as a difference. The tests at the end use no screen and compare the painter's bytes
 * themselves, since these depend on the terminal's name and capabilities.
 */
#include "runtime/console/TerminalPainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/twins/MemoryTerminal.h"
#include "support/VtermScreen.h"
#include "text/Cp437.h"

namespace tidemark {
namespace {

using Step = std::function<void(ScreenFrame&)>;

// Stores the bytes as code page 437 values, not as UTF-8. Row and column count from 1, and nothing
// wraps or clips, so the text must fit between `column` and the end of the row.
void putText(ScreenFrame& frame, int row, int column, std::string_view text)
{
    for (char c : text)
        frame.cell(row, column++) = static_cast<std::uint8_t>(c);
}

ScreenFrame blankFrame()
{
    ScreenFrame frame;
    // Only the cells are set here. The cursor keeps the defaults of ScreenFrame, which the
    // first-paint test at the end shows to be row 1, column 1, hidden.
    frame.cells.fill(' ');
    return frame;
}

TerminalPainter::Capabilities xtermCapabilities()
{
    // The terminal is gone once this returns, so the capabilities must hold all they need
    // themselves.
    MemoryTerminal terminal;
    return TerminalPainter::Capabilities::fromTerminal(terminal, "xterm-256color");
}

// Rows and cursor that differ between the frame (through a viewport from row `top` and column
// `left`, both 0-based) and the screen.
std::string differences(
    const ScreenFrame& frame, const VtermScreen& screen, int top, bool utf8, int left = 0)
{
    std::string report;
    // Only the part that frame and screen share is compared: a 24-row screen with `top` 1 covers
    // frame rows 2 to 25, and a 30-row screen is compared over the frame's 25 rows.
    int rows = std::min(screen.rows(), frame.rows - top);
    int columns = std::min(screen.columns(), frame.columns - left);
    for (int row = 1; row <= rows; ++row) {
        std::string wanted;
        for (int column = 1; column <= columns; ++column) {
            std::uint8_t byte = frame.cell(top + row, left + column);
            char32_t glyph = Cp437::toUnicode(byte);
            // Without UTF-8, bytes outside 20h to 7Eh are expected as question marks. Byte 0 is
            // exempt and keeps its usual glyph, which shows as a blank.
            if (!utf8 && byte != 0 && (byte < 0x20 || byte >= 0x7F))
                glyph = U'?';
            Cp437::appendUtf8(wanted, glyph);
        }
        // A screen wider than the frame must be blank to the right of it: with 100 columns, 20
        // spaces follow the frame's 80.
        for (int column = columns + 1; column <= screen.columns(); ++column)
            wanted += ' ';
        std::string shown = screen.rowText(row);
        if (shown != wanted)
            report += "row " + std::to_string(row) + ":\n  want [" + wanted + "]\n  got  [" + shown
                + "]\n";
    }
    // A cursor column past the frame or past the view counts as the last column in sight. With 60
    // columns, `left` 20 and cursor column 81, the wanted column is min(81, 80, 80) - 20 = 60.
    int wantedRow = frame.cursorRow - top;
    int wantedColumn
        = std::min({frame.cursorColumn, frame.columns, screen.columns() + left}) - left;
    if (screen.cursorRow() != wantedRow || screen.cursorColumn() != wantedColumn)
        report += "cursor at " + std::to_string(screen.cursorRow()) + ","
            + std::to_string(screen.cursorColumn()) + ", want " + std::to_string(wantedRow) + ","
            + std::to_string(wantedColumn) + "\n";
    return report;
}

// A screen that shows something else everywhere, so that nothing can pass by being blank.
void fillWithJunk(VtermScreen& screen)
{
    // Reverse video stays on after the junk, so the painter cannot count on plain attributes at
    // its first paint.
    std::string junk = "\x1b[7m";
    for (int row = 1; row <= screen.rows(); ++row) {
        // Each row is addressed on its own. Running on from one row to the next would depend on
        // how the terminal wraps at the last column.
        junk += "\x1b[" + std::to_string(row) + ";1H";
        for (int column = 0; column < screen.columns(); ++column)
            junk += static_cast<char>('a' + (row + column) % 26);
    }
    // Puts the cursor away from the frame's default position, so that a missing cursor move is
    // noticed.
    junk += "\x1b[3;7H";
    screen.feed(junk);
}

// Painter, screen and `m_utf8` belong together: the comparison needs the mode the painter was made
// with, and the painter's memory is right only for the screen that got its bytes.
class PainterOnVterm : public ::testing::Test {
protected:
    // A new painter knows nothing of the screen, so its next paint is a full one.
    void usePainter(TerminalPainter::Capabilities capabilities, bool utf8)
    {
        m_painter = TerminalPainter(std::move(capabilities), utf8);
        m_utf8 = utf8;
    }
    // The painter is not told. If it has already painted and the new screen has the same size,
    // call usePainter or m_painter.invalidate() as well, or the junk stays.
    void useScreen(int rows, int columns)
    {
        m_screen = std::make_unique<VtermScreen>(rows, columns);
        fillWithJunk(*m_screen);
    }
    std::string paint(const ScreenFrame& frame)
    {
        // The size is read from the screen at each paint, which is how the painter learns of a
        // resize.
        std::string bytes = m_painter.paint(frame, {m_screen->rows(), m_screen->columns()});
        m_screen->feed(bytes);
        return bytes;
    }
    // Paints and checks that the screen shows the frame; returns the bytes.
    std::string paintAndCheck(const ScreenFrame& frame, int top = 0, int left = 0)
    {
        std::string bytes = paint(frame);
        // An empty report means a match; otherwise the failure lists the differing rows and the
        // whole screen.
        EXPECT_EQ(differences(frame, *m_screen, top, m_utf8, left), "") << m_screen->text();
        return bytes;
    }

    TerminalPainter m_painter{xtermCapabilities(), true};
    bool m_utf8 = true;
    std::unique_ptr<VtermScreen> m_screen = std::make_unique<VtermScreen>(25, 80);

    // Covers only the default screen; useScreen fills the ones it makes.
    void SetUp() override { fillWithJunk(*m_screen); }
};

struct Scenario {
    const char* name;
    // The steps change one and the same frame in turn, so each builds on what the previous ones
    // left.
    std::vector<Step> steps;
};

TEST_F(PainterOnVterm, EveryStepShowsTheFrame)
{
    const Scenario scenarios[] = {
        {"text ending in column 80, then one more byte",
            {
                [](ScreenFrame& f) {
                    // The 80 bytes fill the row, and cursor column 81 is shown in column 80. The
                    // terminal may now hold back a wrap, so the next step checks that B still
                    // lands in row 6, column 1.
                    putText(f, 5, 1, std::string(79, 'A') + "Z");
                    f.cursorRow = 5;
                    f.cursorColumn = 81;
                },
                [](ScreenFrame& f) {
                    putText(f, 6, 1, "B");
                    f.cursorRow = 6;
                    f.cursorColumn = 2;
                },
            }},
        {"rows 1-24 move up one, row 25 stays",
            {
                [](ScreenFrame& f) {
                    for (int row = 1; row <= 25; ++row)
                        putText(f, row, 1, "line " + std::to_string(row) + std::string(20, '.'));
                    f.cursorRow = 24;
                },
                [](ScreenFrame& f) {
                    // Going from the top down, each row is copied before it is overwritten. Row 24
                    // has no source within the moved block and is blanked afterwards.
                    for (int row = 1; row < 24; ++row)
                        for (int column = 1; column <= 80; ++column)
                            f.cell(row, column) = f.cell(row + 1, column);
                    for (int column = 1; column <= 80; ++column)
                        f.cell(24, column) = ' ';
                },
            }},
        {"a partly blank row is erased to its end, then refilled",
            {
                [](ScreenFrame& f) { putText(f, 3, 1, std::string(80, '#')); },
                [](ScreenFrame& f) { putText(f, 3, 11, std::string(70, ' ')); },
                [](ScreenFrame& f) { putText(f, 3, 40, "x"); },
                [](ScreenFrame& f) { putText(f, 3, 1, std::string(80, 0)); },
            }},
        {"all 256 bytes show as their glyphs",
            {
                [](ScreenFrame& f) {
                    // 64 bytes to a row, so byte 200 lands in row 4, column 9. Control bytes such
                    // as 07h and 1Bh must come out as glyphs, not act on the terminal.
                    for (int byte = 0; byte < 256; ++byte)
                        f.cell(1 + byte / 64, 1 + byte % 64) = static_cast<std::uint8_t>(byte);
                    f.cursorRow = 10;
                    f.cursorColumn = 10;
                },
            }},
        {"the cursor moves alone",
            {
                [](ScreenFrame& f) {
                    f.cursorRow = 17;
                    f.cursorColumn = 58;
                },
                [](ScreenFrame& f) {
                    f.cursorRow = 25;
                    f.cursorColumn = 1;
                },
            }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        usePainter(xtermCapabilities(), true);
        useScreen(25, 80);
        ScreenFrame frame = blankFrame();
        // Replaces the junk with a known state, so that the steps below are painted as changes and
        // not as a full repaint.
        paintAndCheck(frame);
        for (const Step& step : scenario.steps) {
            step(frame);
            paintAndCheck(frame);
        }
        // Even the step that looks like a scroll must be done without scrolling the terminal.
        EXPECT_EQ(m_screen->scrolledLines(), 0);
    }
}

TEST_F(PainterOnVterm, AllBytesReadBackAsTheirBytes)
{
    ScreenFrame frame = blankFrame();
    for (int byte = 0; byte < 256; ++byte)
        frame.cell(1 + byte / 80, 1 + byte % 80) = static_cast<std::uint8_t>(byte);
    paintAndCheck(frame);
    for (int byte = 0; byte < 256; ++byte) {
        char32_t glyph = m_screen->codePoint(1 + byte / 80, 1 + byte % 80);
        auto back = Cp437::fromUnicode(glyph, true);
        ASSERT_TRUE(back.has_value()) << "byte " << byte;
        // Byte 0 is shown as a blank and so reads back as a space, 20h; the other 255 bytes come
        // back unchanged.
        EXPECT_EQ(*back, byte == 0 ? 0x20 : byte) << "byte " << byte;
    }
}

TEST_F(PainterOnVterm, BottomRightCellDoesNotScroll)
{
    ScreenFrame frame = blankFrame();
    putText(frame, 1, 1, "top");
    putText(frame, 25, 75, "right");
    frame.cursorRow = 25;
    frame.cursorColumn = 81;
    paintAndCheck(frame);
    EXPECT_EQ(m_screen->scrolledLines(), 0);
    // A scroll would have carried this row off the top of the screen.
    EXPECT_EQ(m_screen->trimmedRow(1), "top");
}

TEST_F(PainterOnVterm, UnchangedFrameWritesNothing)
{
    ScreenFrame frame = blankFrame();
    putText(frame, 9, 10, "This program converts");
    // A visible shape is part of what must not be sent again.
    frame.cursorShape = CursorShape::Underline;
    paintAndCheck(frame);
    EXPECT_EQ(paint(frame), "");
}

// The overlay is written past the frame, so the painter must remember that the bottom row no
// longer shows what was painted. Otherwise the second paint of the unchanged frame would write
// nothing and the line would stay.
TEST_F(PainterOnVterm, ALineOverTheBottomRowIsPaintedBackByTheNextPaint)
{
    const struct {
        const char* name;
        int rows;
        const char* bottomRow; // what the frame holds on the terminal's bottom row
    } cases[] = {
        {"a blank bottom row", 25, ""},
        {"a bottom row with text", 25, "F1 F2 labels"},
        {"a terminal one row short of the screen", 24, "row 24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useScreen(c.rows, 80);
        usePainter(xtermCapabilities(), true);
        ScreenFrame frame = blankFrame();
        putText(frame, 17, 10, "Enter DELIMITED file name including extension ? BIG.CSV");
        putText(frame, c.rows, 1, c.bottomRow);
        // Row 20 keeps the view at the top of the frame, so on 24 rows the terminal's bottom row
        // is frame row 24.
        frame.cursorRow = 20;
        frame.cursorColumn = 1;
        paintAndCheck(frame);
        m_screen->feed(m_painter.overlayBottomRow("12.5 MB of 100.0 MB (12%)"));
        EXPECT_EQ(m_screen->trimmedRow(c.rows), "12.5 MB of 100.0 MB (12%)");
        // The text starts in column 10, so nine blanks are skipped.
        EXPECT_EQ(m_screen->trimmedRow(17).substr(9),
            "Enter DELIMITED file name including extension ? BIG.CSV");
        paintAndCheck(frame);
        EXPECT_EQ(m_screen->scrolledLines(), 0);
    }
}

TEST_F(PainterOnVterm, ALineOverTheBottomRowNeverReachesTheLastColumn)
{
    ScreenFrame frame = blankFrame();
    paintAndCheck(frame);
    // The 100 characters are cut to 79 on 80 columns. Writing column 80 of the bottom row could
    // make some terminals scroll.
    m_screen->feed(m_painter.overlayBottomRow(std::string(100, 'x')));
    EXPECT_EQ(m_screen->trimmedRow(25), std::string(79, 'x'));
    EXPECT_EQ(m_screen->scrolledLines(), 0);
    paintAndCheck(frame);
}

// Unchanged cells between two runs are written again when the gap is small, which saves a cursor
// move. Columns 10 and 15 have four cells between them and merge; 10 and 16 have five and get a
// move each.
TEST_F(PainterOnVterm, PartialChangeWritesOnlyItsRuns)
{
    struct Case {
        const char* name;
        std::vector<int> changedColumns;
        std::string bytes;
    };
    const Case cases[] = {
        {"one run", {20, 21, 22, 23, 24}, "\x1b[10;20H*****"},
        {"runs four apart merge", {10, 15}, "\x1b[10;10H*....*"},
        {"runs five apart stay apart", {10, 16}, "\x1b[10;10H*\x1b[10;16H*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usePainter(xtermCapabilities(), true);
        useScreen(25, 80);
        ScreenFrame frame = blankFrame();
        putText(frame, 10, 1, std::string(80, '.'));
        frame.cursorRow = 1;
        frame.cursorColumn = 1;
        paintAndCheck(frame);
        for (int column : c.changedColumns)
            frame.cell(10, column) = '*';
        // The cursor rests at row 1, column 1, so each of these paints ends by moving it back
        // there.
        EXPECT_EQ(paintAndCheck(frame), c.bytes + "\x1b[1;1H");
    }
}

TEST_F(PainterOnVterm, ViewportFollowsTheCursorOnAShortTerminal)
{
    useScreen(24, 80);
    ScreenFrame frame = blankFrame();
    for (int row = 1; row <= 25; ++row)
        putText(frame, row, 1, "row " + std::to_string(row));
    // The 25th row does not fit on 24, so the view starts one row down, at frame row 2.
    frame.cursorRow = 25;
    paintAndCheck(frame, 1);
    EXPECT_EQ(m_screen->trimmedRow(1), "row 2");
    EXPECT_EQ(m_screen->trimmedRow(24), "row 25");

    frame.cursorRow = 10;
    std::string bytes = paintAndCheck(frame, 0);
    EXPECT_EQ(m_screen->trimmedRow(1), "row 1");
    // Moving the view changes what every terminal row stands for, so the painter clears and starts
    // again.
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << "a new view repaints all";
    EXPECT_EQ(m_screen->scrolledLines(), 0);
}

TEST_F(PainterOnVterm, ViewportFollowsTheCursorOnANarrowTerminal)
{
    // A terminal made narrower than the screen while a prompt waits: what is typed past its
    // right edge stays in sight, and the view goes back once the cursor does.
    useScreen(25, 60);
    ScreenFrame frame = blankFrame();
    std::string digits;
    for (int column = 1; column <= 80; ++column)
        digits += static_cast<char>('0' + column % 10);
    for (int row = 1; row <= 25; ++row)
        putText(frame, row, 1, digits);
    // `left` is the cursor column, at most 80, less the 60 columns in view, and not below 0: 75
    // gives 15, 81 gives 80 - 60 = 20, and 30 gives 0.
    const struct {
        int cursorColumn;
        int left;
    } steps[] = {{60, 0}, {61, 1}, {75, 15}, {81, 20}, {30, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE("cursor in column " + std::to_string(step.cursorColumn));
        frame.cursorRow = 17;
        frame.cursorColumn = step.cursorColumn;
        paintAndCheck(frame, 0, step.left);
        EXPECT_EQ(m_screen->scrolledLines(), 0);
    }
}

TEST_F(PainterOnVterm, NarrowAndWideTerminals)
{
    ScreenFrame frame = blankFrame();
    // Each row repeats one letter, so on 60 columns the text looks the same wherever the view
    // starts. That is why the check below can leave `left` at 0 with the cursor in column 81.
    for (int row = 1; row <= 25; ++row)
        putText(frame, row, 1, std::string(80, static_cast<char>('A' + row % 26)));
    frame.cursorRow = 12;
    frame.cursorColumn = 81;
    for (auto [rows, columns] : {std::pair{25, 60}, std::pair{30, 100}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        usePainter(xtermCapabilities(), true);
        useScreen(rows, columns);
        paintAndCheck(frame);
        EXPECT_EQ(m_screen->scrolledLines(), 0);
    }
}

TEST_F(PainterOnVterm, ResizeAndInvalidateRepaintEverything)
{
    ScreenFrame frame = blankFrame();
    putText(frame, 2, 2, "kept");
    paintAndCheck(frame);

    useScreen(25, 80); // junk again: what a reflowing terminal leaves
    // Size and frame are the same as before, so without this call the paint would write nothing
    // and leave the junk.
    m_painter.invalidate();
    paintAndCheck(frame);

    // No invalidate() here: the new size alone must bring on the full repaint.
    useScreen(30, 90);
    paintAndCheck(frame);
}

TEST_F(PainterOnVterm, CursorShapesReadBack)
{
    struct Case {
        CursorShape shape;
        bool visible;
        int vtermShape;
    };
    // The order matters, as each case is a change from the one before: the cursor is hidden,
    // shown, reshaped while visible, and hidden again.
    const Case cases[] = {
        {CursorShape::Hidden, false, 0},
        {CursorShape::Underline, true, VtermScreen::ShapeUnderline},
        {CursorShape::Block, true, VtermScreen::ShapeBlock},
        {CursorShape::Underline, true, VtermScreen::ShapeUnderline},
        {CursorShape::Hidden, false, 0},
        {CursorShape::Block, true, VtermScreen::ShapeBlock},
    };
    ScreenFrame frame = blankFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        frame.cursorShape = c.shape;
        paintAndCheck(frame);
        EXPECT_EQ(m_screen->cursorVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(m_screen->cursorShape(), c.vtermShape);
            EXPECT_TRUE(m_screen->cursorBlinks());
        }
    }
    // The last case leaves a block cursor.
    m_screen->feed(m_painter.restoreSequence());
    EXPECT_TRUE(m_screen->cursorVisible());
    EXPECT_FALSE(m_screen->altScreen());
}

TEST_F(PainterOnVterm, AsciiLocaleShowsQuestionMarks)
{
    usePainter(xtermCapabilities(), false);
    ScreenFrame frame = blankFrame();
    putText(frame, 1, 1, std::string("A\x01\x7f\x80\xff", 5));
    // This sixth cell must show as a blank and not as a question mark; trimmedRow then drops it.
    frame.cell(1, 6) = 0;
    std::string bytes = paintAndCheck(frame);
    EXPECT_EQ(m_screen->trimmedRow(1), "A????");
    for (char c : bytes)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(PainterOnVterm, DirectOutputKeepsThePaintedStateInStep)
{
    ScreenFrame frame = blankFrame();
    for (int row = 1; row <= 25; ++row)
        putText(frame, row, 1, "row " + std::to_string(row));
    frame.cursorRow = 25;
    frame.cursorColumn = 7;
    paintAndCheck(frame);

    // A report at the bottom row scrolls the whole terminal; the next paint puts the frame back
    // without clearing.
    std::string report = "Error 5\r\nHit any key\x07";
    // The report starts at row 25, column 7. Its line feed moves every row up by one, "Error 5"
    // ends up behind "row 25" in row 24, and the bell moves nothing. noteDirectOutput must be
    // given the same bytes, so that the painter shifts its own copy in the same way.
    m_screen->feed(report);
    m_painter.noteDirectOutput(report);
    std::string bytes = paintAndCheck(frame);
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);

    // The same again where the model takes the text in as well: only the cursor moves.
    frame.cursorRow = 3;
    frame.cursorColumn = 1;
    paintAndCheck(frame);
    std::string text = "ok\r\n";
    m_screen->feed(text);
    m_painter.noteDirectOutput(text);
    putText(frame, 3, 1, "ok");
    // "ok" turns "row 3" into "okw 3" on the screen and in the frame alike, and the line end has
    // already put the cursor at row 4, column 1. Nothing is left to write.
    frame.cursorRow = 4;
    EXPECT_EQ(paintAndCheck(frame), "");

    // Bytes it cannot follow make it start over.
    m_screen->feed("\x1b[5;5Hzz");
    m_painter.noteDirectOutput("\x1b[5;5Hzz");
    bytes = paintAndCheck(frame);
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
}

TEST(TerminalPainter, WrapsTheBottomRightCellWhereTheTerminalWouldScroll)
{
    MemoryTerminal terminal;
    // A terminal without xenl wraps as soon as its last column is written, which in the bottom row
    // scrolls the screen.
    terminal.setFlag("xenl", false);
    ScreenFrame frame = blankFrame();
    frame.cell(25, 80) = 'Z';

    auto withMargins = TerminalPainter::Capabilities::fromTerminal(terminal, "xterm");
    std::string bytes = TerminalPainter(withMargins, true).paint(frame, {25, 80});
    // Automatic wrap is switched off just for this cell and back on after it.
    EXPECT_NE(bytes.find("\x1b[25;80H\x1b[?7lZ\x1b[?7h"), std::string::npos);

    terminal.setCapability("rmam", "");
    auto withoutMargins = TerminalPainter::Capabilities::fromTerminal(terminal, "xterm");
    bytes = TerminalPainter(withoutMargins, true).paint(frame, {25, 80});
    // With no way to hold back the wrap, the painter leaves the cell out rather than scroll the
    // screen.
    EXPECT_EQ(bytes.find('Z'), std::string::npos);
}

// The name counts as well as the capabilities: xterm and screen set Ss and Se alike, yet xterm
// gets shape sequences and screen gets none.
TEST(TerminalPainter, CursorShapeAndRestorePerTerminal)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> capabilities;
        std::string underline; // from a hidden cursor
        // The cursor is already visible by then, so cnorm is not sent a second time.
        std::string block; // from the underline
        // Made up of sgr0, cnorm and then the shape reset, if there is one. For linux, cnorm
        // itself ends in the same bytes as the reset, so they appear twice.
        std::string restore;
    };
    const Case cases[] = {
        {"xterm-256color", {}, "\x1b[?12l\x1b[?25h\x1b[3 q", "\x1b[1 q",
            "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[2 q"},
        {"xterm", {{"Ss", ""}, {"Se", ""}}, "\x1b[?12l\x1b[?25h\x1b[3 q", "\x1b[1 q",
            "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[0 q"},
        {"linux",
            {{"Ss", ""}, {"Se", ""}, {"civis", "\x1b[?25l\x1b[?1c"}, {"cnorm", "\x1b[?25h\x1b[?0c"},
                {"sgr0", "\x1b[m\x0f"}},
            "\x1b[?25h\x1b[?0c\x1b[?2c", "\x1b[?4c", "\x1b[m\x0f\x1b[?25h\x1b[?0c\x1b[?0c"},
        {"screen", {{"Ss", ""}, {"Se", ""}, {"cnorm", "\x1b[34h\x1b[?25h"}}, "\x1b[34h\x1b[?25h",
            "", "\x1b(B\x1b[m\x1b[34h\x1b[?25h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTerminal terminal;
        for (auto [name, value] : c.capabilities)
            terminal.setCapability(name, value);
        TerminalPainter painter(
            TerminalPainter::Capabilities::fromTerminal(terminal, c.name), true);
        ScreenFrame frame = blankFrame();
        // Uses up the full repaint and leaves the cursor hidden, so that the next two paints hold
        // only the shape change.
        painter.paint(frame, {25, 80});
        frame.cursorShape = CursorShape::Underline;
        EXPECT_EQ(painter.paint(frame, {25, 80}), c.underline);
        frame.cursorShape = CursorShape::Block;
        EXPECT_EQ(painter.paint(frame, {25, 80}), c.block);
        EXPECT_EQ(painter.restoreSequence(), c.restore);
    }
}

TEST(TerminalPainter, FirstPaintResetsAttributesAndClears)
{
    TerminalPainter painter(xtermCapabilities(), true);
    ScreenFrame frame = blankFrame();
    putText(frame, 1, 1, "hi");
    // Attributes are reset before the clear, because some terminals erase with the current
    // background. Home already puts the cursor where "hi" begins, and the blanks are left to the
    // clear.
    EXPECT_EQ(painter.paint(frame, {25, 80}), "\x1b(B\x1b[m\x1b[H\x1b[2Jhi\x1b[1;1H\x1b[?25l");
}

} // namespace
} // namespace tidemark
