/*
 * Exercises a Screen without a terminal: text, cursor moves and line ends go in, and the cells of
 * its frame, its cursor and the bytes that reached the standard streams in memory are compared.
 * Most tests are tables of cases, and each case builds fresh streams and a fresh screen so that no
 * cursor, label or echo state carries over. The helpers turn a frame into strings, so a whole
 * screen is checked by naming the rows that hold text and demanding blanks elsewhere. Output to a
 * console is expected in the frame, while redirected output is expected in the stream with the
 * display cursor tracked separately.
 */
#include "runtime/console/Screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "conversion/LineWriter.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "support/RaisesError.h"
#include "support/RecordingDisplay.h"
#include "support/TestRuntime.h"

namespace tidemark {
namespace {

// Sets row and column and leaves the other arguments at their defaults, so a case built with it
// tests these two values alone.
Screen::LocateArguments at(int row, int column)
{
    return {.row = row, .column = column};
}

void locate(Screen& screen, int row, int column)
{
    screen.locate(at(row, column));
}

// Gives the row at full width, trailing blanks and control bytes included, so a stray byte
// anywhere in the row shows up in a comparison.
std::string rowOf(const Screen& screen, int row)
{
    std::string text;
    // Cells count from 1, as the cursor does, so the last column is screenWidth() itself.
    for (int column = 1; column <= screen.screenWidth(); ++column)
        text += static_cast<char>(screen.frame().cell(row, column));
    return text;
}

// `text` at `column` on an otherwise blank row of `width`.
std::string rowWith(int column, std::string_view text, int width = 80)
{
    std::string row(static_cast<std::size_t>(width), ' ');
    // Column 71 with ten characters replaces indices 70 to 79, the end of an 80-column row. The
    // text must fit between `column` and `width`; a longer one would lengthen the string beyond
    // the row it is compared with.
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row;
}

std::string cursorOf(const Screen& screen)
{
    return std::to_string(screen.cursorRow()) + "," + std::to_string(screen.cursorColumn());
}

// Rows 1..R that differ from `expected` (rows not listed must be blank).
std::string differences(const Screen& screen, const std::map<int, std::string>& expected)
{
    // Stays empty when the whole screen matches, so callers compare with "" and a failure prints
    // the wanted and shown text of each differing row.
    std::string report;
    for (int row = 1; row <= screen.screenRows(); ++row) {
        // The lookup goes by screen row, so keys of `expected` have to lie in 1..screenRows() to
        // be compared at all.
        auto found = expected.find(row);
        std::string wanted = found == expected.end()
            ? std::string(static_cast<std::size_t>(screen.screenWidth()), ' ')
            : found->second;
        std::string shown = rowOf(screen, row);
        if (shown != wanted)
            report += "row " + std::to_string(row) + "\n  want [" + wanted + "]\n  got  [" + shown
                + "]\n";
    }
    return report;
}

struct TitleLine {
    int row;
    int column;
    std::string_view text;
};

// Row 11 is missing on purpose of the comparison: it has to stay blank. Row 15 comes last, which
// decides where the cursor ends in both tests that print the title.
constexpr TitleLine TitleLines[] = {
    {9, 10, "This program converts DELIMITED files to Basic random files."},
    {10, 10, "                 (BASIC SEQUENTIAL)"},
    {12, 10, "The file must be in the same directory as this program"},
    {13, 10, "and this program must be started in the directory it is"},
    {14, 10, "located in. The resulting file will have a .dat extension."},
    {15, 25, "***** CTRL-BREAK to exit *****"},
};

// Clears, then places and prints each line through a LineWriter on the runtime's screen. The
// console test and the redirected test share it, so they differ only in where the output goes.
void printTitle(test::TestRuntime& t)
{
    LineWriter writer(t.runtime);
    t.runtime.screen().clearScreen();
    for (const TitleLine& line : TitleLines) {
        locate(t.runtime.screen(), line.row, line.column);
        writer.printLine(line.text);
    }
}

TEST(Screen, TitleLinesStandAtTheirPlacesAndTheCursorAfterThemAtRow16)
{
    test::TestRuntime t("", true, true);
    printTitle(t);
    std::map<int, std::string> expected;
    for (const TitleLine& line : TitleLines)
        expected[line.row] = rowWith(line.column, line.text);
    EXPECT_EQ(differences(t.runtime.screen(), expected), "");
    // The last title line is printed on row 15, and its line end moves the cursor to row 16,
    // column 1.
    EXPECT_EQ(cursorOf(t.runtime.screen()), "16,1");
    // With the output on the console the text lives in the frame, and the standard output stream
    // gets no bytes.
    EXPECT_EQ(t.streams.output(), "");
}

// One scenario of the model: steps on a fresh 80x25 screen, then the rows and cursor expected.
struct Scenario {
    // Put into the trace, so a failure inside the shared loop names its scenario.
    const char* name;
    std::function<void(Screen&)> steps;
    std::map<int, std::string> rows;
    // Written as "row,column". Column 81 on an 80-column screen stands for a pending wrap: the
    // last column is filled, but the cursor has not moved to the next row yet.
    const char* cursor;
};

// Places each row with a locate instead of a line end, because a line end on row 24 would scroll
// what was already written. It leaves the cursor at 25,7, behind "row 25".
void fillRows(Screen& screen)
{
    for (int row = 1; row <= 25; ++row) {
        locate(screen, row, 1);
        screen.putString("row " + std::to_string(row));
    }
}

// What fillRows() looks like after the window of rows 1-24 moved up by one: row 1 holds "row 2",
// row 23 holds "row 24", row 25 is untouched. Row 24 is left out of the map and so must be blank.
std::map<int, std::string> scrolledOnce()
{
    std::map<int, std::string> rows;
    for (int row = 1; row <= 23; ++row)
        rows[row] = rowWith(1, "row " + std::to_string(row + 1));
    rows[25] = rowWith(1, "row 25");
    return rows;
}

TEST(Screen, WrapScrollAndTheKeyLine)
{
    const std::string tenAs(10, 'A');
    const Scenario scenarios[] = {
        {"a string ending in column 80 leaves the cursor pending",
            [&](Screen& s) {
                // Ten characters from column 71 fill columns 71 to 80 exactly, the shortest way to
                // a pending wrap.
                locate(s, 5, 71);
                s.putString(tenAs);
            },
            {{5, rowWith(71, tenAs)}}, "5,81"},
        {"the line end after a pending column moves once",
            [&](Screen& s) {
                locate(s, 5, 71);
                s.putString(tenAs);
                // The pending wrap and the line end must count as one move. Were both carried out,
                // the cursor would stand at 7,1 and a full row would be followed by an empty one.
                s.newLine();
            },
            {{5, rowWith(71, tenAs)}}, "6,1"},
        {"a byte while pending goes to column 1 of the next row",
            [&](Screen& s) {
                locate(s, 5, 71);
                s.putString(tenAs);
                // The byte carries out the pending wrap first: it lands in 6,1 and the cursor goes
                // on to 6,2.
                s.putChar('B');
            },
            {{5, rowWith(71, tenAs)}, {6, rowWith(1, "B")}}, "6,2"},
        {"the same, byte by byte",
            [&](Screen& s) {
                locate(s, 5, 71);
                // Feeds the same eleven bytes through putChar(), which has to wrap just as
                // putString() does within one string.
                for (char c : tenAs + "B")
                    s.putChar(static_cast<std::uint8_t>(c));
            },
            {{5, rowWith(71, tenAs)}, {6, rowWith(1, "B")}}, "6,2"},
        {"a string longer than the row wraps at the right edge",
            [](Screen& s) {
                locate(s, 3, 1);
                // Of the 82 characters, 80 fill row 3 and "yz" goes to columns 1 and 2 of row 4,
                // hence the cursor at 4,3.
                s.putString(std::string(80, 'x') + "yz");
            },
            {{3, std::string(80, 'x')}, {4, rowWith(1, "yz")}}, "4,3"},
        {"a locate keeps a pending column when it gives only the row",
            [&](Screen& s) {
                locate(s, 5, 71);
                s.putString(tenAs);
                // The column is not given, so it stays 81 and is not checked again, although an
                // explicit column 81 is refused by the argument checks below.
                s.locate({.row = 7});
            },
            {{5, rowWith(71, tenAs)}}, "7,81"},
        {"a line end on row 24 scrolls rows 1-24 and leaves row 25",
            [](Screen& s) {
                fillRows(s);
                locate(s, 24, 10);
                // Row 24 is the bottom of the scrolling window: the rows move up and the cursor
                // stays on row 24, with its column back at 1.
                s.newLine();
            },
            scrolledOnce(), "24,1"},
        {"text on row 25 stays there; the next line end scrolls rows 1-24",
            [](Screen& s) {
                fillRows(s);
                // "row 25" takes columns 1 to 6, so "!!" follows it directly in columns 7 and 8.
                locate(s, 25, 7);
                s.putString("!!");
                s.newLine();
            },
            [] {
                auto rows = scrolledOnce();
                rows[25] = rowWith(1, "row 25!!");
                return rows;
            }(),
            "24,1"},
        {"a wrap out of row 25 lands on row 24 after a scroll",
            [](Screen& s) {
                fillRows(s);
                locate(s, 25, 80);
                // "Z" fills column 80 of row 25 and leaves a pending wrap. "!" then cannot go
                // below row 25, so rows 1-24 scroll and it lands in 24,1, with the cursor after it
                // at 24,2.
                s.putString("Z!");
            },
            [] {
                auto rows = scrolledOnce();
                // Index 79 is column 80, where the "Z" was put before the wrap.
                rows[25] = rowWith(1, "row 25").replace(79, 1, "Z");
                rows[24] = rowWith(1, "!");
                return rows;
            }(),
            "24,2"},
        {"clearScreen blanks everything and homes the cursor",
            [](Screen& s) {
                fillRows(s);
                s.clearScreen();
            },
            {}, "1,1"},
        {"control bytes are kept as bytes in their cells, CR still ends the line",
            [](Screen& s) {
                locate(s, 2, 1);
                // These bytes take one cell each and have no effect as bell or escape; the 0x0D
                // sent by putChar() afterwards does act, and moves the cursor to 3,1.
                s.putString("\x01\x07\x1b");
                s.putChar(0x0D);
            },
            {{2, rowWith(1, "\x01\x07\x1b")}}, "3,1"},
        {"the key labels fill row 25 and are not scrolled; off, they are blanked",
            [](Screen& s) {
                // Ten labels of eight columns each fill the 80 columns. The line end on row 24
                // then scrolls the window above them.
                s.setKeyLabels(true);
                locate(s, 24, 1);
                s.newLine();
            },
            {{25,
                "1       2       3       4       5       6       7       8       9       "
                "10      "}},
            "24,1"},
        {"labels switched off again leave a blank row 25",
            [](Screen& s) {
                s.setKeyLabels(true);
                s.setKeyLabels(false);
            },
            {}, "1,1"},
    };
    // Streams and screen are made anew for each scenario, since the steps assume a blank frame and
    // a cursor at 1,1.
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        MemoryStandardStreams streams("", true, true);
        Screen screen(streams, 80, 25);
        scenario.steps(screen);
        EXPECT_EQ(differences(screen, scenario.rows), "");
        EXPECT_EQ(cursorOf(screen), scenario.cursor);
        EXPECT_EQ(streams.output(), "");
    }
}

TEST(Screen, TheDisplayIsTakenOverAtTheFirstUseNotBefore)
{
    MemoryStandardStreams streams("", true, true);
    Screen screen(streams, 80, 25);
    std::vector<std::string> log;
    test::RecordingDisplay display(log);
    // Attaching a display must not start it: the screen is still unused and the log is empty until
    // the first output.
    screen.setDisplay(&display);
    EXPECT_FALSE(screen.inUse());
    EXPECT_TRUE(log.empty());
    screen.putString("ab");
    EXPECT_TRUE(screen.inUse());
    // The whole log is compared, so a second "begin" or any other logged call would fail here too.
    EXPECT_EQ(log, std::vector<std::string>{"begin"});
    EXPECT_EQ(rowOf(screen, 1), rowWith(1, "ab"));
}

// Each case starts at 3,4, so an argument left out shows as the old row or column: with only
// column 30 given, the cursor goes to 3,30. The two 40-column cases show that the column limit
// follows the screen's width.
TEST(Screen, LocateChecksEachArgument)
{
    struct Case {
        const char* name;
        Screen::LocateArguments arguments;
        bool keyLabels;
        int columns;
        bool accepted;
        const char* cursor; // after an accepted locate
    };
    const Case cases[] = {
        {"row 9, column 10", at(9, 10), false, 80, true, "9,10"},
        {"row 24, column 80", at(24, 80), false, 80, true, "24,80"},
        {"row 25 with the key labels off", at(25, 1), false, 80, true, "25,1"},
        {"row 25 with the key labels on", at(25, 1), true, 80, false, ""},
        {"row 0", at(0, 1), false, 80, false, ""},
        {"row 26", at(26, 1), false, 80, false, ""},
        {"column 0", at(1, 0), false, 80, false, ""},
        {"column 81", at(1, 81), false, 80, false, ""},
        {"column 40 on a 40-column screen", at(1, 40), false, 40, true, "1,40"},
        {"column 41 on a 40-column screen", at(1, 41), false, 40, false, ""},
        {"a value above 255", at(256, 1), false, 80, false, ""},
        {"a negative value", at(-1, 1), false, 80, false, ""},
        {"nothing given", {}, false, 80, true, "3,4"},
        {"column only", {.column = 30}, false, 80, true, "3,30"},
        {"visibility 1", {.cursorVisible = 1}, false, 80, true, "3,4"},
        {"visibility 2", {.cursorVisible = 2}, false, 80, false, ""},
        {"start and stop lines", {.startLine = 6, .stopLine = 7}, false, 80, true, "3,4"},
        {"start line 32", {.startLine = 32}, false, 80, false, ""},
        {"a stop line without a start line", {.stopLine = 7}, false, 80, false, ""},
        {"a bad stop line with a good row", {.row = 5, .stopLine = 99}, false, 80, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStandardStreams streams("", true, true);
        Screen screen(streams, c.columns, 25);
        locate(screen, 3, 4);
        screen.setKeyLabels(c.keyLabels);
        if (c.accepted) {
            EXPECT_NO_THROW(screen.locate(c.arguments));
            EXPECT_EQ(cursorOf(screen), c.cursor);
        } else {
            EXPECT_TRUE(raisesError(ErrIllegalFunctionCall, [&] { screen.locate(c.arguments); }));
            EXPECT_EQ(cursorOf(screen), "3,4");
        }
    }
}

TEST(Screen, APrintThatDoesNotFitTheRestOfTheRowStartsANewRow)
{
    struct Case {
        const char* name;
        int column;
        std::size_t length;
        std::map<int, std::string> rows;
        const char* cursor;
    };
    // Forty characters from column 41 end in column 80 and stay on row 5; from column 42 they
    // would need column 81, so the whole text starts on row 6. From column 1 a new row would gain
    // nothing, so 100 characters wrap as 80 and 20.
    const Case cases[] = {
        {"fits exactly", 41, 40, {{5, rowWith(41, std::string(40, 'x'))}}, "6,1"},
        {"one too many", 42, 40, {{6, rowWith(1, std::string(40, 'x'))}}, "7,1"},
        {"from column 1 a long one wraps", 1, 100,
            {{5, std::string(80, 'x')}, {6, rowWith(1, std::string(20, 'x'))}}, "7,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestRuntime t("", true, true);
        locate(t.runtime.screen(), 5, c.column);
        // printLine() adds a line end, which after an exactly full row moves the cursor once, from
        // the pending column on row 5 to 6,1.
        LineWriter(t.runtime).printLine(std::string(c.length, 'x'));
        EXPECT_EQ(differences(t.runtime.screen(), c.rows), "");
        EXPECT_EQ(cursorOf(t.runtime.screen()), c.cursor);
    }
}

TEST(Screen, RedirectedOutputGetsTheTitleAsLinesWhileLocateStillMovesTheCursor)
{
    test::TestRuntime t("", true, false);
    Screen& screen = t.runtime.screen();
    locate(screen, 3, 3);
    // Leaves text on the display that the title's clearScreen() has to remove, which the
    // blank-screen comparison at the end relies on.
    screen.putDisplayString("junk"); // the screen device: on the display whatever the routing
    printTitle(t);
    // In the file the lines follow each other without the columns and blank rows that the locates
    // gave them on a console.
    std::string expected;
    for (const TitleLine& line : TitleLines)
        expected += std::string(line.text) + "\r\n";
    EXPECT_EQ(t.streams.output(), expected);
    // clearScreen cleared the display and the locates placed its cursor; no text reached it.
    EXPECT_EQ(differences(screen, {}), "");
    // The last locate went to 15,25. The text and line end of that title line went to the file, so
    // they did not move the display's cursor on.
    EXPECT_EQ(cursorOf(screen), "15,25");
    EXPECT_TRUE(screen.inUse());
}

TEST(Screen, RedirectedOutputRoutesEachByteByTheEditorFlags)
{
    struct Case {
        const char* name;
        bool inputIsConsole;
        bool editorEcho;
        const char* output;
        const char* row;
        const char* cursor;
        unsigned targetColumn;
    };
    // The same bytes, "ab", CR, "cd", start at 7,5 in each case. With the echo off, the file gets
    // the CR as CR LF and its column ends at 2, behind "cd". With the echo on and a keyboard, "ab"
    // shows on row 7 and "cd" ends at 8,3. With the input redirected as well, neither place gets
    // anything.
    const Case cases[] = {
        {"echo off: standard output only", true, false, "ab\r\ncd", "", "7,5", 2},
        {"echo on, keyboard: the display", true, true, "", "ab", "8,3", 0},
        {"echo on, both redirected: nowhere", false, true, "", "", "7,5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStandardStreams streams("", c.inputIsConsole, false);
        Screen screen(streams, 80, 25);
        locate(screen, 7, 5);
        screen.setEditorEcho(c.editorEcho);
        screen.putString("ab\rcd");
        EXPECT_EQ(streams.output(), c.output);
        EXPECT_EQ(rowOf(screen, 7), rowWith(5, c.row));
        EXPECT_EQ(cursorOf(screen), c.cursor);
        EXPECT_EQ(screen.targetColumn(), c.targetColumn);
    }
}

TEST(Screen, TheTypedLineEndReachesBothTheFileAndTheDisplay)
{
    MemoryStandardStreams streams("", true, false);
    Screen screen(streams, 80, 25);
    locate(screen, 17, 10);
    // A typed line end goes to the file and also moves the display's cursor, from 17,10 to 18,1.
    screen.inputLineEnd();
    EXPECT_EQ(streams.output(), "\r\n");
    EXPECT_EQ(cursorOf(screen), "18,1");

    MemoryStandardStreams bothRedirected("", false, false);
    Screen unseen(bothRedirected, 80, 25);
    locate(unseen, 17, 10);
    unseen.inputLineEnd();
    EXPECT_EQ(bothRedirected.output(), "\r\n");
    // Without a keyboard the file still gets its line end, but the display's cursor stays where it
    // was.
    EXPECT_EQ(cursorOf(unseen), "17,10");
}

TEST(Screen, TheRedirectedColumnCountsModulo256)
{
    MemoryStandardStreams streams("", true, false);
    Screen screen(streams, 80, 25);
    // More than three rows' worth in one line: the redirected column counts on past the width of
    // 80, with no wrap there.
    screen.putString(std::string(254, 'x'));
    EXPECT_EQ(screen.targetColumn(), 254U);
    screen.putString("x");
    EXPECT_EQ(screen.targetColumn(), 255U); // column 0: one past 255 wraps
    screen.putString("x");
    EXPECT_EQ(screen.targetColumn(), 0U);
    screen.newLine();
    EXPECT_EQ(screen.targetColumn(), 0U);
    EXPECT_EQ(screen.targetWidth(), 80U);
}

TEST(Screen, ConsoleOutputToAFileMovesTheCursorDownWithinTheWindow)
{
    MemoryStandardStreams streams("", true, false);
    Screen screen(streams, 80, 25);
    locate(screen, 22, 30);
    // Two line ends take the cursor from row 22 to row 24. The text between them goes to the file
    // and does not count as columns, so the cursor ends in column 1.
    screen.consoleOut("\r\nFile not found\r\n");
    EXPECT_EQ(streams.output(), "\r\nFile not found\r\n");
    EXPECT_EQ(cursorOf(screen), "24,1");
    // The window ends at row 24, so further line ends, one of them split over two calls, leave the
    // cursor there and scroll nothing on the display.
    screen.consoleOut("\r\nmore\r");
    screen.consoleOut("\n");
    EXPECT_EQ(cursorOf(screen), "24,1");
    EXPECT_EQ(differences(screen, {}), "");
}

TEST(Screen, ConsoleOutputWithoutADisplayGoesToTheTerminalAsBytes)
{
    MemoryStandardStreams streams("", true, true);
    Screen screen(streams, 80, 25);
    locate(screen, 5, 1);
    // With no display attached the bytes go to the stream unchanged, bell included. The cursor
    // follows the line end to row 6, but not the seven visible characters after it.
    screen.consoleOut("\r\n*Break*\a");
    EXPECT_EQ(streams.output(), "\r\n*Break*\a");
    EXPECT_EQ(cursorOf(screen), "6,1");
}

TEST(Screen, SizeFollowsTheTerminalAtStart)
{
    struct Case {
        int terminalRows;
        int terminalColumns;
        int rows;
        int columns;
    };
    // The cases sit on both sides of each limit: 42 terminal rows give 25 and 43 give 43, 49 give
    // 43 and 50 give 50, 79 columns give 40 and 80 give 80. A terminal smaller than 25 rows or 40
    // columns still gets a screen of that size.
    const Case cases[] = {
        {25, 80, 25, 80},
        {24, 80, 25, 80},
        {0, 0, 25, 80},
        {30, 132, 25, 80},
        {25, 79, 25, 40},
        {20, 30, 25, 40},
        {42, 80, 25, 80},
        {43, 80, 43, 80},
        {49, 100, 43, 80},
        {50, 80, 50, 80},
        {70, 60, 50, 40},
    };
    for (const Case& c : cases) {
        Screen::Geometry geometry = Screen::geometryForTerminal(c.terminalRows, c.terminalColumns);
        EXPECT_EQ(geometry.rows, c.rows) << c.terminalRows << "x" << c.terminalColumns;
        EXPECT_EQ(geometry.columns, c.columns) << c.terminalRows << "x" << c.terminalColumns;
    }
}

TEST(Screen, On43RowsTheWindowIsRows1To42)
{
    MemoryStandardStreams streams("", true, true);
    Screen screen(streams, 80, 43);
    locate(screen, 43, 1);
    screen.putString("key line");
    locate(screen, 42, 1);
    screen.putString("bottom");
    // The line end on row 42 scrolls rows 1-42, so "bottom" moves to row 41 while row 43 keeps its
    // text, as row 25 does on a 25-row screen.
    screen.newLine();
    EXPECT_EQ(rowOf(screen, 41), rowWith(1, "bottom"));
    EXPECT_EQ(rowOf(screen, 43), rowWith(1, "key line"));
    EXPECT_EQ(cursorOf(screen), "42,1");
    EXPECT_TRUE(raisesError(ErrIllegalFunctionCall, [&] { locate(screen, 44, 1); }));
}

TEST(Screen, RestoreSwitchesTheKeyLabelsOffAndKeepsTheText)
{
    MemoryStandardStreams streams("", true, true);
    Screen screen(streams, 80, 25);
    locate(screen, 4, 4);
    screen.putString("kept");
    screen.setKeyLabels(true);
    // Works on the frame without a display attached. Switching the labels off blanks row 25, which
    // the comparison checks by listing row 4 alone, and the cursor stays behind "kept" at 4,8.
    screen.restoreScreen();
    EXPECT_FALSE(screen.keyLabelsOn());
    EXPECT_EQ(differences(screen, {{4, rowWith(4, "kept")}}), "");
    EXPECT_EQ(cursorOf(screen), "4,8");
}

} // namespace
} // namespace tidemark
