/*
 * Checks how terminal bytes, stamped with the time they arrive, become PC keys made of a scan code
 * and a character code. The table-driven tests push chunks of bytes through a fresh decoder, drain
 * the finished keys after each chunk, and compare them as hex text such as "1E:61". The terminfo
 * table passed to the constructor is consulted before the built-in forms, so the same bytes can
 * mean different keys for different terminals. Time is a plain number handed to feed, next and
 * msUntilDecided, which lets the delay tests probe the exact millisecond at which a lone Esc or a
 * half-received character is settled.
 */
#include "runtime/console/KeyDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tidemark {
namespace {

// Key strings as terminfo gives them for the terminals under test.
const KeyDecoder::KeyStrings XtermKeys = {
    {"kcuu1", "\033OA"},
    {"kcud1", "\033OB"},
    {"kcuf1", "\033OC"},
    {"kcub1", "\033OD"},
    {"kLFT5", "\033[1;5D"},
    {"kRIT5", "\033[1;5C"},
    {"khome", "\033OH"},
    {"kend", "\033OF"},
    {"kich1", "\033[2~"},
    {"kdch1", "\033[3~"},
    {"kpp", "\033[5~"},
    {"knp", "\033[6~"},
    {"kcbt", "\033[Z"},
    {"kbs", "\177"},
    {"kf1", "\033OP"},
    {"kf5", "\033[15~"},
    {"kf13", "\033[1;2P"},
    {"kf23", "\033[23;2~"},
};
// Sparse on purpose of the cases below: it has no entry for Ctrl-Left or Ctrl-Home, yet both are
// expected to decode, so those two rest on the built-in forms.
const KeyDecoder::KeyStrings TmuxKeys = {
    {"kcuu1", "\033OA"},
    {"kcub1", "\033OD"},
    {"khome", "\033[1~"},
    {"kend", "\033[4~"},
    {"kf1", "\033OP"},
    {"kbs", "\177"},
};
// Here kcbt is Esc followed by Tab. The same two bytes under XtermKeys are Alt-Tab, A5:00, while
// under this table they must give Shift-Tab, 0F:00, so the table has to be asked before Esc is
// taken as the Alt prefix.
const KeyDecoder::KeyStrings LinuxKeys = {
    {"kcuu1", "\033[A"},
    {"khome", "\033[1~"},
    {"kend", "\033[4~"},
    {"kf1", "\033[[A"},
    {"kf5", "\033[[E"},
    {"kf13", "\033[25~"},
    {"kcbt", "\033\t"},
    {"kbs", "\177"},
};
// No cursor or modified keys are listed, so forms such as Esc O d for Ctrl-Left and the endings $,
// ^ and @ must be recognised without help from the table.
const KeyDecoder::KeyStrings RxvtKeys = {
    {"khome", "\033[7~"},
    {"kend", "\033[8~"},
    {"kf1", "\033[11~"},
    {"kcbt", "\033[Z"},
};
// An empty table is valid input; the cases that use it show that SS3, Linux console and numbered
// forms are still decoded.
const KeyDecoder::KeyStrings NoKeys = {};

// Joins the keys with single spaces, scan code first: 'a' then 'Z' gives "1E:61 2C:5A". An empty
// vector gives an empty string, which is what the swallowed sequences expect.
std::string describe(const std::vector<BiosKey>& keys)
{
    std::string text;
    for (const BiosKey& key : keys) {
        // Two hex digits, a colon, two more digits and the terminator take six bytes, so eight are
        // enough while both codes fit in a byte.
        char pair[8];
        std::snprintf(pair, sizeof pair, "%02X:%02X", key.scanCode, key.charCode);
        if (!text.empty())
            text += ' ';
        text += pair;
    }
    return text;
}

// Feeds each chunk at once, the chunks `gapMs` apart, then collects every key once all is
// decided.
std::vector<BiosKey> decode(
    const KeyDecoder::KeyStrings& keyStrings, const std::vector<std::string>& chunks, int gapMs = 1)
{
    // A new decoder for each call, so bytes left pending by one case can't leak into the next.
    KeyDecoder decoder(keyStrings);
    std::vector<BiosKey> keys;
    std::uint64_t nowMs = 1000;
    for (const std::string& chunk : chunks) {
        // The bytes of one chunk share a single timestamp, as if one read had returned them
        // together.
        for (char byte : chunk)
            decoder.feed(static_cast<std::uint8_t>(byte), nowMs);
        // Draining between chunks is what makes the split cases meaningful: for Esc, "[", "A" the
        // decoder is asked for a key after Esc alone and must hold the bytes back instead of
        // reporting a lone Esc.
        while (auto key = decoder.next(nowMs))
            keys.push_back(*key);
        // The default gap of 1 ms lies far below the Esc delay, so chunks of one sequence still
        // belong together.
        nowMs += static_cast<std::uint64_t>(gapMs);
    }
    // A jump past the Esc delay settles what is still open. Esc Esc, for example, could yet begin
    // an Alt sequence and comes out as 01:00 in this last drain.
    nowMs += 1000;
    while (auto key = decoder.next(nowMs))
        keys.push_back(*key);
    // -1 means that nothing is pending. A sequence that yields no key must leave the decoder idle
    // too, or a caller would go on waiting for it.
    EXPECT_EQ(decoder.msUntilDecided(nowMs), -1);
    return keys;
}

// Runs one table of byte chunks against the keys they must give, under five sets of terminfo
// strings.
TEST(KeyDecoder, TerminalBytesBecomePcKeys)
{
    struct Case {
        // Used in the failure message; the decoding depends on keyStrings alone.
        const char* terminal;
        // A reference is enough because the tables have static storage and outlive the cases.
        const KeyDecoder::KeyStrings& keyStrings;
        const char* name;
        // More than one element means the bytes arrive in separate reads, with a drain after each.
        std::vector<std::string> chunks;
        // Keys in the form describe gives; an empty string means that the bytes are swallowed
        // without a key.
        const char* expected;
    };
    // Some literals are split because a hex escape takes in as many hex digits as follow: "\x1ba"
    // would be one escape, not Esc and 'a'. In the modifier cases the second parameter is one plus
    // a bit mask of Shift 1, Alt 2, Ctrl 4 and Meta 8, so 5 is Ctrl and gives 73:00 for Left,
    // while 6 is Ctrl-Shift and gives nothing. Refused text comes out as 54:00. An Esc [ cut by
    // another Esc counts as Alt-[, 1A:00, but once a parameter has arrived the broken sequence is
    // dropped and what cut it survives.
    const Case cases[] = {
        // Control bytes.
        {"xterm", XtermKeys, "Backspace 7Fh", {"\x7f"}, "0E:08"},
        {"xterm", XtermKeys, "Ctrl-H", {"\x08"}, "0E:08"},
        {"xterm", XtermKeys, "Tab", {"\t"}, "0F:09"},
        {"xterm", XtermKeys, "Enter", {"\r"}, "1C:0D"},
        {"xterm", XtermKeys, "Ctrl-J", {"\n"}, "24:0A"},
        {"xterm", XtermKeys, "Ctrl-Space", {std::string(1, '\0')}, "03:00"},
        {"xterm", XtermKeys, "Ctrl-C", {"\x03"}, "2E:03"},
        {"xterm", XtermKeys, "Ctrl-S", {"\x13"}, "1F:13"},
        {"xterm", XtermKeys, "Ctrl-Z", {"\x1a"}, "2C:1A"},
        {"xterm", XtermKeys, "Ctrl-Backslash", {"\x1c"}, "2B:1C"},
        {"xterm", XtermKeys, "Ctrl-Underscore", {"\x1f"}, "0C:1F"},
        // Printable ASCII carries its key's scan code.
        {"xterm", XtermKeys, "letters", {"aZ"}, "1E:61 2C:5A"},
        {"xterm", XtermKeys, "digits and symbols", {"1=~/ "}, "02:31 0D:3D 29:7E 35:2F 39:20"},
        // Cursor keys, plain, in keypad-transmit form and split.
        {"xterm", XtermKeys, "Up", {"\x1b[A"}, "48:00"},
        {"xterm", XtermKeys, "Up, split", {"\x1b", "[", "A"}, "48:00"},
        {"xterm", XtermKeys, "Left, SS3", {"\x1bOD"}, "4B:00"},
        {"xterm", XtermKeys, "Down, Right", {"\x1b[B\x1b[C"}, "50:00 4D:00"},
        {"xterm", XtermKeys, "key then text", {"\x1b[Dab"}, "4B:00 1E:61 30:62"},
        // Modifier parameters.
        {"xterm", XtermKeys, "Ctrl-Left", {"\x1b[1;5D"}, "73:00"},
        {"xterm", XtermKeys, "Ctrl-Right, split", {"\x1b[1", ";5", "C"}, "74:00"},
        {"xterm", XtermKeys, "Ctrl-Up", {"\x1b[1;5A"}, "8D:00"},
        {"xterm", XtermKeys, "Shift-Up is Up", {"\x1b[1;2A"}, "48:00"},
        {"xterm", XtermKeys, "Alt-Down", {"\x1b[1;3B"}, "A0:00"},
        {"xterm", XtermKeys, "Ctrl-Shift-Left swallowed", {"\x1b[1;6Dx"}, "2D:78"},
        {"xterm", XtermKeys, "Meta-Up swallowed", {"\x1b[1;9A"}, ""},
        // Home, End and the editing keys.
        {"xterm", XtermKeys, "Home, End", {"\x1b[H\x1b[F"}, "47:00 4F:00"},
        {"xterm", XtermKeys, "Home, End SS3", {"\x1bOH\x1bOF"}, "47:00 4F:00"},
        {"xterm", XtermKeys, "Ctrl-Home, Ctrl-End", {"\x1b[1;5H\x1b[1;5F"}, "77:00 75:00"},
        {"xterm", XtermKeys, "Ins, Del", {"\x1b[2~\x1b[3~"}, "52:00 53:00"},
        {"xterm", XtermKeys, "PgUp, PgDn", {"\x1b[5~\x1b[6~"}, "49:00 51:00"},
        {"xterm", XtermKeys, "Ctrl-PgUp, Ctrl-PgDn", {"\x1b[5;5~\x1b[6;5~"}, "84:00 76:00"},
        {"xterm", XtermKeys, "Shift-Tab", {"\x1b[Z"}, "0F:00"},
        // Function keys and their forms.
        {"xterm", XtermKeys, "F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, "3B:00 3C:00 3D:00 3E:00"},
        {"xterm", XtermKeys, "F5, F10", {"\x1b[15~\x1b[21~"}, "3F:00 44:00"},
        {"xterm", XtermKeys, "F11, F12, split", {"\x1b[2", "3~\x1b", "[24", "~"}, "85:00 86:00"},
        {"xterm", XtermKeys, "Shift-F1", {"\x1b[1;2P"}, "54:00"},
        {"xterm", XtermKeys, "Ctrl-F10", {"\x1b[21;5~"}, "67:00"},
        {"xterm", XtermKeys, "Alt-F1", {"\x1b[1;3P"}, "68:00"},
        {"xterm", XtermKeys, "Shift/Ctrl/Alt-F11", {"\x1b[23;2~\x1b[23;5~\x1b[23;3~"},
            "87:00 89:00 8B:00"},
        {"xterm", XtermKeys, "Shift/Ctrl/Alt-F12", {"\x1b[24;2~\x1b[24;5~\x1b[24;3~"},
            "88:00 8A:00 8C:00"},
        // Esc as the Alt prefix.
        {"xterm", XtermKeys, "Alt-a, Alt-Z",
            {"\x1b"
             "a\x1bZ"},
            "1E:00 2C:00"},
        {"xterm", XtermKeys, "Alt-1, Alt-0, Alt-minus, Alt-equals",
            {"\x1b"
             "1\x1b"
             "0\x1b-\x1b="},
            "78:00 81:00 82:00 83:00"},
        {"xterm", XtermKeys, "Alt-Enter, Alt-Backspace, Alt-Tab", {"\x1b\r\x1b\x7f\x1b\t"},
            "1C:00 0E:00 A5:00"},
        {"xterm", XtermKeys, "Alt-Ctrl-A swallowed", {"\x1b\x01x"}, "2D:78"},
        {"xterm", XtermKeys, "Esc Esc is Alt-Esc", {"\x1b\x1b"}, "01:00"},
        {"xterm", XtermKeys, "Esc before a sequence is Alt", {"\x1b", "\x1b[", "A"}, "98:00"},
        {"xterm", XtermKeys, "Alt with a non-ASCII character swallowed", {"\x1b\xc3", "\xa9x"},
            "2D:78"},
        // UTF-8 text becomes code page 437, split or not.
        {"xterm", XtermKeys, "e acute", {"\xc3\xa9"}, "00:82"},
        {"xterm", XtermKeys, "e acute, split", {"\xc3", "\xa9"}, "00:82"},
        {"xterm", XtermKeys, "box line, split twice", {"\xe2", "\x94", "\x80"}, "00:C4"},
        {"xterm", XtermKeys, "beta is sharp s", {"\xce\xb2"}, "00:E1"},
        {"xterm", XtermKeys, "house is 7Fh", {"\xe2\x8c\x82"}, "00:7F"},
        {"xterm", XtermKeys, "superscript two is FDh", {"\xc2\xb2"}, "00:FD"},
        {"xterm", XtermKeys, "no-break space is FFh", {"\xc2\xa0"}, "00:FF"},
        // A character the PC set lacks, a control glyph, or no UTF-8 at all: refused.
        {"xterm", XtermKeys, "euro sign", {"\xe2\x82\xac"}, "54:00"},
        {"xterm", XtermKeys, "the note of 0Dh is no Enter", {"\xe2\x99\xaa"}, "54:00"},
        {"xterm", XtermKeys, "smiling face of 01h", {"\xe2\x98\xba"}, "54:00"},
        {"xterm", XtermKeys, "emoji", {"\xf0\x9f", "\x98\x80"}, "54:00"},
        {"xterm", XtermKeys, "stray byte",
            {"\xff"
             "a"},
            "54:00 1E:61"},
        {"xterm", XtermKeys, "cut-off character",
            {"\xc3"
             "a"},
            "54:00 1E:61"},
        {"xterm", XtermKeys, "overlong slash", {"\xe0\x80\xaf"}, "54:00"},
        // Sequences of no key are swallowed whole, however they are split.
        {"xterm", XtermKeys, "paste start", {"\x1b[200~"}, ""},
        {"xterm", XtermKeys, "focus in",
            {"\x1b[I"
             "q"},
            "10:71"},
        {"xterm", XtermKeys, "device attributes", {"\x1b[?6", "4;1c", "q"}, "10:71"},
        {"xterm", XtermKeys, "unknown, split", {"\x1b[12", "3;4", "5~q"}, "10:71"},
        {"xterm", XtermKeys, "cursor position report", {"\x1b[12;40R"}, ""},
        {"xterm", XtermKeys, "unknown SS3",
            {"\x1bOz"
             "q"},
            "10:71"},
        {"xterm", XtermKeys, "sequence cut by another", {"\x1b[\x1b[A"}, "1A:00 48:00"},
        {"xterm", XtermKeys, "sequence cut by a control", {"\x1b[1;\r"}, "1C:0D"},
        // tmux sends VT220 Home and End.
        {"tmux", TmuxKeys, "Home, End", {"\x1b[1~\x1b[4~"}, "47:00 4F:00"},
        {"tmux", TmuxKeys, "Ctrl-Home", {"\x1b[1;5H"}, "77:00"},
        {"tmux", TmuxKeys, "Ctrl-Left", {"\x1b[1;5D"}, "73:00"},
        {"tmux", TmuxKeys, "F1, Up", {"\x1bOP\x1b[A"}, "3B:00 48:00"},
        {"tmux", TmuxKeys, "Alt-x", {"\x1bx"}, "2D:00"},
        // The Linux console: its own F1-F5, Shift-Tab as Esc Tab.
        {"linux", LinuxKeys, "F1, F5", {"\x1b[[A\x1b[[E"}, "3B:00 3F:00"},
        {"linux", LinuxKeys, "F2, split", {"\x1b[", "[", "B"}, "3C:00"},
        {"linux", LinuxKeys, "F6", {"\x1b[17~"}, "40:00"},
        {"linux", LinuxKeys, "Shift-Tab", {"\x1b\t"}, "0F:00"},
        // Its terminfo calls Shift-F3 kf13, the name of Shift-F1: refused either way.
        {"linux", LinuxKeys, "Shift-F3 as kf13", {"\x1b[25~"}, "54:00"},
        {"linux", LinuxKeys, "Shift-F4", {"\x1b[26~"}, "57:00"},
        {"linux", LinuxKeys, "Home, Up", {"\x1b[1~\x1b[A"}, "47:00 48:00"},
        {"linux", LinuxKeys, "unknown [ form", {"\x1b[[Zq"}, "10:71"},
        // rxvt's forms.
        {"rxvt", RxvtKeys, "Home, End", {"\x1b[7~\x1b[8~"}, "47:00 4F:00"},
        {"rxvt", RxvtKeys, "F1", {"\x1b[11~"}, "3B:00"},
        {"rxvt", RxvtKeys, "Ctrl-Left, Ctrl-Right", {"\x1bOd\x1bOc"}, "73:00 74:00"},
        {"rxvt", RxvtKeys, "Shift-Up", {"\x1b[a"}, "48:00"},
        {"rxvt", RxvtKeys, "Shift-F11", {"\x1b[23$"}, "87:00"},
        {"rxvt", RxvtKeys, "Ctrl-F1", {"\x1b[11^"}, "5E:00"},
        {"rxvt", RxvtKeys, "Ctrl-Shift-F1 swallowed", {"\x1b[11@q"}, "10:71"},
        {"rxvt", RxvtKeys, "Alt-F1", {"\x1b\x1b[11~"}, "68:00"},
        // Without terminfo the built-in forms still serve.
        {"none", NoKeys, "Left, SS3", {"\x1bOD"}, "4B:00"},
        {"none", NoKeys, "F1, Linux console", {"\x1b[[A"}, "3B:00"},
        {"none", NoKeys, "Delete", {"\x1b[3~"}, "53:00"},
    };
    // EXPECT lets the loop run on after a mismatch, so one run reports each failing row with its
    // terminal and key name.
    for (const Case& c : cases)
        EXPECT_EQ(describe(decode(c.keyStrings, c.chunks)), c.expected)
            << c.terminal << ": " << c.name;
}

// Checks the precedence between the caller's strings and the built-in ones where the two disagree.
TEST(KeyDecoder, TerminfoStringsComeBeforeBuiltInForms)
{
    // A terminal whose Home is the VT220's Insert number: its own string decides.
    KeyDecoder::KeyStrings odd = {{"khome", "\033[2~"}, {"kf1", "\033[5~"}};
    // By the built-in forms these would be Ins, PgUp and Del, 52, 49 and 53. The first two are
    // overridden to Home and F1; the third has no entry in the table and keeps its built-in
    // meaning.
    EXPECT_EQ(describe(decode(odd, {"\x1b[2~\x1b[5~\x1b[3~"})), "47:00 3B:00 53:00");
}

// Pins down the timing around Esc, with the decoder on its default key strings. The numbers assume
// an Esc delay of 50 ms, so changing that constant means changing the times here.
TEST(KeyDecoder, LoneEscIsDecidedByTheDelay)
{
    using Ms = std::uint64_t;
    // Turns "no key yet" into "none", so it can be told apart from a key in a failure message.
    auto text
        = [](std::optional<BiosKey> key) { return key ? describe({*key}) : std::string("none"); };
    {
        SCOPED_TRACE("Esc alone");
        KeyDecoder decoder;
        // An idle decoder has no deadline, whatever the time.
        EXPECT_EQ(decoder.msUntilDecided(0), -1);
        decoder.feed(0x1B, 100);
        EXPECT_EQ(text(decoder.next(110)), "none");
        // Esc came at 100 and is settled at 150, so at 110 there are 40 ms left to wait.
        EXPECT_EQ(decoder.msUntilDecided(110), 40);
        // The last millisecond at which a following byte could still join the Esc.
        EXPECT_EQ(text(decoder.next(149)), "none");
        // Zero, unlike -1, says that a key is ready to be taken now.
        EXPECT_EQ(decoder.msUntilDecided(150), 0);
        // A lone Esc carries the character code 1Bh; Alt-Esc further down has the same scan code
        // with a zero character.
        EXPECT_EQ(text(decoder.next(150)), "01:1B");
        EXPECT_EQ(decoder.msUntilDecided(150), -1);
    }
    {
        SCOPED_TRACE("a key within the delay makes Alt");
        KeyDecoder decoder;
        decoder.feed(0x1B, 100);
        decoder.feed('a', 140);
        // Once the second byte arrives the pair is complete, and the rest of the delay isn't
        // waited out.
        EXPECT_EQ(decoder.msUntilDecided(140), 0);
        EXPECT_EQ(text(decoder.next(140)), "1E:00");
        // Asking much later shows that the Esc was used up by Alt-a and isn't reported a second
        // time.
        EXPECT_EQ(text(decoder.next(Ms(1000))), "none");
    }
    {
        SCOPED_TRACE("a key after the delay is a key of its own");
        KeyDecoder decoder;
        decoder.feed(0x1B, 100);
        // Exactly 50 ms after the Esc, which already counts as too late. next isn't called between
        // the two feeds, so the arrival times alone must separate the keys.
        decoder.feed('a', 150);
        EXPECT_EQ(text(decoder.next(150)), "01:1B");
        EXPECT_EQ(text(decoder.next(150)), "1E:61");
    }
    {
        SCOPED_TRACE("Esc [ with nothing after it is Alt-[");
        KeyDecoder decoder;
        decoder.feed(0x1B, 100);
        decoder.feed('[', 101);
        EXPECT_EQ(text(decoder.next(150)), "none");
        // The delay runs from the latest byte: "[" came at 101, so the decision falls at 151 and
        // not at 150.
        EXPECT_EQ(decoder.msUntilDecided(150), 1);
        EXPECT_EQ(text(decoder.next(151)), "1A:00");
    }
    {
        SCOPED_TRACE("Esc O with nothing after it is Alt-O");
        KeyDecoder decoder;
        decoder.feed(0x1B, 100);
        decoder.feed('O', 100);
        // Esc O also begins the SS3 keys, so it is held like Esc [ and becomes a key of its own
        // when nothing follows.
        EXPECT_EQ(text(decoder.next(200)), "18:00");
    }
    {
        SCOPED_TRACE("a cut-off sequence is swallowed, what follows is typed");
        KeyDecoder decoder;
        for (char byte : std::string("\x1b[1;"))
            decoder.feed(static_cast<std::uint8_t>(byte), 100);
        // Unlike a bare Esc [, a sequence that already has parameters gives no key when it times
        // out.
        EXPECT_EQ(text(decoder.next(200)), "none");
        EXPECT_EQ(decoder.msUntilDecided(200), -1);
        decoder.feed('A', 300);
        // Had the begun sequence been kept, this 'A' would have completed it as a cursor key.
        EXPECT_EQ(text(decoder.next(300)), "1E:41");
    }
    {
        SCOPED_TRACE("Esc Esc with nothing after it is Alt-Esc");
        KeyDecoder decoder;
        decoder.feed(0x1B, 100);
        decoder.feed(0x1B, 100);
        // The second Esc may be the start of a sequence with the Alt prefix, so the pair waits out
        // the delay as well.
        EXPECT_EQ(text(decoder.next(149)), "none");
        EXPECT_EQ(text(decoder.next(150)), "01:00");
    }
}

// The Esc delay is for Esc sequences: a UTF-8 character that the terminal sends in two reads is
// one key however long the second read takes, up to the character's own delay.
TEST(KeyDecoder, AUtf8CharacterWaitsForItsBytesPastTheEscDelay)
{
    constexpr std::uint64_t Start = 100;
    // The first millisecond at which an incomplete character is given up; Limit - 1 is the last at
    // which it can still be completed.
    constexpr std::uint64_t Limit = Start + KeyDecoder::CharacterDelayMs;
    struct Case {
        const char* name;
        std::string first; // fed at Start
        std::string rest; // fed at restMs, when not empty
        // Has no effect when rest is empty, hence the 0 in those rows.
        std::uint64_t restMs;
        std::uint64_t askedMs; // when the key is asked for
        const char* expected;
    };
    // The rows come in pairs around the limit: C3h alone gives nothing at Limit - 1 and 54:00 at
    // Limit. When 'a' arrives at Limit the stale byte is refused first and 'a' is then typed as
    // usual.
    const Case cases[] = {
        {"a two-byte character, its second byte 100 ms later", "\xc3", "\xa9", Start + 100,
            Start + 100, "00:82"},
        {"a three-byte character split after its first byte", "\xe2", "\x94\x80", Start + 100,
            Start + 100, "00:C4"},
        {"a three-byte character split after its second byte", "\xe2\x94", "\x80", Limit - 1,
            Limit - 1, "00:C4"},
        {"a character whose rest never comes, before its delay", "\xc3", "", 0, Limit - 1, "none"},
        {"a character whose rest never comes, at its delay", "\xc3", "", 0, Limit, "54:00"},
        {"a character whose rest comes too late: refused, then what came", "\xc3", "a", Limit,
            Limit, "54:00 1E:61"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        for (char byte : c.first)
            decoder.feed(static_cast<std::uint8_t>(byte), Start);
        // Asked before the rest is fed, at the moment a lone Esc would be settled. A result above
        // zero shows that the character is still being waited for.
        EXPECT_GT(decoder.msUntilDecided(Start + KeyDecoder::EscapeDelayMs), 0)
            << "decided at the Esc delay";
        for (char byte : c.rest)
            decoder.feed(static_cast<std::uint8_t>(byte), c.restMs);
        std::vector<BiosKey> keys;
        while (std::optional<BiosKey> key = decoder.next(c.askedMs))
            keys.push_back(*key);
        EXPECT_EQ(keys.empty() ? std::string("none") : describe(keys), c.expected);
    }
}

TEST(KeyDecoder, AsksForTheKeyCapabilitiesItKnows)
{
    // Both iterators must belong to one sequence, so capabilityNames has to refer to the same
    // container on both calls; returning a fresh one by value would break this line.
    std::vector<std::string> names(
        KeyDecoder::capabilityNames().begin(), KeyDecoder::capabilityNames().end());
    // A sample rather than the full list: a name missing from capabilityNames is one a caller
    // wouldn't know to look up.
    for (const char* name :
        {"kcub1", "kLFT5", "khome", "kf1", "kf60", "kich1", "kdch1", "kpp", "knp", "kcbt", "kbs"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

} // namespace
} // namespace tidemark
