/*
 * Checks the bytes a TeletypeDisplay sends for changes to a Screen when it has just characters,
 * BS, CR, LF and the bell to show them with. Text goes into the screen, a flush hands the frame to
 * the display, and the bytes written to the terminal in memory are taken and compared. What a
 * flush sends depends on what earlier flushes showed, so the set-up of a case is flushed away
 * before the step under test.
 */
#include "runtime/console/TeletypeDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/twins/MemoryStandardStreams.h"
#include "platform/twins/MemoryTerminal.h"
#include "runtime/console/Screen.h"

namespace tidemark {
namespace {

// A screen shown through a TeletypeDisplay on a terminal in memory. Each case starts on a
// cleared screen with "ask? " on row 3 and the cursor after it, shown; then one step changes
// the screen and the bytes of the one flush after it are compared.
struct Teletype {
    // The display is attached before the first output, so the clear already goes through it. The
    // last line throws the set-up bytes away, so that a case sees only its own.
    Teletype()
    {
        screen.setDisplay(&display);
        screen.clearScreen();
        screen.locate({.row = 3, .column = 1});
        screen.putString("ask? ");
        screen.flush();
        terminal.takeWritten();
    }

    std::string flush()
    {
        screen.flush();
        return terminal.takeWritten();
    }

    // Terminal and streams come before the display and the screen built on them, so they are
    // constructed first and destroyed last.
    MemoryTerminal terminal;
    MemoryStandardStreams streams{"", true, true};
    TeletypeDisplay display{terminal, true};
    Screen screen{streams, 80, 25};
};

TEST(TeletypeDisplay, TheLineInProgressShowsAsOnATeletype)
{
    const auto nothing = [](Screen&) {};
    const auto typeAbc = [](Screen& s) { s.putString("abc"); };
    const struct {
        const char* name;
        std::function<void(Screen&)> before; // shown before the step
        std::function<void(Screen&)> step;
        std::string bytes;
    } cases[] = {
        {"a typed character is itself", nothing, [](Screen& s) { s.putString("ab"); }, "ab"},
        {"a deletion to the left is BS blank BS", typeAbc,
            [](Screen& s) {
                // "ask? " takes columns 1 to 5 and "abc" 6 to 8, with the cursor at 9. Blanking
                // column 8 and returning to it costs one step back, a blank and another step back.
                s.setCursor(3, 8);
                s.putChar(' ');
                s.setCursor(3, 8);
            },
            "\b \b"},
        {"an edit further left writes the line again after a CR", typeAbc,
            [](Screen& s) {
                // Three cells change at once, so the line is sent again from its start: "ask? "
                // and three blanks, then three BS back to column 6.
                s.setCursor(3, 6);
                s.putString("   ");
                s.setCursor(3, 6);
            },
            "\rask?    \b\b\b"},
        {"a move to the left is BS", typeAbc, [](Screen& s) { s.setCursor(3, 6); }, "\b\b\b"},
        {"a line end goes to the next line, a row further down past blank lines", nothing,
            [](Screen& s) {
                s.newLine();
                s.newLine();
                s.putString("next");
            },
            "\r\n\r\nnext"},
        {"text placed further right on a later row keeps its indent", nothing,
            [](Screen& s) {
                // Column 4 on a fresh line is reached with three blanks.
                s.locate({.row = 4, .column = 4});
                s.putString("x");
            },
            "\r\n   x"},
        {"a row above starts a new line with only its new text", nothing,
            [](Screen& s) {
                // The output cannot go up, so "top" comes on a new line, indented by two for
                // column 3. Two line ends then lead from row 1 down to row 3.
                s.locate({.row = 1, .column = 3});
                s.putString("top");
                s.locate({.row = 3, .column = 6});
            },
            // The line in progress comes again below, where the typing goes on.
            "\r\n  top\r\n\r\nask? "},
        {"the bell rings", nothing, [](Screen& s) { s.consoleOut("\a"); }, "\a"},
        {"the key labels are not drawn", nothing, [](Screen& s) { s.setKeyLabels(true); }, ""},
        {"a deletion back into the row above writes the prompt and the answer on a new line",
            [](Screen& s) { s.putString(std::string(75, 'a') + "x"); },
            [](Screen& s) {
                s.setCursor(4, 1);
                s.putChar(' ');
                s.setCursor(3, 80);
                s.putChar(' ');
                s.setCursor(3, 80);
            },
            "\r\nask? " + std::string(74, 'a')},
        {"an insertion that pushes the answer on into the row below writes all of it again",
            [](Screen& s) {
                s.putString(std::string(75, 'a') + "x");
                s.setCursor(3, 6);
            },
            [](Screen& s) {
                s.setCursor(3, 6);
                // "b" and 74 letters fill row 3 up to column 80, and "ax" goes on in row 4. The
                // expected bytes end there, although the cursor is set back to 3,7.
                s.putString("b" + std::string(74, 'a') + "ax");
                s.setCursor(3, 7);
            },
            "\r\nask? b" + std::string(74, 'a') + "ax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Teletype teletype;
        c.before(teletype.screen);
        // Shows the state before the step and drops its bytes; without this they would be mixed
        // into the comparison.
        teletype.flush();
        c.step(teletype.screen);
        EXPECT_EQ(teletype.flush(), c.bytes);
    }
}

TEST(TeletypeDisplay, AScrolledScreenGoesOnWhereTheLineWas)
{
    Teletype teletype;
    // Down to the window's last row, then two lines more: the window scrolls by two.
    teletype.screen.locate({.row = 24, .column = 1});
    teletype.screen.putString("bottom");
    std::string down;
    // From row 3 to row 24 takes 21 line ends.
    for (int row = 3; row < 24; ++row)
        down += "\r\n";
    EXPECT_EQ(teletype.flush(), down + "bottom");
    teletype.screen.newLine();
    teletype.screen.putString("one");
    teletype.screen.newLine();
    teletype.screen.putString("two");
    // Lines that merely scrolled up are not sent again: two line ends and the new text are enough,
    // while the screen's cursor stays on row 24.
    EXPECT_EQ(teletype.flush(), "\r\none\r\ntwo");
    EXPECT_EQ(teletype.screen.cursorRow(), 24);
}

TEST(TeletypeDisplay, TheRestorePutsTheModeBackAndShowsTheLastFrame)
{
    Teletype teletype;
    EXPECT_TRUE(teletype.terminal.inRawMode());
    teletype.screen.putString("end");
    // "end" has not been flushed yet, so the restore has to show it itself before it adds the line
    // end and leaves raw mode.
    teletype.screen.restoreScreen();
    // The program ends on a fresh line.
    EXPECT_EQ(teletype.terminal.takeWritten(), "end\r\n");
    EXPECT_FALSE(teletype.terminal.inRawMode());
}

} // namespace
} // namespace tidemark
