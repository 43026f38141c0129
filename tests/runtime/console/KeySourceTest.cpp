#include "runtime/console/KeySource.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

#include "platform/Clock.h"
#include "platform/StandardStreams.h"
#include "platform/Terminal.h"
#include "support/EditorKeyText.h"

namespace tidemark {
namespace {

class FakeClock : public Clock {
public:
    std::uint64_t nowMs() override { return now; }
    void sleepMs(unsigned ms) override { now += ms; }

    std::uint64_t now = 0;
};

// A terminal whose keys arrive at scripted times; waiting moves the clock on.
class FakeTerminal : public Terminal {
public:
    explicit FakeTerminal(FakeClock& clock)
        : m_clock(clock)
    {
    }

    // Bytes typed at `atMs`, or one of readByte's other results.
    void type(std::uint64_t atMs, const std::string& bytes)
    {
        for (char byte : bytes)
            m_script.push_back({atMs, static_cast<std::uint8_t>(byte)});
    }
    void signal(std::uint64_t atMs, int result) { m_script.push_back({atMs, result}); }
    std::size_t bytesLeft() const { return m_script.size(); }

    int readByte(int timeoutMs) override
    {
        if (m_script.empty() && timeoutMs < 0)
            return Closed; // the script is over: never wait for ever
        std::uint64_t limitMs = m_clock.now + static_cast<std::uint64_t>(timeoutMs);
        if (m_script.empty() || (timeoutMs >= 0 && m_script.front().atMs > limitMs)) {
            m_clock.now = limitMs;
            return TimedOut;
        }
        Event event = m_script.front();
        m_script.pop_front();
        if (event.atMs > m_clock.now)
            m_clock.now = event.atMs;
        return event.result;
    }
    std::string capability(const char* name) override
    {
        auto found = capabilities.find(name);
        return found == capabilities.end() ? std::string() : found->second;
    }
    void write(std::string_view) override { }
    Size size() override { return {25, 80}; }
    void enterRawMode() override { }
    void restoreMode() override { }
    bool hasFlag(const char*) override { return false; }

    std::map<std::string, std::string> capabilities;

private:
    struct Event {
        std::uint64_t atMs = 0;
        int result = 0;
    };
    FakeClock& m_clock;
    std::deque<Event> m_script;
};

class FakeStreams : public StandardStreams {
public:
    bool inputIsConsole() const override { return false; }
    bool outputIsConsole() const override { return true; }
    int readInputByte() override
    {
        if (input.empty())
            return EndOfInput;
        auto byte = static_cast<std::uint8_t>(input.front());
        input.erase(0, 1);
        return byte;
    }
    void writeOutput(std::string_view) override { }

    std::string input;
};

std::string describe(const KeyRead& read)
{
    switch (read.status) {
    case KeyRead::Status::EndOfInput:
        return "end of input";
    case KeyRead::Status::Interrupted:
        return "interrupted";
    case KeyRead::Status::HangUp:
        return "hang-up";
    case KeyRead::Status::Key:
        break;
    }
    return describeKey(read.key);
}

struct KeySourceTest : ::testing::Test {
    FakeClock clock;
    FakeTerminal terminal{clock};
    FakeStreams streams;

    std::string readKeys(KeySource& source, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? ", " : "") + describe(source.readEditorKey());
        return text;
    }
};

TEST_F(KeySourceTest, KeysTypedAheadWaitInKeyAheadForTheNextRead)
{
    terminal.type(0, "ab");
    terminal.type(500, "\r");
    KeySource source(&terminal, streams, clock, false);

    EXPECT_TRUE(source.keyWaiting());
    EXPECT_TRUE(source.keyWaiting()); // the key held is not replaced by the next one
    EXPECT_EQ(terminal.bytesLeft(), 2u);
    EXPECT_EQ(describe(source.readEditorKey()), "character 61h");
    EXPECT_TRUE(source.keyWaiting());
    EXPECT_EQ(describe(source.readEditorKey()), "character 62h");
    EXPECT_FALSE(source.keyWaiting());
    EXPECT_EQ(clock.now, 0u) << "keyWaiting must not wait";
    EXPECT_EQ(describe(source.readEditorKey()), "edit 0Dh");
    EXPECT_EQ(clock.now, 500u);
}

TEST_F(KeySourceTest, TerminalSequencesBecomeEditorKeys)
{
    terminal.capabilities["kcub1"] = "\033OD";
    terminal.capabilities["kLFT5"] = "\033[1;5D";
    terminal.type(0, "\033OD\033[1;5D\033[3~\033[15~\033[5~\003\033x");
    KeySource source(&terminal, streams, clock, false);
    EXPECT_EQ(readKeys(source, 7),
        "edit 1Dh, edit 02h, edit 7Fh, function 24h, refused 00h, edit 03h, function 58h");
}

TEST_F(KeySourceTest, LoneEscIsDecidedAfterTheDelayWithoutWaitingForMore)
{
    terminal.type(100, "\033");
    terminal.type(1000, "x");
    KeySource source(&terminal, streams, clock, false);
    EXPECT_EQ(describe(source.readEditorKey()), "edit 15h");
    EXPECT_EQ(clock.now, 100u + KeyDecoder::EscapeDelayMs);
    EXPECT_EQ(describe(source.readEditorKey()), "character 78h");
}

TEST_F(KeySourceTest, TopOfTheCharacterSetFromTheKeyboard)
{
    // C cedilla is 80h, the black square FEh, the no-break space FFh; superscript two (FDh)
    // and Alt-Enter vanish.
    terminal.type(0, "\xc3\x87\xe2\x96\xa0\xc2\xa0\xc2\xb2\033\r\xe2\x82\xacq");
    KeySource source(&terminal, streams, clock, false);
    EXPECT_EQ(readKeys(source, 5), "function 80h, edit 10h, edit FFh, refused 00h, character 71h");
}

TEST_F(KeySourceTest, KeyWaitingAnswersFalseForADroppedKeyAndForgetsIt)
{
    terminal.type(0, "\xc2\xb2");
    terminal.type(0, "\033\r");
    terminal.type(0, "q");
    KeySource source(&terminal, streams, clock, false);
    EXPECT_FALSE(source.keyWaiting()); // FDh
    EXPECT_FALSE(source.keyWaiting()); // Alt-Enter
    EXPECT_TRUE(source.keyWaiting());
    EXPECT_EQ(describe(source.readEditorKey()), "character 71h");
}

TEST_F(KeySourceTest, SignalsAndHangUpEndTheWait)
{
    terminal.type(0, "a");
    terminal.signal(10, Terminal::Interrupted);
    terminal.type(20, "b");
    terminal.signal(30, Terminal::Interrupted);
    terminal.signal(40, Terminal::Closed);
    KeySource source(&terminal, streams, clock, false);
    EXPECT_EQ(readKeys(source, 3), "character 61h, interrupted, character 62h");
    // A signal seen while looking ahead is reported by the next read.
    clock.now = 30;
    EXPECT_TRUE(source.keyWaiting());
    EXPECT_EQ(readKeys(source, 2), "interrupted, hang-up");
}

TEST(KeySourcePause, DropsWhatWasTypedThenTakesOneWholeKeyOfAnyKind)
{
    const struct {
        const char* name;
        std::string after; // typed after the keys were dropped, at 1000 ms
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
        FakeClock clock;
        FakeTerminal terminal{clock};
        FakeStreams streams;
        streams.input = "x";
        terminal.type(0, "ab\033[");
        KeySource source(&terminal, streams, clock, false);
        ASSERT_TRUE(source.keyWaiting()); // "a" is held ahead
        clock.now = 500;
        EXPECT_EQ(source.discardTypedKeys(), KeyRead::Status::Key);
        EXPECT_EQ(terminal.bytesLeft(), 0u);
        EXPECT_EQ(clock.now, 500u) << "dropping the keys must not wait";

        terminal.type(1000, c.after);
        terminal.type(3000, "z");
        EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::Key);
        EXPECT_EQ(clock.now, c.takenAtMs);
        // Nothing of the key is left behind, and nothing typed before comes back.
        EXPECT_EQ(terminal.bytesLeft(), 1u);
        EXPECT_EQ(describe(source.readEditorKey()), "character 7Ah");
        EXPECT_EQ(streams.input, "x") << "standard input is not read";
    }
}

TEST(KeySourcePause, SignalsAndHangUpCutTheStepsShort)
{
    FakeClock clock;
    FakeTerminal terminal{clock};
    FakeStreams streams;
    terminal.type(0, "a");
    terminal.signal(0, Terminal::Interrupted);
    terminal.type(0, "b");
    terminal.type(100, "\033[");
    terminal.signal(110, Terminal::Interrupted);
    terminal.type(120, "B");
    terminal.signal(200, Terminal::Closed);
    KeySource source(&terminal, streams, clock, false);
    EXPECT_EQ(source.discardTypedKeys(), KeyRead::Status::Interrupted);
    EXPECT_EQ(source.discardTypedKeys(), KeyRead::Status::Key);
    // A key cut in two by a signal is still one key.
    EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::Interrupted);
    EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::Key);
    EXPECT_EQ(clock.now, 120u);
    EXPECT_EQ(source.awaitAnyKey(), KeyRead::Status::HangUp);

    // Without a terminal the key is a byte of standard input; there is nothing to drop.
    streams.input = "q";
    KeySource fromInput(nullptr, streams, clock, false);
    EXPECT_EQ(fromInput.discardTypedKeys(), KeyRead::Status::Key);
    EXPECT_EQ(streams.input, "q");
    EXPECT_EQ(fromInput.awaitAnyKey(), KeyRead::Status::Key);
    EXPECT_EQ(fromInput.awaitAnyKey(), KeyRead::Status::EndOfInput);
}

TEST_F(KeySourceTest, RedirectedInputBytes)
{
    streams.input = std::string("\x00\xfe\xff\xfd\x80\x1b\n\r", 8);
    terminal.type(0, "z");
    KeySource source(&terminal, streams, clock, true);
    EXPECT_FALSE(source.keyWaiting());
    EXPECT_EQ(readKeys(source, 9),
        "edit 10h, refused 00h, character FFh, character FDh, character 80h, edit 15h, "
        "edit 0Ah, edit 0Dh, end of input");
    EXPECT_EQ(terminal.bytesLeft(), 1u) << "the terminal is not read";
}

TEST_F(KeySourceTest, WithoutATerminalKeysComeFromStandardInput)
{
    streams.input = "\x7f";
    KeySource source(nullptr, streams, clock, false);
    EXPECT_EQ(readKeys(source, 2), "character 7Fh, end of input");
}

} // namespace
} // namespace tidemark
