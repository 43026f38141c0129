/*
 * Drives a line editor key by key against an in-memory screen and compares the text, the cursor,
 * the bells and the visible cells afterwards. Characters do not enter the line at once: they
 * gather in a pending group, which goes in when it reaches sixteen, when a key such as Left comes,
 * or when enterPendingGroup() is called. The fixture's type() makes that call after each step and
 * then checks the screen, while the tests about groups call handleKey() directly. A line starts
 * with begin() after the cursor is placed, and the fixture keeps that position because the screen
 * check computes each cell from it.
 */
#include "runtime/console/LineEditor.h"

#include "platform/twins/MemoryStandardStreams.h"
#include "runtime/console/Screen.h"
#include "support/RecordingDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemark {
namespace {

constexpr EditorKey edit(EditCode code)
{
    return EditorKey::edit(code);
}
constexpr EditorKey function(std::uint8_t code)
{
    return EditorKey::function(code);
}

constexpr EditorKey WordLeft = edit(EditCode::WordLeft);
constexpr EditorKey CtrlE = edit(EditCode::EraseToEnd);
constexpr EditorKey WordRight = edit(EditCode::WordRight);
constexpr EditorKey CtrlG = edit(EditCode::CtrlG);
constexpr EditorKey Backspace = edit(EditCode::DeleteLeft);
constexpr EditorKey Tab = edit(EditCode::Tab);
constexpr EditorKey LineFeed = edit(EditCode::LineFeed);
constexpr EditorKey Home = edit(EditCode::ToStart);
constexpr EditorKey CtrlHome = edit(EditCode::CtrlHome);
constexpr EditorKey End = edit(EditCode::ToEnd);
constexpr EditorKey Ins = edit(EditCode::SwitchInsert);
constexpr EditorKey CtrlT = edit(EditCode::SwitchKeyLabels);
constexpr EditorKey Esc = edit(EditCode::EraseLine);
constexpr EditorKey CtrlPgDn = edit(EditCode::CtrlPageDown);
constexpr EditorKey Right = edit(EditCode::CursorRight);
constexpr EditorKey Left = edit(EditCode::CursorLeft);
constexpr EditorKey Up = edit(EditCode::CursorUp);
constexpr EditorKey Down = edit(EditCode::CursorDown);
constexpr EditorKey Del = edit(EditCode::DeleteAtCursor);
// F1 and F12 are the two ends of a run of twelve codes, 20h to 2Bh, and ShiftF11 is the first code
// after it. The cases below use them to pin the border between function keys that are ignored and
// codes that ring.
constexpr EditorKey F1 = function(0x20);
constexpr EditorKey F12 = function(0x2B);
constexpr EditorKey ShiftF11 = function(0x2C);
constexpr EditorKey AltA = function('A');
constexpr EditorKey Refused = EditorKey::refused();

// Characters to type, or one key.
struct Step {
    // A literal needs a constructor of its own: going from const char* through std::string to Step
    // would take two user-defined conversions, and an element of a braced list allows one. None of
    // the constructors is explicit, so a list can mix both kinds, as in {"abc", Left}.
    Step(const char* characters)
        : text(characters)
    {
    }
    Step(std::string characters)
        : text(std::move(characters))
    {
    }
    Step(EditorKey editorKey)
        : key(editorKey)
        , isKey(true)
    {
    }

    std::string text;
    EditorKey key;
    // Decides which of the other two fields counts; for characters it stays false and key keeps
    // its default value.
    bool isKey = false;
};

// Reads the cells of a row, numbered from 1, and drops the blanks at its end. A blank row
// therefore gives an empty string, and blanks typed at the end of a line cannot be seen this way.
std::string rowText(const Screen& screen, int row)
{
    std::string text;
    for (int column = 1; column <= screen.screenWidth(); ++column)
        text += static_cast<char>(screen.frame().cell(row, column));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// An editor on an 80x25 screen with the console on both sides; the line starts at row 5,
// column 58, where the first prompt of the program leaves it.
class LineEditorTest : public ::testing::Test {
protected:
    LineEditorTest()
    {
        screen.setDisplay(&display);
        startLine(5, 58);
    }

    // A new line with the cursor at (row, column).
    void startLine(int row, int column)
    {
        // The position is read back after begin() instead of being taken from the arguments,
        // because begin() may move the cursor: a prompt that ends in the last column puts the
        // start in column 1 of the next row.
        screen.setCursor(row, column);
        editor.begin();
        startRow = screen.cursorRow();
        startColumn = screen.cursorColumn();
    }

    // Every key is typed after a pause, so that its characters are entered at once.
    void type(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            if (step.isKey) {
                outcome = editor.handleKey(step.key);
            } else {
                // Groups also form inside a long text: 80 characters go in as five groups of
                // sixteen on the way, while "abc" stays pending until the call after the loop
                // body.
                for (char c : step.text)
                    outcome = editor.handleKey(EditorKey::character(static_cast<std::uint8_t>(c)));
            }
            editor.enterPendingGroup();
            // The check counts rows from startRow, which does not follow a scrolling window, so a
            // test that scrolls has to feed its keys without type().
            expectScreenShowsLine();
        }
    }

    // The screen shows the text from the start position, blanks after it, and the screen cursor
    // stands on the text cursor.
    void expectScreenShowsLine()
    {
        const TypedLine& line = editor.line();
        int width = screen.screenWidth();
        // Offsets count from 0 at column 1 of the start row. With the start in column 58 the first
        // character has offset 57, and index 23 has offset 80, which is column 1 of the next row.
        int firstOffset = startColumn - 1;
        // Eight cells beyond the text are compared as well, so that characters left over from a
        // longer line are noticed after a delete or an erase.
        for (std::size_t index = 0; index < line.length + 8; ++index) {
            int offset = firstOffset + static_cast<int>(index);
            int row = startRow + offset / width;
            // The last row of the screen is not part of the comparison, as it holds the key labels
            // and not typed text.
            if (row >= screen.screenRows())
                break;
            std::uint8_t expected = index < line.length ? line.text[index] : ' ';
            // A failed ASSERT leaves this helper only; the steps that remain in type() still run.
            ASSERT_EQ(screen.frame().cell(row, offset % width + 1), expected)
                << "at text index " << index;
        }
        // The cursor wraps by the same sum as the text: after 23 characters from column 58 it is
        // expected in column 1 of the next row, not beyond column 80.
        int offset = firstOffset + static_cast<int>(line.cursor);
        EXPECT_EQ(screen.cursorRow(), startRow + offset / width);
        EXPECT_EQ(screen.cursorColumn(), offset % width + 1);
    }

    // The screen is built on the streams and the editor on the screen, so these members have to
    // stay declared in this order.
    MemoryStandardStreams streams{"", true, true};
    Screen screen{streams, 80, 25};
    test::RecordingDisplay display;
    LineEditor editor{screen};
    // Result of the last key sent through type(); a direct call of handleKey() in a test does not
    // change it.
    LineEditor::Outcome outcome = LineEditor::Outcome::Continue;
    // Where the first character of the line belongs, counted from 1. startLine() sets both, but a
    // bare editor.begin() leaves them as they were.
    int startRow = 1;
    int startColumn = 1;
};

// The text, the cursor and the bells are those after the last step. The cursor is an index from 0
// that may equal the length: after typing "abc" it is 3.
struct EditCase {
    const char* name;
    std::vector<Step> steps;
    std::string text;
    std::size_t cursor;
    int bells;
};

TEST_F(LineEditorTest, EditsAsTheKeysSay)
{
    // From column 58, 23 of these 80 characters fill row 5 and 57 go to row 6, so the cases that
    // use them edit across the right edge.
    const std::string Long(80, 'x');
    // A tab fills up to the next index that is a multiple of 8: from index 3 it enters 5 blanks,
    // from index 8 a full 8. The literals with byte 82h are split because a hex escape takes in
    // the hex digits that follow it, and c and d are such digits.
    const std::vector<EditCase> cases = {
        {"typing", {"abc"}, "abc", 3, 0},
        {"cursor left", {"abc", Left, Left}, "abc", 1, 0},
        {"cursor left at the start does nothing", {Left, "ab", Home, Left}, "ab", 0, 0},
        {"cursor right inside the text", {"abc", Home, Right, Right}, "abc", 2, 0},
        {"cursor right at the end appends a blank", {"abc", Right, Right}, "abc  ", 5, 0},
        {"home and end", {"abcdef", Home, Right, End}, "abcdef", 6, 0},
        {"overwrite inside the text", {"abcdef", Home, "XY"}, "XYcdef", 2, 0},
        {"overwrite past the end extends", {"abc", Left, "XYZ"}, "abXYZ", 5, 0},
        {"insert", {"abcdef", Home, Right, Ins, "XY"}, "aXYbcdef", 3, 0},
        {"backspace", {"abc", Backspace}, "ab", 2, 0},
        {"backspace inside", {"abcd", Left, Left, Backspace}, "acd", 1, 0},
        {"backspace at the start removes the first character", {"abc", Home, Backspace}, "bc", 0,
            0},
        {"backspace on an empty line does nothing", {Backspace}, "", 0, 0},
        {"delete at the cursor", {"abcd", Left, Left, Del}, "abd", 2, 0},
        {"delete at the end does nothing", {"abcd", Del}, "abcd", 4, 0},
        {"erase to end of line", {"abcdef", Left, Left, Left, CtrlE}, "abc", 3, 0},
        {"erase the line", {"abcdef", Left, Left, Esc}, "", 0, 0},
        {"tab at index 3 enters 5 blanks", {"abc", Tab}, "abc     ", 8, 0},
        {"tab at index 8 enters 8 blanks", {"abcdefgh", Tab}, "abcdefgh        ", 16, 0},
        {"tab overwrites", {"abcdefghij", Home, Right, Tab}, "a       ij", 8, 0},
        {"tab inserts", {"abc", Home, Ins, Tab}, "        abc", 8, 0},
        {"word right stops at the next word", {"foo bar,baz", Home, WordRight}, "foo bar,baz", 4,
            0},
        {"word right twice", {"foo bar,baz", Home, WordRight, WordRight}, "foo bar,baz", 8, 0},
        {"word right from a blank run", {"foo   bar", Home, Right, Right, Right, WordRight},
            "foo   bar", 6, 0},
        {"word right to the end", {"foo bar", Left, WordRight}, "foo bar", 7, 0},
        {"bytes above 7Fh separate words",
            {"ab\x82"
             "cd",
                Home, WordRight},
            "ab\x82"
            "cd",
            3, 0},
        {"word left", {"foo bar baz", WordLeft}, "foo bar baz", 8, 0},
        {"word left twice", {"foo bar baz", WordLeft, WordLeft}, "foo bar baz", 4, 0},
        {"word left over trailing blanks", {"foo bar  ", WordLeft}, "foo bar  ", 4, 0},
        {"word left without a word", {"  ,,", WordLeft}, "  ,,", 0, 0},
        {"the top of the set is typed like any character", {"\xFE\xFF\x80"}, "\xFE\xFF\x80", 3, 0},
        {"control bytes are characters", {"\x01\x1A"}, "\x01\x1A", 2, 0},
        {"function keys do nothing", {"ab", F1, F12}, "ab", 2, 0},
        {"refused keys ring", {"ab", Refused, Up, Down, CtrlHome, CtrlG, CtrlPgDn}, "ab", 2, 6},
        {"other function codes ring", {"ab", ShiftF11, AltA}, "ab", 2, 2},
        {"line feed does nothing", {"ab", LineFeed}, "ab", 2, 0},
        {"a line over the right edge", {Long, "yz"}, Long + "yz", 82, 0},
        {"back across the right edge", {Long, "yz", Left, Left, Left, Left}, Long + "yz", 78, 0},
        {"deleting across the edge", {Long, "yz", Home, Del, Del}, Long.substr(2) + "yz", 0, 0},
        {"erasing a two-row line", {Long, "yz", Left, Esc}, "", 0, 0},
        {"word right across the edge", {"abc", Long, Home, WordRight}, "abc" + Long, 83, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One editor and one screen serve the whole table. Without clearing, the text of an
        // earlier case would stand where the check expects blanks, and its bells would be counted
        // again.
        screen.clearScreen();
        display.bells = 0;
        startLine(5, 58);
        type(c.steps);
        EXPECT_EQ(std::string(editor.line().view()), c.text);
        EXPECT_EQ(editor.line().cursor, c.cursor);
        EXPECT_EQ(display.bells, c.bells);
        // The text is kept with a zero byte after its last character, also when the line has just
        // become shorter.
        EXPECT_EQ(editor.line().text[editor.line().length], 0);
    }
}

// Puts the cursor inside "abcd" with insert mode on, sends a single key and looks at the mode.
// Keys that move the cursor switch it off, deleting and entering keep it, and a key that rings
// leaves it alone.
TEST_F(LineEditorTest, KeysThatEndInsertMode)
{
    struct Case {
        const char* name;
        EditorKey key;
        bool insertAfter;
    };
    const std::vector<Case> cases = {
        {"Left", Left, false},
        {"Right", Right, false},
        {"Home", Home, false},
        {"End", End, false},
        {"word left", WordLeft, false},
        {"word right", WordRight, false},
        {"Esc", Esc, false},
        {"Ctrl-E", CtrlE, false},
        {"line feed", LineFeed, false},
        {"Backspace", Backspace, true},
        {"Del", Del, true},
        {"Tab", Tab, true},
        {"Ctrl-T", CtrlT, true},
        {"Ins switches back", Ins, false},
        {"Up rings and keeps it", Up, true},
        {"Ctrl-Home rings and keeps it", CtrlHome, true},
        {"a refused key", Refused, true},
        {"F1", F1, true},
        {"Alt-A", AltA, true},
        {"a character", EditorKey::character('q'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.clearScreen();
        startLine(5, 58);
        // Ins has to come last, because each Left before it would switch the mode off again.
        type({"abcd", Left, Left, Ins});
        ASSERT_TRUE(editor.line().insertMode);
        type({c.key});
        EXPECT_EQ(editor.line().insertMode, c.insertAfter);
    }
    // The last case of the table leaves insert mode on, so this shows that begin() itself switches
    // it off.
    editor.begin();
    EXPECT_FALSE(editor.line().insertMode) << "every line starts in overwrite mode";
}

TEST_F(LineEditorTest, TheLineHoldsAtMost255Bytes)
{
    // The limit has to hold in both modes, as a character at the end of the line makes it longer
    // in either of them.
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "insert" : "overwrite");
        screen.clearScreen();
        display.bells = 0;
        startLine(1, 1);
        if (insert)
            editor.handleKey(Ins);
        for (int i = 0; i < 255; ++i) {
            editor.handleKey(EditorKey::character(static_cast<std::uint8_t>('a' + i % 26)));
            // Entering each character by itself brings the line to exactly 255 without a group
            // that could be refused.
            editor.enterPendingGroup();
        }
        std::string full(editor.line().view());
        ASSERT_EQ(full.size(), 255u);
        EXPECT_EQ(display.bells, 0);
        // From the top left corner 255 characters take three full rows and 15 columns, which
        // leaves the cursor in row 4, column 16. A refused character must not move it.
        int row = screen.cursorRow();
        int column = screen.cursorColumn();

        type({"Z"});
        EXPECT_EQ(display.bells, 1);
        EXPECT_EQ(editor.line().view(), full);
        EXPECT_EQ(editor.line().cursor, 255u);
        EXPECT_EQ(screen.cursorRow(), row);
        EXPECT_EQ(screen.cursorColumn(), column);

        // Neither a tab nor the blank of cursor right gets past the limit.
        type({Tab, Right});
        // One bell came from the Z, one each from the tab and from cursor right.
        EXPECT_EQ(display.bells, 3);
        EXPECT_EQ(editor.line().view(), full);
        // Overwriting inside a full line still works.
        type({Home});
        // Home has ended insert mode in both passes, so one Ins switches it on for the insert
        // pass, and a second one switches it back off for the overwrite pass.
        editor.handleKey(Ins);
        if (!insert)
            editor.handleKey(Ins);
        type({"Q"});
        // In insert mode the Q would make 256 bytes even at the start of the line, so it rings; in
        // overwrite mode it replaces the first character and the length stays 255.
        if (insert) {
            EXPECT_EQ(display.bells, 4);
            EXPECT_EQ(editor.line().view(), full);
        } else {
            EXPECT_EQ(editor.line().view(), "Q" + full.substr(1));
        }
    }
}

TEST_F(LineEditorTest, AGroupThatDoesNotFitIsRefusedWhole)
{
    type({std::string(250, 'a')});
    // Eight characters typed ahead arrive as one group; five would fit, none goes in.
    for (char c : std::string("bcdefghi"))
        editor.handleKey(EditorKey::character(static_cast<std::uint8_t>(c)));
    // Eight is below the sixteen that would enter the group unasked, so the line still holds 250
    // characters here.
    EXPECT_EQ(editor.pendingCount(), 8u);
    editor.enterPendingGroup();
    // The refusal costs one bell for the group, not one for each character, and the group is
    // dropped instead of being kept for another try.
    EXPECT_EQ(display.bells, 1);
    EXPECT_EQ(editor.line().view(), std::string(250, 'a'));
    EXPECT_EQ(editor.pendingCount(), 0u);
    expectScreenShowsLine();
}

// Of 17 characters the first sixteen go in by themselves and the g stays pending, without any call
// of enterPendingGroup().
TEST_F(LineEditorTest, SixteenCharactersMakeAGroupAndAKeyEntersIt)
{
    for (char c : std::string("0123456789abcdefg"))
        editor.handleKey(EditorKey::character(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(editor.line().view(), "0123456789abcdef");
    EXPECT_EQ(editor.pendingCount(), 1u);
    // Left first enters the pending g, which puts the cursor at 17, and then moves it to 16. In
    // the other order the g would land inside the text.
    editor.handleKey(Left);
    EXPECT_EQ(editor.line().view(), "0123456789abcdefg");
    EXPECT_EQ(editor.line().cursor, 16u);
    expectScreenShowsLine();
}

TEST_F(LineEditorTest, TypingIntoTheLastColumnMovesToTheNextRow)
{
    // The x characters show which cells of the next row are touched when the sixth character fills
    // column 80.
    screen.setCursor(11, 1);
    screen.putString("xxxxx");
    startLine(10, 75);
    for (char c : std::string("abcdef")) {
        editor.handleKey(EditorKey::character(static_cast<std::uint8_t>(c)));
        editor.enterPendingGroup();
    }
    EXPECT_EQ(rowText(screen, 10), std::string(74, ' ') + "abcdef");
    // The blank is written at once in column 1 of the next row, where the cursor now stands.
    EXPECT_EQ(rowText(screen, 11), " xxxx");
    EXPECT_EQ(screen.cursorRow(), 11);
    EXPECT_EQ(screen.cursorColumn(), 1);
    // The cursor returns over the f in the last column, so the step back crosses the row border
    // too.
    editor.handleKey(Left);
    EXPECT_EQ(screen.cursorRow(), 10);
    EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST_F(LineEditorTest, TypingIntoTheBottomCornerScrollsTheWindow)
{
    screen.setCursor(1, 1);
    screen.putString("top");
    // Six characters from column 75 end in column 80 of row 24, the last row of the window. Moving
    // on from there scrolls the window up by one: the text ends in row 23 and "top" is gone from
    // row 1.
    startLine(24, 75);
    for (char c : std::string("abcdef")) {
        editor.handleKey(EditorKey::character(static_cast<std::uint8_t>(c)));
        editor.enterPendingGroup();
    }
    EXPECT_EQ(rowText(screen, 1), "");
    EXPECT_EQ(rowText(screen, 23), std::string(74, ' ') + "abcdef");
    EXPECT_EQ(rowText(screen, 24), "");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
    // The key line below the window stays.
    EXPECT_EQ(rowText(screen, 25), "");
}

TEST_F(LineEditorTest, APromptEndingInTheLastColumnStartsTheTextOnTheNextRow)
{
    screen.setCursor(7, 1);
    screen.putString(std::string(80, 'p'));
    // Column 81 means that the row is full and the move to the next one is still to come; begin()
    // makes that move before any text is typed.
    ASSERT_EQ(screen.cursorColumn(), 81);
    editor.begin();
    EXPECT_EQ(screen.cursorRow(), 8);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(LineEditorTest, CtrlTShowsAndHidesTheKeyLabels)
{
    type({"abcdef", Left, Left, CtrlT});
    // Ten labels of eight columns fill the 80 columns of the row; rowText() cuts the blanks after
    // the last one.
    EXPECT_EQ(rowText(screen, 25),
        "1       2       3       4       5       6       7       8       9       10");
    EXPECT_EQ(editor.line().view(), "abcdef");
    EXPECT_EQ(editor.line().cursor, 4u);
    type({CtrlT});
    EXPECT_EQ(rowText(screen, 25), "");
    EXPECT_EQ(editor.line().cursor, 4u);
    EXPECT_EQ(outcome, LineEditor::Outcome::Continue);
}

TEST_F(LineEditorTest, EnterAndBreakLeaveTheCursorInPlaceOrAtTheEnd)
{
    type({"abc", Home});
    int row = screen.cursorRow();
    int column = screen.cursorColumn();
    // The X overwrites the a, so the cursor stands one column after the start when Enter comes.
    type({"X"});
    EXPECT_EQ(editor.handleKey(edit(EditCode::Accept)), LineEditor::Outcome::Accepted);
    EXPECT_TRUE(editor.line().accepted);
    // Enter leaves the cursor where it was, inside the text.
    EXPECT_EQ(screen.cursorRow(), row);
    EXPECT_EQ(screen.cursorColumn(), column + 1);

    startLine(8, 1);
    type({"abcdef", Left, Left, Left});
    EXPECT_EQ(editor.handleKey(edit(EditCode::Break)), LineEditor::Outcome::Break);
    // Break moves the cursor from index 3 to the end of the text, so that what is printed next
    // does not cover the typed characters.
    EXPECT_EQ(editor.line().cursor, 6u);
}

// With standard output redirected and the keys from the keyboard, the typed line shows on the
// display only; once Enter or the Break ends the line, printing goes to standard output again.
TEST(LineEditorOnRedirectedOutput, TheEchoStaysOnTheDisplayUntilTheLineEnds)
{
    // Enter also hands the accepted line to standard output, which has not seen it yet.
    const struct {
        const char* name;
        EditCode end;
        // What standard output holds after the line has ended and "next" has been printed: Enter
        // puts the typed text before it, a Break leaves the text out.
        const char* output;
    } cases[] = {
        {"Enter", EditCode::Accept, "abcnext"},
        {"Break", EditCode::Break, "next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys come from the console and the output does not go to it, which separates the
        // echo from the printing.
        MemoryStandardStreams streams("", true, false);
        Screen screen(streams, 80, 25);
        LineEditor editor(screen);
        screen.setCursor(5, 1);
        editor.begin();
        for (char typed : std::string("abc"))
            editor.handleKey(EditorKey::character(static_cast<std::uint8_t>(typed)));
        editor.enterPendingGroup();
        EXPECT_EQ(rowText(screen, 5), "abc");
        EXPECT_EQ(streams.output(), "");
        editor.handleKey(edit(c.end));
        screen.putString("next");
        EXPECT_EQ(streams.output(), c.output);
        // "next" went to standard output alone; had it reached the screen as well, it would stand
        // in this row after the text.
        EXPECT_EQ(rowText(screen, 5), "abc");
    }
}

} // namespace
} // namespace tidemark
