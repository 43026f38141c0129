/*
 * Puts whole questions to LineInput and checks the value, the rows of the screen and the bytes on
 * standard output. Console joins the parts: scripted terminal keys or redirected input pass
 * through KeySource into LineInput, which shows the line on the Screen. keyboardInput() prints the
 * prompt and reads the line, nextTypedValue() hands over the value and endStatement() closes the
 * question; ask() runs them in this order. When the input ends, or a Break or a terminating signal
 * comes, ask() is left by an exception and gives no value.
 */
#include "runtime/console/LineInput.h"

#include "platform/twins/ManualClock.h"
#include "platform/twins/MemorySignalSource.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "platform/twins/MemoryTerminal.h"
#include "runtime/console/KeySource.h"
#include "runtime/console/Screen.h"
#include "runtime/errors/ProgramEnd.h"
#include "support/RaisesError.h"
#include "support/RecordingDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tidemark {
namespace {

const std::string Prompt1 = "Enter DELIMITED file name including extension ";
const std::string Prompt2 = "Enter output file name (without extension) ";

// Terminal key strings of the in-memory terminal.
const std::string Left = "\x1bOD";
const std::string Home = "\x1bOH";
const std::string Ins = "\x1b[2~";

// One console: keys from the in-memory terminal, or from standard input when that is redirected;
// the screen on a recording display, standard output in memory.
struct Console {
    // The key source gets either the terminal or a null pointer, in which case the keys come from
    // the input string. It refers to the streams, the terminal and the clock, so those members
    // have to be declared before it.
    Console(bool inputIsConsole, bool outputIsConsole, std::string input = {})
        : streams(std::move(input), inputIsConsole, outputIsConsole)
        , keys(inputIsConsole ? &terminal : nullptr, streams, clock, !inputIsConsole)
        , lineInput(screen, keys)
    {
        screen.setDisplay(&display);
    }

    // Types the keys; a hang-up after them keeps a test from waiting for ever.
    void type(const std::string& bytes) { terminal.type(bytes); }
    // Runs one question at (row, column) and gives its value.
    std::string ask(const std::string& prompt, int row = 17, int column = 10)
    {
        screen.setCursor(row, column);
        // The hang-up is queued once, behind whatever has been typed so far. Keys for later
        // questions therefore have to be typed before the first ask(), or they would come after
        // it.
        if (!closed) {
            terminal.queueResult(Terminal::Closed);
            closed = true;
        }
        lineInput.keyboardInput(prompt, InputDescription{});
        // The line has been read by now; this only fetches its value.
        std::string value = lineInput.nextTypedValue();
        lineInput.endStatement();
        return value;
    }
    std::string row(int number) const
    {
        std::string text;
        for (int column = 1; column <= screen.screenWidth(); ++column)
            text += static_cast<char>(screen.frame().cell(number, column));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    MemoryStandardStreams streams;
    MemoryTerminal terminal;
    ManualClock clock;
    Screen screen{streams, 80, 25};
    test::RecordingDisplay display;
    KeySource keys;
    LineInput lineInput;
    bool closed = false;
};

// The blanks before the default column 10 of ask(). With the 46 characters of Prompt1 and "? " the
// typed text starts in column 58, so 23 characters of it fit in the row.
const std::string Indent(9, ' ');

TEST(LineInput, ARefusedAnswerLeavesTheRedoMessageUnderTheSecondPrompt)
{
    Console console(true, true);
    // The comma makes the first answer invalid, so the same question takes the second one; OUT is
    // left for the next question.
    console.type("a,b\rIN.CSV\rOUT\r");
    EXPECT_EQ(console.ask(Prompt1, 17), "IN.CSV");
    EXPECT_EQ(console.row(17), Indent + Prompt1 + "? a,b");
    EXPECT_EQ(console.row(18), "");
    EXPECT_EQ(console.row(19), "Redo from start");
    EXPECT_EQ(console.row(20), Prompt1 + "? IN.CSV");
    EXPECT_EQ(console.ask(Prompt2, 19), "OUT");
    // The second prompt starts in column 10 of the row with the redo message and covers it from
    // there, which leaves its first nine characters, "Redo from".
    EXPECT_EQ(console.row(19), "Redo from" + Prompt2 + "? OUT");
    EXPECT_EQ(console.row(20), Prompt1 + "? IN.CSV");
    EXPECT_EQ(console.screen.cursorRow(), 20);
    EXPECT_EQ(console.screen.cursorColumn(), 1);
}

// Blanks around the value are dropped, while quotes keep blanks and commas inside them. A closing
// quote may be left out, but a character after it, or a comma outside quotes, refuses the line.
TEST(LineInput, TheValueRuleOfATypedLine)
{
    struct Case {
        const char* typed;
        std::optional<std::string> value; // nothing: the line is refused
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"    ", ""},
        {"  IN.CSV  ", "IN.CSV"},
        {"\"a, b \"", "a, b "},
        {"  \"quoted\"  ", "quoted"},
        {"\"no end", "no end"},
        {"\"a\"x", std::nullopt},
        {"a,b", std::nullopt},
        {"a,", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The second line "ok" is read only if the first one is refused, so the value tells which
        // of the two happened.
        Console console(false, false, std::string(c.typed) + "\rok\r");
        std::string value = console.ask(Prompt1);
        const std::string first = Prompt1 + "? " + c.typed + "\r\n";
        if (c.value) {
            EXPECT_EQ(value, *c.value);
            EXPECT_EQ(console.streams.output(), first);
        } else {
            EXPECT_EQ(value, "ok");
            EXPECT_EQ(
                console.streams.output(), first + "\r\nRedo from start\r\n" + Prompt1 + "? ok\r\n");
        }
    }
}

TEST(LineInput, TheOptionsLeaveOutTheQuestionMarkAndTheLineEnd)
{
    Console console(false, true, "abc\rdef\r");
    console.screen.setCursor(3, 1);
    InputDescription description;
    description.options = InputDescription::NoQuestionMark | InputDescription::NoLineEnd;
    console.lineInput.keyboardInput("Name:", description);
    EXPECT_EQ(console.lineInput.nextTypedValue(), "abc");
    console.lineInput.endStatement();
    // An empty prompt with both options prints nothing of its own, so "def" continues directly
    // after "abc". It is on the screen before any value is fetched, because keyboardInput() reads
    // the line itself.
    console.lineInput.keyboardInput("", description);
    EXPECT_EQ(console.row(3), "Name:abcdef");
}

TEST(LineInput, EnterEndsTheLineFromTheRowOfTheCursor)
{
    Console console(true, true);
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    // The 30 characters put A to W in row 17 and XYZ0123 in row 18. Home brings the cursor back to
    // row 17 before Enter.
    console.type(typed + Home + "\r");
    EXPECT_EQ(console.ask(Prompt1), typed);
    EXPECT_EQ(console.row(17), Indent + Prompt1 + "? " + typed.substr(0, 23));
    EXPECT_EQ(console.screen.cursorRow(), 18);
    EXPECT_EQ(console.screen.cursorColumn(), 1);
    console.screen.putString("NEXT");
    // Enter moves to the row below the cursor, not below the text, so NEXT covers XYZ0 and leaves
    // 123.
    EXPECT_EQ(console.row(18), "NEXT" + typed.substr(27));
}

TEST(LineInput, CtrlCInTheMiddleShowsBreakAfterTheText)
{
    Console console(true, true);
    // Ctrl-C comes with the cursor at index 3. *Break* still follows the f, because the cursor
    // first moves to the end of the text.
    console.type("abcdef" + Left + Left + Left + "\x03" + "typed ahead");
    try {
        console.ask(Prompt1);
        FAIL() << "the Break ends the program";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.pendingCode(), CodeBreak);
    }
    EXPECT_EQ(console.row(17), Indent + Prompt1 + "? abcdef*Break*");
    EXPECT_FALSE(console.terminal.hasPendingInput()) << "the type-ahead is discarded";
}

TEST(LineInput, ABreakWithRedirectedOutputGoesToStandardOutput)
{
    Console console(true, false);
    console.type("abc\x03");
    EXPECT_THROW(console.ask(Prompt1), ProgramEnd);
    EXPECT_EQ(console.streams.output(), Prompt1 + "? *Break*");
    // The typed text was shown on the screen only.
    EXPECT_EQ(console.row(17), Indent + "abc");
}

TEST(LineInput, SignalsAtThePrompt)
{
    {
        SCOPED_TRACE("without a stop request a signal is no key");
        Console console(true, true);
        console.type("ab");
        console.terminal.queueResult(Terminal::Interrupted);
        console.type("c\r");
        EXPECT_EQ(console.ask(Prompt1), "abc");
    }
    {
        SCOPED_TRACE("SIGINT while the prompt waits is Ctrl-Break");
        Console console(true, true);
        MemorySignalSource stop;
        console.lineInput.setSignals(&stop);
        // The signal is raised from the display, when the prompt is already showing. Raised before
        // ask() it would count as an old one and be ignored, as in the next case.
        console.display.onShow = [&] { stop.interrupt(); };
        console.type("ab");
        console.terminal.queueResult(Terminal::Interrupted);
        EXPECT_THROW(console.ask(Prompt1), ProgramEnd);
        EXPECT_EQ(console.row(17), Indent + Prompt1 + "? ab*Break*");
    }
    {
        SCOPED_TRACE("a SIGINT from before the prompt is no Ctrl-Break, not even at a later wake");
        Console console(true, true);
        MemorySignalSource stop;
        console.lineInput.setSignals(&stop);
        stop.interrupt();
        console.type("ab");
        console.terminal.queueResult(Terminal::Interrupted); // a resize, for instance
        console.type("c\r");
        EXPECT_EQ(console.ask(Prompt1), "abc");
    }
    {
        SCOPED_TRACE("a terminating signal from before the prompt ends it before any key");
        Console console(true, true);
        MemorySignalSource stop;
        console.lineInput.setSignals(&stop);
        stop.requestStop(SIGTERM);
        console.type("ab\r");
        EXPECT_THROW(console.ask(Prompt1), ProgramEnd);
        // The row ends after the prompt: the typed "ab" is never taken from the terminal into the
        // line.
        EXPECT_EQ(console.row(17), Indent + Prompt1 + "?");
    }
    {
        SCOPED_TRACE("a terminating signal ends the program");
        Console console(true, true);
        MemorySignalSource stop;
        console.lineInput.setSignals(&stop);
        console.type("ab");
        console.terminal.queueResult(Terminal::Interrupted);
        // Both signals are set, and the one that has to arrive in ProgramEnd is SIGTERM, without
        // the text of a Break.
        stop.requestStop(SIGTERM);
        stop.interrupt();
        try {
            console.ask(Prompt1);
            FAIL() << "the signal ends the program";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.signalNumber(), SIGTERM);
        }
        EXPECT_EQ(console.row(17).find("*Break*"), std::string::npos);
    }
}

TEST(LineInput, AHangUpEndsTheInput)
{
    // With standard output redirected, printing goes there again once the input has ended.
    Console console(true, false);
    console.type("abc");
    // The queued hang-up comes after "abc" with no Enter, so there is no line to accept and the
    // text does not reach standard output.
    EXPECT_TRUE(raisesError(ErrInputPastEnd, [&] { console.ask(Prompt1); }));
    console.screen.putString("next");
    EXPECT_EQ(console.streams.output(), Prompt1 + "? next");
}

TEST(LineInput, TheCursorShowsTheModeOnlyWhileAKeyIsAwaited)
{
    Console console(true, true);
    console.type("a" + Ins + "b");
    // This stands for a pause in the typing: it enters the b before the carriage return arrives.
    console.terminal.queueResult(Terminal::TimedOut);
    console.type("\r");
    EXPECT_EQ(console.ask(Prompt1), "ab");
    const std::vector<test::RecordingDisplay::Shown>& shown = console.display.shown;
    // An ASSERT, because the lines after it index into the list and must not run if it is shorter.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].shape, CursorShape::Underline);
    EXPECT_EQ(shown[1].shape, CursorShape::Underline);
    EXPECT_EQ(shown[2].shape, CursorShape::Block);
    EXPECT_EQ(shown[3].shape, CursorShape::Block);
    // Once the line is accepted the display shows the cursor hidden, before anything else runs.
    EXPECT_EQ(shown[4].shape, CursorShape::Hidden);
    // Typed ahead, the a waits for the next key; once the typing pauses the b is drawn too.
    EXPECT_EQ(shown[1].cursorRow, Indent + Prompt1 + "?");
    EXPECT_EQ(shown[2].cursorRow, Indent + Prompt1 + "? a");
    EXPECT_EQ(shown[3].cursorRow, Indent + Prompt1 + "? ab");
    EXPECT_EQ(console.screen.frame().cursorShape, CursorShape::Hidden);
}

TEST(LineInput, KeysWithoutUseInALine)
{
    Console console(true, true);
    // F1, F5 and F12, which are ignored without a bell.
    const std::string functionKeys = "\x1bOP\x1b[15~\x1b[24~";
    // Up, Down, Page Up, Page Down, Alt-A and Ctrl-Home, one bell each. The literal is split
    // before the a, which would otherwise be read as a further digit of the hex escape.
    const std::string bellKeys = "\x1bOA\x1bOB\x1b[5~\x1b[6~\x1b"
                                 "a\x1b[1;5H";
    console.type("ab" + functionKeys + "c" + bellKeys + "d\r");
    EXPECT_EQ(console.ask(Prompt1), "abcd");
    EXPECT_EQ(console.display.bells, 6);
}

TEST(LineInput, CharactersTypedAheadBeyondTheLimitAreRefusedAsAGroup)
{
    Console console(true, true);
    console.type(std::string(250, 'a'));
    // The pause enters the ten characters left after fifteen full groups, so the next eight form a
    // group of their own. That group needs 258 bytes and is refused.
    console.terminal.queueResult(Terminal::TimedOut);
    console.type("bcdefghi");
    console.terminal.queueResult(Terminal::TimedOut);
    console.type("\r");
    EXPECT_EQ(console.ask(Prompt1, 1, 1), std::string(250, 'a'));
    EXPECT_EQ(console.display.bells, 1);
}

// `count` letters and digits, different from their neighbours, so that a test sees which of them
// the line kept.
std::string lettersAndDigits(std::size_t count, std::size_t first = 0)
{
    static constexpr std::string_view Set
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    // The set repeats after 62 characters, which is no multiple of 16, so the groups of sixteen
    // within the 300 characters used below all differ.
    for (std::size_t i = first; i < first + count; ++i)
        text += Set[i % Set.size()];
    return text;
}

TEST(LineInput, RedirectedInputRunsLinesTogether)
{
    // A line feed neither ends the line nor enters a character; the carriage return does the
    // accepting.
    Console joined(false, false, "IN\nCSV\n\r");
    EXPECT_EQ(joined.ask(Prompt1), "INCSV");
    EXPECT_EQ(joined.streams.output(), Prompt1 + "? INCSV\r\n");
}

TEST(LineInput, RedirectedInputEntersWholeGroupsAndRefusesEachThatDoesNotFit)
{
    // Redirected input never pauses: a group of 16 characters goes in when it is full or when a
    // key that is not a character comes, and a group that would take the line past 255 bytes is
    // refused whole with one bell, although some of its characters would fit.
    const std::string Chars = lettersAndDigits(300);
    const std::string End = "\x0e"; // Ctrl-N, to end of line
    const struct {
        const char* name;
        std::string piped;
        std::string line;
        int bells;
    } cases[] = {
        {"300 characters: three groups refused", Chars.substr(0, 300),
            Chars.substr(0, 240) + Chars.substr(288, 12), 3},
        {"250 characters, End, 8 more", Chars.substr(0, 250) + End + Chars.substr(250, 8),
            Chars.substr(0, 250), 1},
        {"255 characters fit", Chars.substr(0, 255), Chars.substr(0, 255), 0},
        {"256 characters: the last full group is refused", Chars.substr(0, 256),
            Chars.substr(0, 240), 1},
        {"260 characters", Chars.substr(0, 260), Chars.substr(0, 240) + Chars.substr(256, 4), 1},
        {"a line feed ends a group too", Chars.substr(0, 250) + "\n" + Chars.substr(250, 5),
            Chars.substr(0, 255), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The carriage return enters the group that is not yet full and then ends the line.
        Console console(false, false, c.piped + "\r");
        EXPECT_EQ(console.ask(Prompt1), c.line);
        // The bells go to standard output as the groups are refused, before the text that Enter
        // writes there.
        EXPECT_EQ(console.streams.output(),
            Prompt1 + "? " + std::string(static_cast<std::size_t>(c.bells), '\a') + c.line
                + "\r\n");
    }
}

TEST(LineInput, RedirectedInputThatEndsInTheLineIsError62)
{
    // There is no carriage return, so the input runs out while the three characters are still
    // pending.
    Console console(false, true, "abc");
    EXPECT_TRUE(raisesError(ErrInputPastEnd, [&] { console.ask(Prompt1); }));
    // The characters still gathered were never shown.
    EXPECT_EQ(console.row(17), Indent + Prompt1 + "?");
}

TEST(LineInput, RedirectedInputThatCannotBeReadIsError57)
{
    Console console(false, true, "abc");
    // Reading fails after the three characters instead of reporting the end of the input, and the
    // two give different errors.
    console.streams.failAfterInput();
    EXPECT_TRUE(raisesError(ErrDeviceIoError, [&] { console.ask(Prompt1); }));
}

TEST(LineInput, WithRedirectedOutputEnterWritesTheTextOnce)
{
    Console console(true, false);
    // Enter is pressed at index 4, yet standard output gets all six characters: the text is
    // written from the line and not up to the cursor.
    console.type("abcdef" + Left + Left + "\r");
    EXPECT_EQ(console.ask(Prompt1), "abcdef");
    EXPECT_EQ(console.streams.output(), Prompt1 + "? abcdef\r\n");
    // On the screen the text stays where it was typed, and the line end is made there too.
    EXPECT_EQ(console.row(17), Indent + "abcdef");
    EXPECT_EQ(console.screen.cursorRow(), 18);
}

} // namespace
} // namespace tidemark
