#include "support/ConsoleFuzzChecks.h"

#include "platform/twins/MemoryTerminal.h"
#include "runtime/console/KeyDecoder.h"
#include "runtime/console/KeyTranslation.h"
#include "support/EditorKeyText.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace tidemark::test {

namespace {

// The longest the decoder holds bytes back: a silence this long decides everything.
constexpr std::uint64_t DelayMs = std::max(KeyDecoder::EscapeDelayMs, KeyDecoder::CharacterDelayMs);
// The bytes of one burst come closer together than the shortest delay, an Esc sequence's.
constexpr std::uint64_t BurstGapMs = KeyDecoder::EscapeDelayMs;

// What the line editor gets from a key: a key, or nothing when it is dropped.
using Outcome = std::optional<EditorKey>;

constexpr Outcome character(std::uint8_t byte)
{
    return EditorKey::character(byte);
}
constexpr Outcome edit(EditCode code)
{
    return EditorKey::edit(code);
}
constexpr Outcome function(std::uint8_t code)
{
    return EditorKey::function(code);
}
constexpr Outcome Refused = EditorKey::refused();
constexpr Outcome Dropped = std::nullopt;

// A key as a terminal sends it, and what it must become. Some keys are decided only by the
// silence after them: a lone Esc, or bytes that start a longer sequence.
struct TerminalKey {
    std::string_view bytes;
    Outcome outcome;
    bool needsSilence = false;
};

using namespace std::string_view_literals;

constexpr TerminalKey key(std::string_view bytes, Outcome outcome, bool needsSilence = false)
{
    return {bytes, outcome, needsSilence};
}

// clang-format off
constexpr TerminalKey TerminalKeys[] = {
    // Control bytes: Ctrl-letters, Backspace as 7Fh, and the few that stay characters.
    key("\x00"sv, Refused), // Ctrl-2
    key("\x01"sv, character(0x01)), // Ctrl-A
    key("\x02"sv, edit(EditCode::WordLeft)), // Ctrl-B
    key("\x03"sv, edit(EditCode::Break)), // Ctrl-C
    key("\x04"sv, character(0x04)),
    key("\x05"sv, edit(EditCode::EraseToEnd)),
    key("\x06"sv, edit(EditCode::WordRight)),
    key("\x07"sv, edit(EditCode::CtrlG)),
    key("\x08"sv, edit(EditCode::DeleteLeft)),
    key("\x09"sv, edit(EditCode::Tab)),
    key("\x0A"sv, edit(EditCode::LineFeed)),
    key("\x0B"sv, edit(EditCode::ToStart)),
    key("\x0C"sv, edit(EditCode::CtrlHome)),
    key("\x0D"sv, edit(EditCode::Accept)),
    key("\x0E"sv, edit(EditCode::ToEnd)),
    key("\x0F"sv, character(0x0F)),
    key("\x10"sv, character(0x10)),
    key("\x11"sv, character(0x11)), // Ctrl-Q: no flow control
    key("\x12"sv, edit(EditCode::SwitchInsert)),
    key("\x13"sv, character(0x13)), // Ctrl-S
    key("\x14"sv, edit(EditCode::SwitchKeyLabels)),
    key("\x15"sv, edit(EditCode::EraseLine)),
    key("\x1A"sv, character(0x1A)), // Ctrl-Z
    key("\x1C"sv, edit(EditCode::CursorRight)),
    key("\x1D"sv, edit(EditCode::CursorLeft)),
    key("\x1E"sv, edit(EditCode::CursorUp)),
    key("\x1F"sv, edit(EditCode::CursorDown)),
    key("\x7F"sv, edit(EditCode::DeleteLeft)), // Backspace
    // Printable ASCII.
    key(" "sv, character(' ')),
    key("a"sv, character('a')),
    key("Z"sv, character('Z')),
    key("0"sv, character('0')),
    key("["sv, character('[')),
    key("O"sv, character('O')),
    key("~"sv, character('~')),
    // UTF-8: code page 437 characters, the top of the set, the one it drops, the enhanced
    // keyboard's prefixes, and characters it refuses.
    key("\xC3\xA9"sv, character(0x82)), // e acute
    key("\xE2\x94\x80"sv, character(0xC4)), // box drawing
    key("\xE2\x8C\x82"sv, character(0x7F)), // house, the glyph of 7Fh
    key("\xC3\x87"sv, character(0x80)), // C cedilla, 80h
    key("\xE2\x96\xA0"sv, character(0xFE)), // black square, FEh
    key("\xC2\xA0"sv, character(0xFF)), // no-break space, FFh
    key("\xC2\xB2"sv, Dropped), // superscript two, FDh
    key("\xCE\xB1"sv, Dropped), // alpha, E0h
    key("\xE2\x89\xA1"sv, Dropped), // identical to, F0h
    key("\xE2\x98\xBA"sv, Refused), // smiling face: the glyph of 01h is no control byte
    key("\xE2\x99\xAA"sv, Refused), // note: the glyph of 0Dh is no Enter
    key("\xE2\x82\xAC"sv, Refused), // euro sign: not in the set
    key("\xF0\x9F\x98\x80"sv, Refused), // four bytes
    key("\x80"sv, Refused), // a continuation byte alone
    key("\xFF"sv, Refused), // never UTF-8
    key("\xC3"sv, Refused, true), // cut off
    key("\xE2\x96"sv, Refused, true),
    // Cursor keys in both introducers; Shift alone changes no grey key.
    key("\033[A"sv, edit(EditCode::CursorUp)),
    key("\033[B"sv, edit(EditCode::CursorDown)),
    key("\033[C"sv, edit(EditCode::CursorRight)),
    key("\033[D"sv, edit(EditCode::CursorLeft)),
    key("\033OA"sv, edit(EditCode::CursorUp)),
    key("\033OD"sv, edit(EditCode::CursorLeft)),
    key("\033[1;2A"sv, edit(EditCode::CursorUp)),
    key("\033[H"sv, edit(EditCode::ToStart)),
    key("\033[F"sv, edit(EditCode::ToEnd)),
    key("\033OH"sv, edit(EditCode::ToStart)),
    key("\033OF"sv, edit(EditCode::ToEnd)),
    key("\033[1~"sv, edit(EditCode::ToStart)),
    key("\033[4~"sv, edit(EditCode::ToEnd)),
    key("\033[7~"sv, edit(EditCode::ToStart)), // rxvt
    key("\033[8~"sv, edit(EditCode::ToEnd)),
    key("\033[2~"sv, edit(EditCode::SwitchInsert)), // Ins
    key("\033[3~"sv, edit(EditCode::DeleteAtCursor)), // Del
    key("\033[5~"sv, Refused), // PgUp
    key("\033[6~"sv, Refused), // PgDn
    // Ctrl forms.
    key("\033[1;5D"sv, edit(EditCode::WordLeft)),
    key("\033[1;5C"sv, edit(EditCode::WordRight)),
    key("\033Od"sv, edit(EditCode::WordLeft)), // rxvt Ctrl-Left
    key("\033[1;5H"sv, edit(EditCode::CtrlHome)),
    key("\033[1;5F"sv, edit(EditCode::EraseToEnd)),
    key("\033[5;5~"sv, Refused), // Ctrl-PgUp
    key("\033[6;5~"sv, edit(EditCode::CtrlPageDown)), // Ctrl-PgDn
    key("\033[1;5A"sv, Dropped), // Ctrl-Up
    key("\033[1;5B"sv, Dropped),
    key("\033[3^"sv, Dropped), // rxvt Ctrl-Del
    key("\033[2$"sv, edit(EditCode::SwitchInsert)), // rxvt Shift-Ins
    // Function keys and their forms.
    key("\033OP"sv, function(0x20)),
    key("\033OQ"sv, function(0x21)),
    key("\033OR"sv, function(0x22)),
    key("\033OS"sv, function(0x23)),
    key("\033[[A"sv, function(0x20)), // Linux console F1
    key("\033[[E"sv, function(0x24)), // Linux console F5
    key("\033[11~"sv, function(0x20)),
    key("\033[15~"sv, function(0x24)),
    key("\033[17~"sv, function(0x25)),
    key("\033[18~"sv, function(0x26)),
    key("\033[19~"sv, function(0x27)),
    key("\033[20~"sv, function(0x28)),
    key("\033[21~"sv, function(0x29)),
    key("\033[23~"sv, function(0x2A)),
    key("\033[24~"sv, function(0x2B)),
    key("\033[23;2~"sv, function(0x2C)),
    key("\033[24;2~"sv, function(0x2D)),
    key("\033[23;5~"sv, function(0x2E)),
    key("\033[24;5~"sv, function(0x2F)),
    key("\033[23;3~"sv, function(0x30)),
    key("\033[24;3~"sv, function(0x31)),
    key("\033[1;2P"sv, Refused), // Shift-F1
    key("\033[15;5~"sv, Refused), // Ctrl-F5
    key("\033[1;3S"sv, Refused), // Alt-F4
    key("\033[25~"sv, Refused), // Shift-F3
    key("\033[Z"sv, Refused), // Shift-Tab
    // Alt as an Esc prefix.
    key("\033a"sv, function('A')),
    key("\033b"sv, function('B')),
    key("\033c"sv, function('C')),
    key("\033d"sv, function('D')),
    key("\033e"sv, function('E')),
    key("\033f"sv, function('F')),
    key("\033g"sv, function('G')),
    key("\033h"sv, function('H')),
    key("\033i"sv, function('I')),
    key("\033j"sv, function('J')),
    key("\033k"sv, function('K')),
    key("\033l"sv, function('L')),
    key("\033m"sv, function('M')),
    key("\033n"sv, function('N')),
    key("\033o"sv, function('O')),
    key("\033p"sv, function('P')),
    key("\033q"sv, function('Q')),
    key("\033r"sv, function('R')),
    key("\033s"sv, function('S')),
    key("\033t"sv, function('T')),
    key("\033u"sv, function('U')),
    key("\033v"sv, function('V')),
    key("\033w"sv, function('W')),
    key("\033x"sv, function('X')),
    key("\033y"sv, function('Y')),
    key("\033z"sv, function('Z')),
    key("\033Q"sv, function('Q')),
    key("\0331"sv, Refused), // Alt-1
    key("\0330"sv, Refused),
    key("\033-"sv, Refused),
    key("\033="sv, Refused),
    key("\033 "sv, character(' ')), // Alt-Space
    key("\033\x0D"sv, Dropped), // Alt-Enter
    key("\033\x7F"sv, Dropped), // Alt-Backspace
    key("\033\033[A"sv, Dropped), // Alt-Up
    key("\033\033[1;5C"sv, Dropped),
    // Sequences that are no key: swallowed whole.
    key("\033[99~"sv, Dropped),
    key("\033[12;40R"sv, Dropped), // a cursor position report
    key("\033[?1;2c"sv, Dropped), // device attributes
    key("\033[1;3A"sv, Dropped), // Alt-Up
    key("\033[200~"sv, Dropped), // bracketed paste start
    // Decided by the silence after them.
    key("\033"sv, edit(EditCode::EraseLine), true), // Esc
    key("\033\033"sv, Dropped, true), // Alt-Esc
    key("\033O"sv, function('O'), true), // Alt-O
    key("\033["sv, Dropped, true), // Alt-[
    key("\033[1;5"sv, Dropped, true), // a sequence cut off
    key("\033\xC3"sv, Dropped, true), // Alt with a character cut off
};
// clang-format on

// Key strings of the terminals under test.
const KeyDecoder::KeyStrings LinuxConsoleKeys = {
    {"kcuu1", "\033[A"},
    {"kcud1", "\033[B"},
    {"kcuf1", "\033[C"},
    {"kcub1", "\033[D"},
    {"khome", "\033[1~"},
    {"kend", "\033[4~"},
    {"kich1", "\033[2~"},
    {"kdch1", "\033[3~"},
    {"kf1", "\033[[A"},
    {"kf5", "\033[[E"},
    {"kf6", "\033[17~"},
    {"kf13", "\033[25~"},
    {"kbs", "\x7F"},
};
const KeyDecoder::KeyStrings RxvtKeys = {
    {"khome", "\033[7~"},
    {"kend", "\033[8~"},
    {"kf1", "\033[11~"},
    {"kf4", "\033[14~"},
    {"kcbt", "\033[Z"},
    {"kbs", "\x08"},
};

KeyDecoder::KeyStrings keyStringsFor(int choice)
{
    switch (choice) {
    case 1: {
        MemoryTerminal xterm;
        KeyDecoder::KeyStrings strings;
        for (const char* name : KeyDecoder::capabilityNames()) {
            if (std::string value = xterm.capability(name); !value.empty())
                strings.emplace(name, std::move(value));
        }
        return strings;
    }
    case 2:
        return LinuxConsoleKeys;
    case 3:
        return RxvtKeys;
    default:
        return {};
    }
}

// A byte and when it arrives.
struct Arrival {
    std::uint8_t byte = 0;
    std::uint64_t ms = 0;
};

// A stretch of bytes less than the delay apart; silence follows it.
struct Burst {
    std::vector<Arrival> bytes;
    bool raw = false; // holds raw bytes, with no expected keys
    std::vector<Outcome> expected;
};

// When the caller asks the decoder for keys.
enum class Asking { AfterEveryByte, AfterEveryBurst, AtRandomPoints };

struct Run {
    std::vector<BiosKey> keys;
    std::string failure;
    // Whether each asking also checks what the decoder says about waiting (on a copy of it).
    bool checksWaits = false;
};

// Small random numbers for the timing and the asking points, from the input's first byte.
class Random {
public:
    explicit Random(std::uint32_t seed)
        : m_state(seed * 2654435761U + 1)
    {
    }
    std::uint32_t below(std::uint32_t count)
    {
        m_state = m_state * 1103515245U + 12345U;
        return (m_state >> 16) % count;
    }

private:
    std::uint32_t m_state = 1;
};

// Takes every key that is ready at `nowMs`, then checks what the decoder asks its caller to do:
// wait at most the delay, and after that wait find every held byte decided.
void takeKeys(KeyDecoder& decoder, std::uint64_t nowMs, Run& run)
{
    while (std::optional<BiosKey> key = decoder.next(nowMs))
        run.keys.push_back(*key);
    if (!run.checksWaits)
        return;
    int waitMs = decoder.msUntilDecided(nowMs);
    if (waitMs == 0 || waitMs > static_cast<int>(DelayMs) || waitMs < -1) {
        run.failure
            = "after taking every key the decoder asks to wait " + std::to_string(waitMs) + " ms";
        return;
    }
    KeyDecoder later = decoder;
    std::uint64_t thenMs = nowMs + (waitMs < 0 ? 10 * DelayMs : static_cast<std::uint64_t>(waitMs));
    while (later.next(thenMs)) {
        if (waitMs < 0) {
            run.failure = "a key came later although the decoder asked for no wait";
            return;
        }
    }
    if (later.msUntilDecided(thenMs) != -1)
        run.failure = "bytes still held back after the wait the decoder asked for";
}

Run decodeBursts(const std::vector<Burst>& bursts, const KeyDecoder::KeyStrings& strings,
    Asking asking, std::uint32_t seed, bool checksWaits = false)
{
    KeyDecoder decoder(strings);
    Random random(seed);
    Run run;
    run.checksWaits = checksWaits;
    for (std::size_t b = 0; b < bursts.size() && run.failure.empty(); ++b) {
        const std::vector<Arrival>& bytes = bursts[b].bytes;
        for (std::size_t i = 0; i < bytes.size() && run.failure.empty(); ++i) {
            decoder.feed(bytes[i].byte, bytes[i].ms);
            bool lastOfBurst = i + 1 == bytes.size();
            std::uint64_t nextMs = lastOfBurst ? bytes[i].ms + DelayMs : bytes[i + 1].ms;
            switch (asking) {
            case Asking::AfterEveryByte:
                takeKeys(decoder, bytes[i].ms, run);
                break;
            case Asking::AfterEveryBurst:
                if (lastOfBurst)
                    takeKeys(decoder, bytes[i].ms, run);
                break;
            case Asking::AtRandomPoints:
                if (random.below(3) == 0) {
                    auto span = static_cast<std::uint32_t>(nextMs - bytes[i].ms + 1);
                    takeKeys(decoder, bytes[i].ms + random.below(span), run);
                }
                break;
            }
        }
        // The silence after the burst: everything is decided once the delay has passed.
        if (!bytes.empty() && run.failure.empty()
            && (asking != Asking::AtRandomPoints || random.below(2))) {
            std::uint64_t quietMs = bytes.back().ms + DelayMs;
            takeKeys(decoder, quietMs, run);
            if (run.failure.empty() && decoder.msUntilDecided(quietMs) != -1)
                run.failure = "bytes held back after the delay of silence";
        }
    }
    if (run.failure.empty() && !bursts.empty() && !bursts.back().bytes.empty())
        takeKeys(decoder, bursts.back().bytes.back().ms + DelayMs, run);
    return run;
}

std::string describe(const std::vector<BiosKey>& keys)
{
    std::string text;
    for (const BiosKey& key : keys) {
        char pair[8];
        std::snprintf(pair, sizeof pair, " %02X:%02X", key.scanCode, key.charCode);
        text += pair;
    }
    return text;
}

std::string describe(const std::vector<Outcome>& outcomes)
{
    std::string text;
    for (const Outcome& outcome : outcomes)
        text += " " + describeKey(*outcome);
    return text;
}

// The places in a burst after which the decoder holds nothing back once it has given its keys.
std::vector<std::size_t> decidedPoints(const Burst& burst, const KeyDecoder::KeyStrings& strings)
{
    KeyDecoder decoder(strings);
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i + 1 < burst.bytes.size(); ++i) {
        decoder.feed(burst.bytes[i].byte, burst.bytes[i].ms);
        while (decoder.next(burst.bytes[i].ms)) { }
        if (decoder.msUntilDecided(burst.bytes[i].ms) == -1)
            points.push_back(i + 1);
    }
    return points;
}

std::vector<Burst> readBursts(FuzzInput& in, Random& random)
{
    std::vector<Burst> bursts(1);
    std::uint64_t nowMs = 1000;
    auto endBurst = [&](std::uint64_t extraMs) {
        if (bursts.back().bytes.empty())
            return;
        nowMs = bursts.back().bytes.back().ms + DelayMs + extraMs;
        bursts.emplace_back();
    };
    auto arrive = [&](std::uint8_t byte) {
        Burst& burst = bursts.back();
        if (!burst.bytes.empty()) {
            // Mostly together, sometimes up to just under the delay apart.
            nowMs += random.below(4) == 0 ? random.below(BurstGapMs) : 0;
        }
        burst.bytes.push_back({byte, nowMs});
    };
    while (!in.atEnd()) {
        std::uint8_t piece = in.next();
        if (piece < 0xC0) {
            const TerminalKey& key = TerminalKeys[piece % std::size(TerminalKeys)];
            for (char c : key.bytes)
                arrive(static_cast<std::uint8_t>(c));
            bursts.back().expected.push_back(key.outcome);
            if (key.needsSilence)
                endBurst(0);
        } else if (piece < 0xF0) {
            // Raw bytes start a burst of their own, which has no expected keys.
            if (!bursts.back().raw)
                endBurst(0);
            int count = piece - 0xBF;
            for (int i = 0; i < count && !in.atEnd(); ++i)
                arrive(in.next());
            bursts.back().raw = true;
        } else {
            endBurst(static_cast<std::uint64_t>(piece & 0x0F) * 10);
        }
    }
    if (bursts.back().bytes.empty())
        bursts.pop_back();
    return bursts;
}

} // namespace

std::string checkKeyDecoder(std::span<const std::uint8_t> input)
{
    FuzzInput in(input);
    std::uint8_t setup = in.next();
    KeyDecoder::KeyStrings strings = keyStringsFor(setup & 0x03);
    Random random(setup >> 2);
    std::vector<Burst> bursts = readBursts(in, random);

    Run reference = decodeBursts(bursts, strings, Asking::AfterEveryByte, 0, true);
    if (!reference.failure.empty())
        return reference.failure + " (keys asked for after every byte)";
    for (Asking asking : {Asking::AfterEveryBurst, Asking::AtRandomPoints}) {
        Run run = decodeBursts(bursts, strings, asking, setup, true);
        if (!run.failure.empty())
            return run.failure;
        if (run.keys != reference.keys)
            return "the keys depend on when they are asked for:" + describe(run.keys) + " against"
                + describe(reference.keys);
    }

    std::vector<BiosKey> together;
    for (const Burst& burst : bursts) {
        Run alone = decodeBursts({burst}, strings, Asking::AfterEveryByte, 0);
        together.insert(together.end(), alone.keys.begin(), alone.keys.end());
        // Where nothing is held back, nothing carries over either: the bytes before and after
        // that place give the same keys apart as together.
        std::vector<std::size_t> points = decidedPoints(burst, strings);
        if (!points.empty()) {
            std::size_t point = points[random.below(static_cast<std::uint32_t>(points.size()))];
            Burst before;
            before.bytes.assign(
                burst.bytes.begin(), burst.bytes.begin() + static_cast<long>(point));
            Burst after;
            after.bytes.assign(burst.bytes.begin() + static_cast<long>(point), burst.bytes.end());
            std::vector<BiosKey> apart
                = decodeBursts({before}, strings, Asking::AfterEveryByte, 0).keys;
            std::vector<BiosKey> rest
                = decodeBursts({after}, strings, Asking::AfterEveryByte, 0).keys;
            apart.insert(apart.end(), rest.begin(), rest.end());
            if (apart != alone.keys)
                return "the keys after a place where nothing was held back depend on the bytes "
                       "before it";
        }
        if (burst.raw) {
            if (alone.keys.size() > burst.bytes.size())
                return std::to_string(burst.bytes.size()) + " raw bytes gave "
                    + std::to_string(alone.keys.size()) + " keys";
            continue;
        }
        std::vector<Outcome> got;
        for (const BiosKey& key : alone.keys) {
            if (Outcome outcome = translateKeyboardKey(key, true))
                got.push_back(outcome);
        }
        std::vector<Outcome> wanted;
        for (const Outcome& outcome : burst.expected) {
            if (outcome)
                wanted.push_back(outcome);
        }
        if (got != wanted)
            return "a burst of known keys gave" + describe(got) + " instead of" + describe(wanted)
                + " (decoded" + describe(alone.keys) + ")";
    }
    if (together != reference.keys)
        return "bursts decoded alone give other keys than within the whole input";
    return {};
}

} // namespace tidemark::test
