/*
 * Checks the layer that turns terminal input or standard input into editor keys, together with
 * signals, hang-up and end of input. A scripted terminal delivers bytes and events at set times on
 * a manual clock, so a test can see both which key came out and how long the source waited for it.
 * keyWaiting looks ahead without waiting and holds what it finds for readEditorKey, while
 * discardTypedKeys and awaitAnyKey serve a pause that takes one key of whatever kind. Without a
 * terminal, or with input redirected, the keys come from the bytes of standard input instead.
 */
#include "runtime/console/KeySource.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Terminal.h"
#include "platform/twins/ManualClock.h"
#include "platform/twins/MemoryStandardStreams.h"
#include "platform/twins/MemoryTerminal.h"
#include "support/EditorKeyText.h"

namespace tidemark {
namespace {

// Gives statuses and keys one common text form, so a single expected string can mix them, as in
// "character 61h, interrupted".
std::string describe(const KeyRead& read)
{
    switch (read.status) {
    case KeyRead::Status::EndOfInput:
        return "end of input";
    case KeyRead::Status::InputFailed:
        return "input failed";
    case KeyRead::Status::Interrupted:
        return "interrupted";
    case KeyRead::Status::HangUp:
        return "hang-up";
    case KeyRead::Status::Key:
        // Leaves the switch for the return below, the one place where read.key is used.
        break;
    }
    return describeKey(read.key);
}

// The clock is declared before the terminal because members are built in that order and the
// terminal is constructed from the clock.
struct KeySourceTest : ::testing::Test {
    ManualClock clock;
    MemoryTerminal terminal{clock};
    MemoryStandardStreams streams{"", false, true};

    // Makes exactly count reads and joins their texts. An interruption or the end of input takes
    // up one read just as a key does, so count must include them.
    std::string readKeys(KeySource& source, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? ", " : "") + describe(source.readEditorKey());
        return text;
    }
};

// Follows keys from the terminal into the single place held ahead and out through the next read.
TEST_F(KeySourceTest, KeysTypedAheadWaitInKeyAheadForTheNextRead)
{
    terminal.type("ab");
    terminal.type("\r", 500);
    KeySource source(&terminal, streams, clock, false);

    EXPECT_TRUE(source.keyWaiting());
    EXPECT_TRUE(source.keyWaiting()); // the key held is not replaced by the next one
    // Only 'a' has left the terminal; 'b' and the Enter due at 500 ms are still there after two
    // looks.
    EXPECT_EQ(terminal.pendingInputCount(), 2u);
    EXPECT_EQ(describe(source.readEditorKey()), "character 61h");
    EXPECT_TRUE(source.keyWaiting());
    EXPECT_EQ(describe(source.readEditorKey()), "character 62h");
    // Enter isn't due until 500 ms and the clock stands at 0, so there is nothing to find yet.
    EXPECT_FALSE(source.keyWaiting());
    EXPECT_EQ(clock.nowMs(), 0u) << "keyWaiting must not wait";
    EXPECT_EQ(describe(source.readEditorKey()), "edit 0Dh");
    // Unlike keyWaiting, the read waits, which moves the manual clock on to the moment the key
    // arrives.
    EXPECT_EQ(clock.nowMs(), 500u);
}

TEST_F(KeySourceTest, TerminalSequencesBecomeEditorKeys)
{
    terminal.setCapability("kcub1", "\033OD");
    terminal.setCapability("kLFT5", "\033[1;5D");
    // Octal escapes end after three digits, so "\033x" is Esc and 'x' and needs no split literal.
    terminal.type("\033OD\033[1;5D\033[3~\033[15~\033[5~\003\033x");
    KeySource source(&terminal, streams, clock, false);
    // Seven keys in typing order: Left, Ctrl-Left, Del, F5, PgUp, Ctrl-C and Alt-x. F5 is 24h
    // because the function codes start at 20h for F1, and Alt-x gives 58h, the capital letter.
    EXPECT_EQ(readKeys(source, 7),
        "edit 1Dh, edit 02h, edit 7Fh, function 24h, refused 00h, edit 03h, function 58h");
}

TEST_F(KeySourceTest, LoneEscIsDecidedAfterTheDelayWithoutWaitingForMore)
{
    terminal.type("\033", 100);
    terminal.type("x", 1000);
    KeySource source(&terminal, streams, clock, false);
    EXPECT_EQ(describe(source.readEditorKey()), "edit 15h");
    // The wait ends at the Esc deadline and doesn't run on to the byte due at 1000 ms, which is
    // then read as a plain 'x' and not as Alt-x.
    EXPECT_EQ(clock.nowMs(), 100u + KeyDecoder::EscapeDelayMs);
    EXPECT_EQ(describe(source.readEditorKey()), "character 78h");
}

TEST_F(KeySourceTest, TopOfTheCharacterSetFromTheKeyboard)
{
    // C cedilla is 80h, the black square FEh, the no-break space FFh; superscript two (FDh)
    // and Alt-Enter vanish.
    terminal.type("\xc3\x87\xe2\x96\xa0\xc2\xa0\xc2\xb2\033\r\xe2\x82\xacq");
    KeySource source(&terminal, streams, clock, false);
    // Seven keys are typed but five reads suffice, since the two that vanish are skipped inside a
    // read. The euro sign has no place in the PC set and shows up as a refused key.
    EXPECT_EQ(readKeys(source, 5),
        "character 80h, character FEh, character FFh, refused 00h, character 71h");
}

// One call looks at one key: if that key is dropped the answer is false, even with more input
// behind it.
TEST_F(KeySourceTest, KeyWaitingAnswersFalseForADroppedKeyAndForgetsIt)
{
    terminal.type("\xc2\xb2");
    terminal.type("\033\r");
    terminal.type("q");
    KeySource source(&terminal, streams, clock, false);
    EXPECT_FALSE(source.keyWaiting()); // FDh
    EXPECT_FALSE(source.keyWaiting()); // Alt-Enter
    // The two calls above used up the dropped keys, so this one reaches 'q'.
    EXPECT_TRUE(source.keyWaiting());
    EXPECT_EQ(describe(source.readEditorKey()), "character 71h");
}

// Events are queued among the keys by time and must be reported in that order.
TEST_F(KeySourceTest, SignalsAndHangUpEndTheWait)
{
    terminal.type("a");
    terminal.queueResult(Terminal::Interrupted, 10);
    terminal.type("b", 20);
    terminal.queueResult(Terminal::Interrupted, 30);
    terminal.queueResult(Terminal::Closed, 40);
    KeySource source(&terminal, streams, clock, false);
    EXPECT_EQ(readKeys(source, 3), "character 61h, interrupted, character 62h");
    // A signal seen while looking ahead is reported by the next read.
    clock.setNowMs(30);
    // True although no key was typed: the interruption due at 30 ms counts as something for the
    // next read to report.
    EXPECT_TRUE(source.keyWaiting());
    EXPECT_EQ(readKeys(source, 2), "interrupted, hang-up");
}

// Plays through a pause: throw away what was typed, then wait for one complete key. The cases
// differ in how the end of that key is recognised.
TEST(KeySourcePause, DropsWhatWasTypedThenTakesOneWholeKeyOfAnyKind)
{
    const struct {
        const char* name;
        std::string after; // typed after the keys were dropped, at 1000 ms
        // The time at which the key is complete. A lone Esc is the one case that has to wait out
        // the delay after its byte.
        std::uint64_t takenAtMs;
    } cases[] = {
        {"a character", "k", 1000},
        {"a cursor key, all of its bytes", "\033[A", 1000},
        {"a key the editor drops (Alt-Enter)", "\033\r", 1000},
        {"a sequence of no PC key", "\033[99~", 1000},
        {"a UTF-8 character", "\xc3\x87", 1000},
        {"a lone Esc, once the delay is over", "\033", 1000 + KeyDecoder::EscapeDelayMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        MemoryTerminal terminal{clock};
        MemoryStandardStreams streams{"", false, true};
        // A marker that must still be unread at the end, proving that the terminal was the source.
        streams.addInput("x");
        // Leaves a sequence unfinished. If its bytes outlived the discard, the next key typed
        // would be taken as its continuation.
        terminal.type("ab\033[");
        KeySource source(&terminal, streams, clock, false);
        // An ASSERT, because the rest of the case tests nothing useful unless a key is really held
        // ahead.
        ASSERT_TRUE(source.keyWaiting()); // "a" is held ahead
        clock.setNowMs(500);
        // Status Key here means that the discard ran to its end; no key is handed over.
        EXPECT_EQ(source.discardTypedKeys(), KeyRead::Status::Key);
        EXPECT_EQ(terminal.pendingInputCount(), 0u);
        EXPECT_EQ(clock.nowMs(), 500u) << "dropping the keys must not wait";

        terminal.type(c.after, 1000);
        // A sentinel that shows where the awaited key ended: it must be the one input left, and
        // the next key read.
        terminal.type("z", 3000);
        EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::Key);
        EXPECT_EQ(clock.nowMs(), c.takenAtMs);
        // Nothing of the key is left behind, and nothing typed before comes back.
        EXPECT_EQ(terminal.pendingInputCount(), 1u);
        EXPECT_EQ(describe(source.readEditorKey()), "character 7Ah");
        EXPECT_EQ(streams.unreadInput(), "x") << "standard input is not read";
    }
}

TEST(KeySourcePause, SignalsAndHangUpCutTheStepsShort)
{
    ManualClock clock;
    MemoryTerminal terminal{clock};
    MemoryStandardStreams streams{"", false, true};
    terminal.type("a");
    terminal.queueResult(Terminal::Interrupted);
    terminal.type("b");
    terminal.type("\033[", 100);
    terminal.queueResult(Terminal::Interrupted, 110);
    terminal.type("B", 120);
    terminal.queueResult(Terminal::Closed, 200);
    KeySource source(&terminal, streams, clock, false);
    // The discard stops at the interruption, having dropped 'a' but not yet 'b'; the second call
    // drops 'b' and ends there, as the next bytes aren't due until 100 ms.
    EXPECT_EQ(source.discardTypedKeys(), KeyRead::Status::Interrupted);
    EXPECT_EQ(source.discardTypedKeys(), KeyRead::Status::Key);
    // A key cut in two by a signal is still one key.
    EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::Interrupted);
    // 'B' at 120 ms completes the Esc [ received at 100, so the partial sequence must survive the
    // interrupted call.
    EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::Key);
    EXPECT_EQ(clock.nowMs(), 120u);
    EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::HangUp);

    // Without a terminal the key is a byte of standard input; there is nothing to drop.
    streams.addInput("q");
    KeySource fromInput(nullptr, streams, clock, false);
    EXPECT_EQ(fromInput.discardTypedKeys(), KeyRead::Status::Key);
    // The byte stays unread: discarding does nothing to standard input, which may hold data meant
    // for a later read.
    EXPECT_EQ(streams.unreadInput(), "q");
    EXPECT_EQ(fromInput.awaitAnyKey(), KeyRead::Status::Key);
    EXPECT_EQ(fromInput.awaitAnyKey(), KeyRead::Status::EndOfInput);
}

TEST_F(KeySourceTest, RedirectedInputBytes)
{
    // The explicit length is needed because the data begins with a zero byte, at which a plain C
    // string would end.
    streams.addInput(std::string("\x00\xfe\xff\xfd\x80\x1b\n\r", 8));
    terminal.type("z");
    KeySource source(&terminal, streams, clock, true);
    // False although both the terminal and standard input have something to read.
    EXPECT_FALSE(source.keyWaiting());
    // Eight bytes and the end of input make nine reads. FDh comes through as a character here,
    // whereas the same code from the keyboard is dropped.
    EXPECT_EQ(readKeys(source, 9),
        "character FEh, refused 00h, character FFh, character FDh, character 80h, edit 15h, "
        "edit 0Ah, edit 0Dh, end of input");
    EXPECT_EQ(terminal.pendingInputCount(), 1u) << "the terminal is not read";
}

TEST_F(KeySourceTest, WithoutATerminalKeysComeFromStandardInput)
{
    // From standard input 7Fh is an ordinary character; from a terminal the same byte is decoded
    // as Backspace.
    streams.addInput("\x7f");
    KeySource source(nullptr, streams, clock, false);
    EXPECT_EQ(readKeys(source, 2), "character 7Fh, end of input");
}

} // namespace
} // namespace tidemark
