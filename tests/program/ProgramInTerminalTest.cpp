// The real program in a pseudo-terminal, read back through a terminal emulator.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <termios.h>
#include <vector>

#include "support/PtyRun.h"
#include "support/SourceFile.h"
#include "support/TempDirectory.h"

namespace tidemark {
namespace {

// Drives the built program by keystrokes and judges it by the screen it leaves. A test takes
// options from the fixture, which also puts the sample input in place, starts the program, waits
// for a known cursor position or text, and only then types. Waiting first matters because the
// program runs as a separate process and paints in its own time. Expected screens are lists of
// placed texts, turned into full rows and compared with the emulator, so that stray output shows
// up too. Some tests also look at the terminal modes, the raw output or the files written.
struct Text {
    int row;
    int column;
    std::string text;
};

// Rows and columns count from 1. The list is shared by the tests, so one that expects an answer on
// the screen copies it first and appends to element 6, the prompt on row 17. The blank that ends
// the prompt puts the appended answer where typing starts.
const std::vector<Text>& titleScreen()
{
    static const std::vector<Text> texts = {
        {9, 10, "This program converts DELIMITED files to Basic random files."},
        {10, 10, "                 (BASIC SEQUENTIAL)"},
        {12, 10, "The file must be in the same directory as this program"},
        {13, 10, "and this program must be started in the directory it is"},
        {14, 10, "located in. The resulting file will have a .dat extension."},
        {15, 25, "***** CTRL-BREAK to exit *****"},
        {17, 10, "Enter DELIMITED file name including extension ? "},
    };
    return texts;
}

// Every row of the emulator against `texts` (rows not listed must be blank), all columns.
std::string differences(const VtermScreen& screen, const std::vector<Text>& texts)
{
    std::string report;
    for (int row = 1; row <= screen.rows(); ++row) {
        // Starts as a blank row of the full width, so an unlisted row must be empty and a listed
        // one must have nothing around its text. Texts are placed by byte, which equals the column
        // only for ASCII. A column beyond the row's width plus one makes replace throw.
        std::string wanted(static_cast<std::size_t>(screen.columns()), ' ');
        for (const Text& text : texts) {
            if (text.row == row)
                wanted.replace(
                    static_cast<std::size_t>(text.column - 1), text.text.size(), text.text);
        }
        std::string shown = screen.rowText(row);
        if (shown != wanted)
            report += "row " + std::to_string(row) + "\n  want [" + wanted + "]\n  got  [" + shown
                + "]\n";
    }
    // Empty when the screens agree, which is why callers compare with "": a failure then prints
    // the differing rows.
    return report;
}

bool cursorAt(const VtermScreen& screen, int row, int column)
{
    return screen.cursorRow() == row && screen.cursorColumn() == column;
}

// The program started in a directory of its own that holds the sample input.
class ProgramInTerminal : public ::testing::Test {
protected:
    PtyRun::Options options(int rows = 25, int columns = 80)
    {
        // The input is written on each call, before the program starts, because the program looks
        // for files in its working directory.
        m_directory.write("CUSTOMER.CSV", test::sourceFile("examples/CUSTOMER.CSV"));
        PtyRun::Options result;
        result.rows = rows;
        result.columns = columns;
        result.workingDirectory = m_directory.path();
        return result;
    }
    // Waits for the first prompt with the cursor after it.
    static bool waitForFirstPrompt(PtyRun& run)
    {
        // Both conditions are needed: the text may be painted before the cursor has reached its
        // place. The prompt starts in column 10 and is 48 characters long with its last blank, so
        // the answer starts in column 58.
        return run.waitFor([](const VtermScreen& screen) {
            return screen.contains("Enter DELIMITED") && cursorAt(screen, 17, 58);
        });
    }
    // Ends the pause after an error with a key, again while the pause drops keys typed early.
    // No key is sent once the program may have gone: the shell's terminal would echo it.
    static PtyExit pressKeysUntilExit(PtyRun& run)
    {
        PtyExit exit = run.waitExit(500);
        // Gives up after ten keys, and stops early when the program has exited or was ended by a
        // signal. The result may therefore still say not exited, so the caller must check it.
        for (int attempt = 0; attempt < 10 && !exit.exited && exit.signal == 0; ++attempt) {
            run.send(" ");
            exit = run.waitExit(1000);
        }
        return exit;
    }

    // Googletest builds a new fixture for each test, so files never carry over. A PtyRun local to
    // the test body is destroyed before this directory.
    test::TempDirectory m_directory;
};

TEST_F(ProgramInTerminal, TheTitleScreenStandsCellForCellWithTheCursorAtTheFirstAnswer)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitForFirstPrompt(run)) << run.screen().text();
    EXPECT_EQ(differences(run.screen(), titleScreen()), "");
    EXPECT_FALSE(run.screen().altScreen());
    termios during = run.modesNow();
    // With these flags off, keys arrive one at a time, the terminal does not echo them, and Ctrl-C
    // is an ordinary byte instead of a signal.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0U) << "raw while the program runs";
}

TEST_F(ProgramInTerminal, CodePage437GlyphsAreShown)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitForFirstPrompt(run)) << run.screen().text();
    // In line mode the terminal would take Ctrl-D as end of input; here it must arrive as a
    // character. Two glyphs move the cursor from column 58 to 60.
    run.send("\x01\x04"); // Ctrl-A and Ctrl-D: the characters 01h and 04h
    ASSERT_TRUE(run.waitForCursor(17, 60)) << run.screen().text();
    EXPECT_EQ(run.screen().codePoint(17, 58), U'☺');
    EXPECT_EQ(run.screen().codePoint(17, 59), U'♦');
}

TEST_F(ProgramInTerminal, TheUpperHalfOfCodePage437ShowsThroughTheScreenDevice)
{
    PtyRun run(options());
    // The bytes are code page 437 and the record has eight fields. The comma after each escape
    // also ends it, since a hex escape takes in any hex digits that follow.
    m_directory.write("PC.CSV", "caf\x82,\xC9\xCD\xBB,\xB0\xB1\xB2,d,e,f,g,\xE1\xE6\xEA\r\n");
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitForFirstPrompt(run)) << run.screen().text();
    run.send("PC.CSV\r");
    ASSERT_TRUE(run.waitForCursor(19, 55));
    run.send("SCRN:\r");
    PtyExit exit = run.waitExit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0) << run.screen().text();
    // The expected texts are UTF-8: byte 82h must come out as é, and C9h CDh BBh as ╔═╗.
    for (std::string_view field : {"café", "╔═╗", "░▒▓", "ßµΩ"})
        EXPECT_TRUE(run.screen().contains(field)) << field << "\n" << run.screen().text();
}

TEST_F(ProgramInTerminal, AfterTheEndTheScreenStaysTheCursorFollowsTheReportAndTheModesAreBack)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitForFirstPrompt(run)) << run.screen().text();
    run.send("NOSUCH.CSV\r");
    ASSERT_TRUE(run.waitForCursor(19, 55)) << run.screen().text();
    // The missing input file is reported only after this second answer, so both prompts must be
    // answered to reach the error.
    run.send("OUT\r");
    ASSERT_TRUE(run.waitForText("File not found")) << run.screen().text();
    PtyExit exit = pressKeysUntilExit(run);
    ASSERT_TRUE(exit.exited) << run.screen().text();

    const VtermScreen& screen = run.screen();
    std::vector<Text> texts = titleScreen();
    texts[6].text += "NOSUCH.CSV";
    texts.push_back({19, 10, "Enter output file name (without extension) ? OUT"});
    // Only the listed spans are compared, because the error report now fills rows that
    // differences() would want blank.
    for (const Text& text : texts) {
        EXPECT_EQ(screen.rowText(text.row).substr(
                      static_cast<std::size_t>(text.column - 1), text.text.size()),
            text.text)
            << "row " << text.row;
    }
    // Searching backwards from position 0 can match only at the start of the row. The address
    // itself is left open.
    EXPECT_EQ(screen.trimmedRow(21).rfind("File not found in module TIDEMARK at address ", 0), 0U)
        << screen.text();
    EXPECT_FALSE(screen.altScreen());
    EXPECT_TRUE(screen.cursorVisible());
    // The cursor stands after the last text the program wrote: the end of that row's text or
    // the start of the row below it.
    int last = screen.rows();
    while (last > 1 && screen.trimmedRow(last).empty())
        --last;
    std::string lastRow = screen.trimmedRow(last);
    // The byte length serves as a column, which holds for ASCII text: a last row of 10 characters
    // puts the cursor in column 11.
    bool afterText = screen.cursorRow() == last
        && screen.cursorColumn() == static_cast<int>(lastRow.size()) + 1;
    bool belowText = screen.cursorRow() == last + 1 && screen.cursorColumn() == 1;
    EXPECT_TRUE(afterText || belowText)
        << "cursor at " << screen.cursorRow() << "," << screen.cursorColumn() << "\n"
        << screen.text();

    const termios& before = run.modesBefore();
    const termios& after = run.modesAfter();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // Arrays have no comparison by value, so the control characters are copied into strings. The
    // iterator form keeps zero bytes, where a C string would end.
    EXPECT_EQ(std::string(std::begin(after.c_cc), std::end(after.c_cc)),
        std::string(std::begin(before.c_cc), std::end(before.c_cc)));
}

TEST_F(ProgramInTerminal, A24RowTerminalShowsThePromptsAndTheCursorsRow)
{
    PtyRun run(options(24, 80));
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitForFirstPrompt(run)) << run.screen().text();
    EXPECT_EQ(differences(run.screen(), titleScreen()), "");

    // Three refused answers take the prompt down to the bottom row of the text window.
    for (int row : {20, 23, 24}) {
        // Each refusal moves the prompt three rows down: 17, 20, 23. The next would be row 26, so
        // the text scrolls up by two and the prompt lands on 24, while the answer given on row 23
        // moves to 21.
        run.send("a,b\r");
        ASSERT_TRUE(run.waitForCursor(row, 49)) << "prompt on row " << row << "\n"
                                                << run.screen().text();
    }
    EXPECT_EQ(run.screen().trimmedRow(24), "Enter DELIMITED file name including extension ?");
    EXPECT_EQ(run.screen().trimmedRow(23), "Redo from start");
    EXPECT_EQ(run.screen().trimmedRow(21), "Enter DELIMITED file name including extension ? a,b");
}

TEST_F(ProgramInTerminal, AResizeRepaintsTheWholeScreen)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitForFirstPrompt(run)) << run.screen().text();
    run.send("typed");
    ASSERT_TRUE(run.waitForCursor(17, 63));

    for (auto [rows, columns] : {std::pair{24, 80}, std::pair{30, 100}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        // Taken before the resize, so that the search below finds only a clear sent in response to
        // it and not one from an earlier paint.
        std::size_t seen = run.output().size();
        run.resize(rows, columns);
        ASSERT_TRUE(run.waitFor([&](const VtermScreen& s) {
            // Home followed by erase display marks a full repaint. The cursor and the row 15 text
            // are awaited as well, since the clear comes before the painting is finished. Five
            // typed letters put the cursor at 58 + 5 = 63.
            return run.output().find("\x1b[H\x1b[2J", seen) != std::string::npos
                && cursorAt(s, 17, 63) && s.contains("***** CTRL-BREAK to exit *****");
        })) << run.screen().text();
        std::vector<Text> texts = titleScreen();
        texts[6].text += "typed";
        EXPECT_EQ(differences(run.screen(), texts), "");
    }
}

TEST_F(ProgramInTerminal, AfterAStopTheProgramTakesTheTerminalOverAgain)
{
    PtyRun run(options());
    run.start({TIDEMARK_EXE});
    ASSERT_TRUE(waitForFirstPrompt(run)) << run.screen().text();
    run.send("ab");
    ASSERT_TRUE(run.waitForCursor(17, 60));

    // While the program is stopped the shell sets its own modes and writes over the screen: the
    // program paints all of it again.
    run.kill(SIGSTOP);
    // SIGSTOP cannot be caught, so the program has no chance to put the modes back itself; the
    // test does it in the shell's place.
    run.setModes(run.modesBefore());
    std::size_t seen = run.output().size();
    run.kill(SIGCONT);
    ASSERT_TRUE(run.waitFor([&](const VtermScreen& s) {
        return run.output().find("\x1b[H\x1b[2J", seen) != std::string::npos && cursorAt(s, 17, 60)
            && s.contains("***** CTRL-BREAK to exit *****");
    })) << run.screen().text();
    std::vector<Text> texts = titleScreen();
    texts[6].text += "ab";
    EXPECT_EQ(differences(run.screen(), texts), "");
    EXPECT_EQ(run.modesNow().c_lflag & (ICANON | ECHO | ISIG), 0U) << "raw again";

    // Enter is a carriage return again, not the line feed the shell's modes make of it.
    run.send("c\r");
    EXPECT_TRUE(run.waitForCursor(19, 55)) << run.screen().text();
}

TEST_F(ProgramInTerminal, WithStandardOutputInAFileTheDisplayStillPaints)
{
    PtyRun::Options redirected = options();
    redirected.stdoutFile = m_directory.file("stdout");
    PtyRun run(redirected);
    run.start({TIDEMARK_EXE});
    // The prompts go to the file, so the cursor stays in column 10, where the prompt would have
    // begun, and waitForFirstPrompt() could not succeed here.
    ASSERT_TRUE(run.waitForCursor(17, 10)) << run.screen().text();
    run.send("CUSTOMER.CSV\r");
    ASSERT_TRUE(run.waitForCursor(19, 10)) << run.screen().text();
    run.send("OUT\r");
    PtyExit exit = run.waitExit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);

    // The display shows only what was typed, where the locates put the cursor.
    EXPECT_EQ(differences(run.screen(), {{17, 10, "CUSTOMER.CSV"}, {19, 10, "OUT"}}), "");
    EXPECT_EQ(m_directory.read("stdout"), test::sourceFile("tests/data/CUSTOMER.stdout"));
    EXPECT_EQ(m_directory.read("OUT.DAT"), test::sourceFile("tests/data/CUSTOMER.DAT"));
}

} // namespace
} // namespace tidemark
