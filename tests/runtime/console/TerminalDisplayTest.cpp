/*
 * Checks how a TerminalDisplay paints a Screen on a terminal that understands escape sequences.
 * The bytes of each flush are taken from a terminal in memory and fed to an emulator, so tests can
 * compare both the exact bytes and the picture they produce. The emulator is correct only if it
 * gets the bytes in order and has the terminal's size, which the fixture's helpers take care of.
 * Raw mode, repaints after clears and resizes, the restore at the end and redirected output are
 * covered this way.
 */
#include "runtime/console/TerminalDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/twins/MemorySignalSource.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "platform/twins/MemoryTerminal.h"
#include "runtime/console/Screen.h"
#include "support/VtermScreen.h"

namespace tidemark {
namespace {

// Cursor home, then erase the screen. Its presence in a flush marks a full repaint, its absence an
// update of changed cells.
constexpr std::string_view Clear = "\x1b[H\x1b[2J";

void locate(Screen& screen, int row, int column)
{
    screen.locate({.row = row, .column = column});
}

// A screen painted through a TerminalDisplay on a terminal in memory, with an emulator that is
// fed every byte the terminal received.
class DisplayOnMemoryTerminal : public ::testing::Test {
protected:
    // Attaches the display without starting it; the first screen operation does that. The derived
    // fixture passes false to run with redirected output.
    explicit DisplayOnMemoryTerminal(bool outputIsConsole = true)
        : m_streams("", true, outputIsConsole)
    {
        m_screen.setDisplay(&m_display);
    }

    // Flushes; gives what this one flush wrote and feeds it to the emulator.
    std::string flush()
    {
        // Counts the writes around the flush: one write at most, so that a terminal does not show
        // a half-painted frame between two of them.
        int writesBefore = m_terminal.writeCount();
        m_screen.flush();
        std::string bytes = m_terminal.takeWritten();
        EXPECT_LE(m_terminal.writeCount() - writesBefore, 1) << "one write per flush";
        m_vterm.feed(bytes);
        return bytes;
    }

    // Terminal and emulator must agree on the size, or the emulator would place the bytes
    // differently. No signal is raised here, so the display has to notice the new size itself.
    void resizeTerminal(int rows, int columns)
    {
        m_terminal.setSize({rows, columns});
        m_vterm.resize(rows, columns);
    }

    MemoryTerminal m_terminal;
    MemoryStandardStreams m_streams;
    MemorySignalSource m_signals;
    // Built from the terminal and the signal source, which therefore stand before it in the class.
    TerminalDisplay m_display{m_terminal, "xterm-256color", true, &m_signals};
    Screen m_screen{m_streams, 80, 25};
    VtermScreen m_vterm{25, 80};
};

TEST_F(DisplayOnMemoryTerminal, RawModeFromTheFirstScreenOperationToTheRestore)
{
    EXPECT_FALSE(m_terminal.inRawMode());
    // Calls the screen's own flush, because the point is that no write happens at all before the
    // first use.
    m_screen.flush();
    EXPECT_EQ(m_terminal.writeCount(), 0) << "nothing is painted before the screen is used";
    m_screen.clearScreen();
    EXPECT_TRUE(m_terminal.inRawMode());
    locate(m_screen, 3, 3);
    m_screen.putString("x");
    flush();
    m_screen.restoreScreen();
    EXPECT_FALSE(m_terminal.inRawMode());
    // The clear, the locate, the text and the flush entered raw mode once between them.
    EXPECT_EQ(m_terminal.rawModeEntries(), 1);
}

TEST_F(DisplayOnMemoryTerminal, NothingIsPaintedTwiceAndOnlyClearsResizesAndTheFirstUseRepaint)
{
    m_screen.clearScreen();
    locate(m_screen, 9, 10);
    m_screen.putString("This program converts");
    std::string first = flush();
    // find() gives npos, the largest value, when the clear is missing, so this comparison fails
    // for a missing clear as well as for a late one.
    EXPECT_LT(first.find(Clear), first.find("This")) << "the first use starts from a clear";
    EXPECT_EQ(m_vterm.trimmedRow(9), "         This program converts");

    EXPECT_EQ(flush(), "") << "nothing changed, nothing is sent";

    // The text starts in column 10 and "This program " is 13 characters long, so "converts" begins
    // in column 23.
    locate(m_screen, 9, 23);
    m_screen.putString("CONVERTS");
    m_screen.putChar('!');
    std::string change = flush();
    // The text ends with the cursor right behind "!", so no second cursor move is needed.
    EXPECT_EQ(change, "\x1b[9;23HCONVERTS!") << "the changed cells only, and the cursor is there";
    EXPECT_EQ(m_vterm.trimmedRow(9), "         This program CONVERTS!");
    EXPECT_EQ(flush(), "");

    m_screen.clearScreen();
    locate(m_screen, 2, 2);
    m_screen.putString("after clear");
    std::string cleared = flush();
    EXPECT_LT(cleared.find(Clear), cleared.find("after")) << "a clear repaints from a clear";
    EXPECT_EQ(m_vterm.trimmedRow(9), "");
    EXPECT_EQ(m_vterm.trimmedRow(2), " after clear");

    resizeTerminal(30, 100);
    std::string resized = flush();
    EXPECT_NE(resized.find(Clear), std::string::npos) << "a new size repaints everything";
    EXPECT_EQ(m_vterm.trimmedRow(2), " after clear");
    EXPECT_EQ(flush(), "");

    // The size is unchanged here, so the signal alone must cause the repaint, and the flush after
    // it must send nothing again.
    m_signals.resize();
    std::string signalled = flush();
    EXPECT_NE(signalled.find(Clear), std::string::npos)
        << "a resize signal repaints even at the same size: the terminal may have reflowed";
    EXPECT_EQ(m_vterm.trimmedRow(2), " after clear");
    EXPECT_EQ(flush(), "");
}

TEST_F(DisplayOnMemoryTerminal, TheTitleScreenReadsBackCellForCell)
{
    // Goes straight to the emulator, as something the display knows nothing about. Row 5 comes out
    // blank below only if the first paint really clears the terminal.
    m_vterm.feed("\x1b[5;5Hshell text left on the terminal");
    m_screen.clearScreen();
    const std::pair<int, std::string_view> lines[] = {
        {9, "This program converts DELIMITED files to Basic random files."},
        {15, "***** CTRL-BREAK to exit *****"},
    };
    for (auto [row, text] : lines) {
        locate(m_screen, row, 10);
        m_screen.putString(text);
        m_screen.newLine();
    }
    locate(m_screen, 17, 10);
    m_screen.putString("Enter DELIMITED file name including extension ? ");
    // Each byte fills one cell but is sent as the character for its glyph, so the terminal does
    // not act on the 0x01.
    m_screen.putString("\x01\x82\xC9\xB0"); // shown as their glyphs
    m_screen.setCursorShape(CursorShape::Underline);
    flush();
    for (int row = 1; row <= 25; ++row) {
        std::string wanted;
        for (auto [lineRow, text] : lines) {
            if (lineRow == row)
                wanted = "         " + std::string(text);
        }
        if (row == 17)
            wanted = "         Enter DELIMITED file name including extension ? ☺é╔░";
        EXPECT_EQ(m_vterm.trimmedRow(row), wanted) << "row " << row;
    }
    EXPECT_EQ(m_vterm.cursorRow(), 17);
    // From column 10, 48 characters of prompt and 4 glyphs bring the cursor to column 62. Counting
    // the bytes sent for the glyphs instead of cells would put it further right.
    EXPECT_EQ(m_vterm.cursorColumn(), 62);
    EXPECT_TRUE(m_vterm.cursorVisible());
    EXPECT_EQ(m_vterm.cursorShape(), VtermScreen::ShapeUnderline);

    m_screen.setCursorShape(CursorShape::Hidden);
    flush();
    EXPECT_FALSE(m_vterm.cursorVisible());
}

TEST_F(DisplayOnMemoryTerminal, ConsoleOutputAppearsAtTheCursorAndTheCursorFollowsIt)
{
    m_screen.clearScreen();
    locate(m_screen, 17, 10);
    m_screen.putString("typed");
    flush();
    // Two line ends take the cursor from row 17 to 19, column 1. The screen's cursor moves at
    // once, while the terminal sees text and bell with the next flush.
    m_screen.consoleOut("\r\nFile not found in module TIDEMARK\r\n\a");
    EXPECT_EQ(m_streams.output(), "") << "the terminal gets the bytes through the display";
    EXPECT_EQ(m_screen.cursorRow(), 19);
    EXPECT_EQ(m_screen.cursorColumn(), 1);
    std::string bytes = flush();
    EXPECT_EQ(m_vterm.trimmedRow(17), "         typed");
    EXPECT_EQ(m_vterm.trimmedRow(18), "File not found in module TIDEMARK");
    EXPECT_EQ(m_vterm.cursorRow(), 19);
    EXPECT_EQ(m_vterm.cursorColumn(), 1);
    EXPECT_EQ(m_vterm.bellCount(), 1) << "the bell rings with the flush";
    // The report is painted as a change to the frame, not as a full repaint.
    EXPECT_EQ(bytes.find(Clear), std::string::npos);

    // At the bottom of the window the report goes on into row 25, and a line end there scrolls
    // the whole screen, the key line with it, as a teletype knows no window.
    locate(m_screen, 25, 1);
    m_screen.putString("key line");
    locate(m_screen, 24, 1);
    // "one" goes to row 24 and "two" over the start of "key line" on row 25, giving "two line".
    // The last line end moves both up by one, to rows 23 and 24, and leaves row 25 blank with the
    // cursor on it.
    m_screen.consoleOut("one\r\ntwo\r\n");
    flush();
    EXPECT_EQ(m_vterm.trimmedRow(23), "one");
    EXPECT_EQ(m_vterm.trimmedRow(24), "two line");
    EXPECT_EQ(m_vterm.trimmedRow(25), "");
    EXPECT_EQ(m_vterm.cursorRow(), 25);
    EXPECT_EQ(m_screen.cursorRow(), 25);
}

TEST_F(DisplayOnMemoryTerminal, ASmallerTerminalShowsTheRowsAroundTheCursor)
{
    // One row fewer than the screen's 25, so one row is out of sight whichever part is shown.
    resizeTerminal(24, 80);
    m_screen.clearScreen();
    locate(m_screen, 1, 1);
    m_screen.putString("top row");
    locate(m_screen, 24, 1);
    m_screen.putString("row 24");
    flush();
    EXPECT_EQ(m_vterm.trimmedRow(1), "top row");
    EXPECT_EQ(m_vterm.trimmedRow(24), "row 24");

    // With the cursor on row 25 the view moves down by one: the terminal shows screen rows 2 to
    // 25, "top row" drops out, and screen row 25 appears on terminal row 24.
    locate(m_screen, 25, 1);
    m_screen.putString("row 25");
    flush();
    EXPECT_EQ(m_vterm.trimmedRow(1), "");
    EXPECT_EQ(m_vterm.trimmedRow(23), "row 24");
    EXPECT_EQ(m_vterm.trimmedRow(24), "row 25");
    EXPECT_EQ(m_vterm.cursorRow(), 24);
    EXPECT_EQ(m_vterm.cursorColumn(), 7);
}

TEST_F(DisplayOnMemoryTerminal, TheRestoreLeavesTheLastFrameAndShowsTheCursorThere)
{
    m_screen.clearScreen();
    locate(m_screen, 20, 1);
    m_screen.putString("last words");
    flush();
    // This move and the key labels are left unflushed, so the restore has to paint the final state
    // itself.
    locate(m_screen, 21, 1);
    m_screen.setKeyLabels(true);
    int writes = m_terminal.writeCount();
    m_screen.restoreScreen();
    EXPECT_EQ(m_terminal.writeCount(), writes + 1) << "the last paint and the restore in one write";
    std::string bytes = m_terminal.takeWritten();
    m_vterm.feed(bytes);
    EXPECT_NE(bytes.find(m_display.restoreSequence()), std::string::npos);
    // The last frame stays readable after the program ends, so the restore must not clear the
    // terminal.
    EXPECT_EQ(bytes.find(Clear), std::string::npos);
    EXPECT_EQ(m_vterm.trimmedRow(20), "last words");
    EXPECT_EQ(m_vterm.trimmedRow(25), "") << "the key labels are switched off";
    EXPECT_EQ(m_vterm.cursorRow(), 21);
    EXPECT_EQ(m_vterm.cursorColumn(), 1);
    EXPECT_TRUE(m_vterm.cursorVisible());
    EXPECT_FALSE(m_vterm.altScreen());
    EXPECT_FALSE(m_terminal.inRawMode());

    // A second restore and a later flush write nothing, as by then the terminal may be showing
    // other output.
    m_screen.restoreScreen();
    m_screen.flush();
    EXPECT_EQ(m_terminal.takeWritten(), "") << "after the restore the terminal is left alone";
}

TEST(TerminalDisplay, PutsTheTerminalBackWhenTheProgramLeftWithoutARestore)
{
    MemoryTerminal terminal;
    {
        TerminalDisplay display(terminal, "xterm-256color", true);
        display.begin();
        EXPECT_TRUE(terminal.inRawMode());
        // Drops what begin() wrote, which leaves the destructor's bytes for the comparison.
        terminal.takeWritten();
    }
    EXPECT_FALSE(terminal.inRawMode());
    // Used just to ask for the expected sequence; it is not begun, so it adds no bytes of its own
    // before they are taken.
    TerminalDisplay probe(terminal, "xterm-256color", true);
    EXPECT_EQ(terminal.takeWritten(), probe.restoreSequence());
}

TEST(TerminalDisplay, RestoreSequenceShowsTheCursorInTheDefaultShape)
{
    MemoryTerminal xterm;
    EXPECT_EQ(TerminalDisplay(xterm, "xterm-256color", true).restoreSequence(),
        "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[2 q");
    MemoryTerminal linuxConsole;
    // Without Ss and Se the sequence has no cursor shape from the capabilities. The expected
    // string is sgr0, then cnorm, then one more "\x1b[?0c" besides the one cnorm already ends
    // with.
    linuxConsole.setCapability("Ss", "");
    linuxConsole.setCapability("Se", "");
    linuxConsole.setCapability("cnorm", "\x1b[?25h\x1b[?0c");
    linuxConsole.setCapability("sgr0", "\x1b[m\x0f");
    EXPECT_EQ(TerminalDisplay(linuxConsole, "linux", true).restoreSequence(),
        "\x1b[m\x0f\x1b[?25h\x1b[?0c\x1b[?0c");
}

// The same terminal, display and emulator, but with standard output going to a file.
class DisplayWithRedirectedOutput : public DisplayOnMemoryTerminal {
protected:
    DisplayWithRedirectedOutput()
        : DisplayOnMemoryTerminal(false)
    {
    }
};

TEST_F(DisplayWithRedirectedOutput, TheDisplayStillPaintsClearLocateAndTheEcho)
{
    m_vterm.feed("\x1b[3;3Hleft over");
    m_screen.clearScreen();
    locate(m_screen, 17, 10);
    m_screen.putString("Enter DELIMITED file name including extension ? ");
    // Splits the output: the prompt before it goes to the file, the typed name after it to the
    // display. The prompt did not move the display's cursor, so the name starts in column 10,
    // where the locate put it.
    m_screen.setEditorEcho(true);
    m_screen.putString("NAME.CSV");
    flush();
    EXPECT_EQ(m_streams.output(), "Enter DELIMITED file name including extension ? ");
    EXPECT_EQ(m_vterm.trimmedRow(3), "");
    EXPECT_EQ(m_vterm.trimmedRow(17), "         NAME.CSV");
    m_screen.consoleOut("\r\nBell\a");
    // The bytes went to the file; only the cursor follows their line end, so that whatever
    // comes next on the display starts on a row of its own.
    EXPECT_EQ(flush(), "\x1b[18;1H");
    // The bell byte is part of the redirected output and stays in the file.
    EXPECT_EQ(m_vterm.bellCount(), 0);
    EXPECT_EQ(m_streams.output(), "Enter DELIMITED file name including extension ? \r\nBell\a");
}

} // namespace
} // namespace tidemark
