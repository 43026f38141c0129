#include "runtime/console/KeyDecoder.h"

#include <array>
#include <cassert>

#include "text/Cp437.h"
#include "text/Utf8Decoder.h"

// Terminal facts this decoder relies on:
// - Control keys arrive as their bytes 00h-1Fh; Backspace sends 7Fh or 08h, Enter 0Dh.
// - Cursor and function keys arrive as CSI (ESC [) or SS3 (ESC O) sequences: a letter after
//   "CSI", "SS3" or "CSI 1;m" (xterm), a number before "~" (VT220, xterm, tmux), rxvt's "$", "^"
//   and "@" endings for Shift, Ctrl and Ctrl-Shift, and the Linux console's "CSI [ A" to "[ E".
// - The modifier parameter m is 1 + the sum of Shift 1, Alt 2, Ctrl 4, Meta 8.
// - Alt is sent as an Esc before the key; a lone Esc is the Esc key only once no byte follows
//   within a short delay.
// - Text arrives as UTF-8.

namespace tidemark {

namespace {

constexpr std::uint8_t Esc = 0x1B;

constexpr std::uint8_t Shift = 1;
constexpr std::uint8_t Alt = 2;
constexpr std::uint8_t Ctrl = 4;
constexpr std::uint8_t Meta = 8;

using Key = KeyDecoder::TerminalKey;
using ModifiedKey = KeyDecoder::ModifiedKey;

} // namespace

// The PC keys that terminals send as sequences, plus the control keys that Alt can modify.
enum class KeyDecoder::TerminalKey : std::uint8_t {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Tab,
    Backspace,
    Enter,
    Escape,
};

namespace {

// The scan codes of each key alone and with one of Shift, Ctrl or Alt, as an enhanced keyboard
// BIOS reports them; 00h where the PC has no such key. Combinations of two modifiers have none.
struct PcKey {
    std::uint8_t plain = 0;
    std::uint8_t shift = 0;
    std::uint8_t ctrl = 0;
    std::uint8_t alt = 0;
    std::uint8_t plainChar = 0; // the character code of the key alone
};

constexpr std::array<PcKey, 26> PcKeys = {{
    // Cursor block, in the order of Key. Shift does not change the grey keys.
    {0x48, 0x48, 0x8D, 0x98}, // Up
    {0x50, 0x50, 0x91, 0xA0}, // Down
    {0x4D, 0x4D, 0x74, 0x9D}, // Right
    {0x4B, 0x4B, 0x73, 0x9B}, // Left
    {0x47, 0x47, 0x77, 0x97}, // Home
    {0x4F, 0x4F, 0x75, 0x9F}, // End
    {0x52, 0x52, 0x92, 0xA2}, // Ins
    {0x53, 0x53, 0x93, 0xA3}, // Del
    {0x49, 0x49, 0x84, 0x99}, // PgUp
    {0x51, 0x51, 0x76, 0xA1}, // PgDn
    // F1-F10, F11, F12.
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    // Control keys: plain they are bytes; with Alt the BIOS gives them without a character.
    {0x0F, 0x0F, 0x94, 0xA5, 0x09}, // Tab (Shift-Tab has no character)
    {0x0E, 0x0E, 0x00, 0x0E, 0x08}, // Backspace
    {0x1C, 0x1C, 0x1C, 0x1C, 0x0D}, // Enter (Ctrl-Enter is the line feed)
    {0x01, 0x01, 0x00, 0x01, 0x1B}, // Esc
}};

std::optional<BiosKey> pcKey(ModifiedKey combo)
{
    const PcKey& key = PcKeys[static_cast<std::size_t>(combo.key)];
    BiosKey result;
    switch (combo.modifiers) {
    case 0:
        result = {key.plain, key.plainChar};
        break;
    case Shift:
        result = {key.shift, combo.key == Key::Tab ? std::uint8_t(0x00) : key.plainChar};
        break;
    case Ctrl:
        result = {key.ctrl, combo.key == Key::Enter ? std::uint8_t(0x0A) : std::uint8_t(0x00)};
        break;
    case Alt:
        result = {key.alt, 0x00};
        break;
    default:
        return std::nullopt;
    }
    if (result.scanCode == 0x00)
        return std::nullopt;
    return result;
}

enum class Introducer : std::uint8_t { Csi, Ss3, Both };

// Sequences ended by a letter: "CSI A", "SS3 A", and with a modifier "CSI 1;5A".
struct LetterKey {
    char final = 0;
    Introducer introducer = Introducer::Both;
    Key key = Key::Up;
    std::uint8_t modifiers = 0;
};

constexpr LetterKey LetterKeys[] = {
    // Cursor keys, Home and End: xterm and tmux send CSI, and SS3 in keypad-transmit mode.
    {'A', Introducer::Both, Key::Up},
    {'B', Introducer::Both, Key::Down},
    {'C', Introducer::Both, Key::Right},
    {'D', Introducer::Both, Key::Left},
    {'H', Introducer::Both, Key::Home},
    {'F', Introducer::Both, Key::End},
    // F1-F4: xterm sends SS3 P to S alone and CSI 1;m P to S with a modifier.
    {'P', Introducer::Both, Key::F1},
    {'Q', Introducer::Both, Key::F2},
    {'R', Introducer::Both, Key::F3},
    {'S', Introducer::Both, Key::F4},
    // Shift-Tab.
    {'Z', Introducer::Csi, Key::Tab, Shift},
    // rxvt: Shift-cursor keys as CSI a to d, Ctrl-cursor keys as SS3 a to d.
    {'a', Introducer::Csi, Key::Up, Shift},
    {'b', Introducer::Csi, Key::Down, Shift},
    {'c', Introducer::Csi, Key::Right, Shift},
    {'d', Introducer::Csi, Key::Left, Shift},
    {'a', Introducer::Ss3, Key::Up, Ctrl},
    {'b', Introducer::Ss3, Key::Down, Ctrl},
    {'c', Introducer::Ss3, Key::Right, Ctrl},
    {'d', Introducer::Ss3, Key::Left, Ctrl},
};

// Sequences "CSI n ~", and rxvt's "CSI n $", "CSI n ^", "CSI n @".
struct NumberKey {
    int number = 0;
    Key key = Key::Up;
    std::uint8_t modifiers = 0;
};

constexpr NumberKey NumberKeys[] = {
    // Editing keys of the VT220; Find and Select stand for Home and End (tmux, Linux console).
    {1, Key::Home},
    {2, Key::Insert},
    {3, Key::Delete},
    {4, Key::End},
    {5, Key::PageUp},
    {6, Key::PageDown},
    // Home and End: rxvt.
    {7, Key::Home},
    {8, Key::End},
    // F1-F4: rxvt and PuTTY.
    {11, Key::F1},
    {12, Key::F2},
    {13, Key::F3},
    {14, Key::F4},
    // F5-F12: xterm, VT220, Linux console.
    {15, Key::F5},
    {17, Key::F6},
    {18, Key::F7},
    {19, Key::F8},
    {20, Key::F9},
    {21, Key::F10},
    {23, Key::F11},
    {24, Key::F12},
    // Shift-F3 to Shift-F10: Linux console and rxvt (the VT220's F13-F20).
    {25, Key::F3, Shift},
    {26, Key::F4, Shift},
    {28, Key::F5, Shift},
    {29, Key::F6, Shift},
    {31, Key::F7, Shift},
    {32, Key::F8, Shift},
    {33, Key::F9, Shift},
    {34, Key::F10, Shift},
};

// F1-F5 of the Linux console: "CSI [ A" to "CSI [ E".
constexpr Key LinuxConsoleKeys[] = {Key::F1, Key::F2, Key::F3, Key::F4, Key::F5};

// The terminfo key strings the decoder asks for, and the keys they stand for.
struct NamedKey {
    const char* name = nullptr;
    Key key = Key::Up;
    std::uint8_t modifiers = 0;
};

constexpr NamedKey NamedKeys[] = {
    // Cursor keys.
    {"kcuu1", Key::Up},
    {"kcud1", Key::Down},
    {"kcuf1", Key::Right},
    {"kcub1", Key::Left},
    {"kUP5", Key::Up, Ctrl},
    {"kDN5", Key::Down, Ctrl},
    {"kRIT5", Key::Right, Ctrl},
    {"kLFT5", Key::Left, Ctrl},
    // Editing keys.
    {"khome", Key::Home},
    {"kend", Key::End},
    {"kHOM5", Key::Home, Ctrl},
    {"kEND5", Key::End, Ctrl},
    {"kich1", Key::Insert},
    {"kdch1", Key::Delete},
    {"kpp", Key::PageUp},
    {"knp", Key::PageDown},
    {"kPRV5", Key::PageUp, Ctrl},
    {"kNXT5", Key::PageDown, Ctrl},
    {"kcbt", Key::Tab, Shift},
    {"kbs", Key::Backspace},
    // F1-F12.
    {"kf1", Key::F1},
    {"kf2", Key::F2},
    {"kf3", Key::F3},
    {"kf4", Key::F4},
    {"kf5", Key::F5},
    {"kf6", Key::F6},
    {"kf7", Key::F7},
    {"kf8", Key::F8},
    {"kf9", Key::F9},
    {"kf10", Key::F10},
    {"kf11", Key::F11},
    {"kf12", Key::F12},
    // Shift-F1 to Shift-F12.
    {"kf13", Key::F1, Shift},
    {"kf14", Key::F2, Shift},
    {"kf15", Key::F3, Shift},
    {"kf16", Key::F4, Shift},
    {"kf17", Key::F5, Shift},
    {"kf18", Key::F6, Shift},
    {"kf19", Key::F7, Shift},
    {"kf20", Key::F8, Shift},
    {"kf21", Key::F9, Shift},
    {"kf22", Key::F10, Shift},
    {"kf23", Key::F11, Shift},
    {"kf24", Key::F12, Shift},
    // Ctrl-F1 to Ctrl-F12.
    {"kf25", Key::F1, Ctrl},
    {"kf26", Key::F2, Ctrl},
    {"kf27", Key::F3, Ctrl},
    {"kf28", Key::F4, Ctrl},
    {"kf29", Key::F5, Ctrl},
    {"kf30", Key::F6, Ctrl},
    {"kf31", Key::F7, Ctrl},
    {"kf32", Key::F8, Ctrl},
    {"kf33", Key::F9, Ctrl},
    {"kf34", Key::F10, Ctrl},
    {"kf35", Key::F11, Ctrl},
    {"kf36", Key::F12, Ctrl},
    // Ctrl-Shift-F1 to Ctrl-Shift-F12: no PC key, swallowed.
    {"kf37", Key::F1, Ctrl | Shift},
    {"kf38", Key::F2, Ctrl | Shift},
    {"kf39", Key::F3, Ctrl | Shift},
    {"kf40", Key::F4, Ctrl | Shift},
    {"kf41", Key::F5, Ctrl | Shift},
    {"kf42", Key::F6, Ctrl | Shift},
    {"kf43", Key::F7, Ctrl | Shift},
    {"kf44", Key::F8, Ctrl | Shift},
    {"kf45", Key::F9, Ctrl | Shift},
    {"kf46", Key::F10, Ctrl | Shift},
    {"kf47", Key::F11, Ctrl | Shift},
    {"kf48", Key::F12, Ctrl | Shift},
    // Alt-F1 to Alt-F12.
    {"kf49", Key::F1, Alt},
    {"kf50", Key::F2, Alt},
    {"kf51", Key::F3, Alt},
    {"kf52", Key::F4, Alt},
    {"kf53", Key::F5, Alt},
    {"kf54", Key::F6, Alt},
    {"kf55", Key::F7, Alt},
    {"kf56", Key::F8, Alt},
    {"kf57", Key::F9, Alt},
    {"kf58", Key::F10, Alt},
    {"kf59", Key::F11, Alt},
    {"kf60", Key::F12, Alt},
};

constexpr std::array<const char*, std::size(NamedKeys)> makeCapabilityNames()
{
    std::array<const char*, std::size(NamedKeys)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = NamedKeys[i].name;
    return names;
}
constexpr auto CapabilityNames = makeCapabilityNames();

// The US keyboard layout: the printable characters of each row of keys, unshifted and shifted,
// with the scan code of the row's first key; the scan codes run on along the row.
struct KeyRow {
    std::uint8_t firstScanCode = 0;
    std::string_view plain;
    std::string_view shifted;
};

constexpr KeyRow KeyRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

constexpr std::array<std::uint8_t, 128> makeScanCodes()
{
    std::array<std::uint8_t, 128> scanCodes{};
    for (const KeyRow& row : KeyRows) {
        for (std::size_t i = 0; i < row.plain.size(); ++i) {
            auto scanCode = static_cast<std::uint8_t>(row.firstScanCode + i);
            scanCodes[static_cast<std::uint8_t>(row.plain[i])] = scanCode;
            scanCodes[static_cast<std::uint8_t>(row.shifted[i])] = scanCode;
        }
    }
    return scanCodes;
}
// Scan codes of the printable ASCII characters.
constexpr auto ScanCodes = makeScanCodes();

// Ctrl-letters 01h-1Ah carry their letter's scan code; the rest of the control bytes have keys
// of their own.
BiosKey controlByteKey(std::uint8_t byte)
{
    switch (byte) {
    case 0x00:
        return {0x03, 0x00}; // Ctrl-2
    case 0x08:
    case 0x7F:
        return *pcKey({Key::Backspace});
    case 0x09:
        return *pcKey({Key::Tab});
    case 0x0D:
        return *pcKey({Key::Enter});
    case 0x1C:
        return {0x2B, 0x1C}; // Ctrl-Backslash
    case 0x1D:
        return {0x1B, 0x1D}; // Ctrl-]
    case 0x1E:
        return {0x07, 0x1E}; // Ctrl-^
    case 0x1F:
        return {0x0C, 0x1F}; // Ctrl-Underscore
    default:
        return {ScanCodes[static_cast<std::uint8_t>('a' + byte - 1)], byte};
    }
}

BiosKey asciiKey(std::uint8_t byte)
{
    if (byte < 0x20 || byte == 0x7F)
        return controlByteKey(byte);
    return {ScanCodes[byte], byte};
}

// Esc followed by a single byte: that key with Alt. Alt-letters and Alt-punctuation give the
// key's scan code without a character, the top row of digits has scan codes of its own, and
// Alt-Space stays a space. Alt with a Ctrl-letter has no PC key.
std::optional<BiosKey> altKey(std::uint8_t byte)
{
    switch (byte) {
    case 0x08:
    case 0x7F:
        return pcKey({Key::Backspace, Alt});
    case 0x09:
        return pcKey({Key::Tab, Alt});
    case 0x0D:
        return pcKey({Key::Enter, Alt});
    case Esc:
        return pcKey({Key::Escape, Alt});
    default:
        break;
    }
    if (byte < 0x20 || byte > 0x7E)
        return std::nullopt;
    std::uint8_t scanCode = ScanCodes[byte];
    if (byte == ' ')
        return BiosKey{scanCode, byte};
    if (scanCode >= 0x02 && scanCode <= 0x0D)
        return BiosKey{static_cast<std::uint8_t>(scanCode + 0x76), 0x00}; // Alt-1 is 78h
    return BiosKey{scanCode, 0x00};
}

constexpr std::uint8_t at(std::string_view bytes, std::size_t index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

// One UTF-8 character at the start of `bytes`: its code page 437 byte, or NoSuchCharacter when
// the set lacks it, when it is the glyph of a control byte (a pasted note must not become Enter)
// or when the bytes are not UTF-8.
struct Utf8Step {
    std::size_t length = 0; // 0 when more bytes are needed
    BiosKey key;
};

Utf8Step decodeUtf8(std::string_view bytes, bool timedOut)
{
    const Utf8Decoder::Character character = Utf8Decoder::firstCharacter(bytes);
    if (character.length == 0 || character.cutShort)
        return {timedOut ? bytes.size() : 0, KeyDecoder::NoSuchCharacter};
    if (!character.codePoint)
        return {character.length, KeyDecoder::NoSuchCharacter};
    std::optional<std::uint8_t> byte = Cp437::fromUnicode(*character.codePoint, false);
    return {character.length, byte ? BiosKey{0x00, *byte} : KeyDecoder::NoSuchCharacter};
}

// The parameters of a sequence: numbers separated by ';'. Private markers ("?", "<", ">", "=")
// and sub-parameters (":") belong to no key here.
std::optional<std::vector<int>> parseParameters(std::string_view text)
{
    std::vector<int> numbers;
    if (text.empty())
        return numbers;
    int number = 0;
    for (char c : text) {
        if (c == ';') {
            numbers.push_back(number);
            number = 0;
        } else if (c >= '0' && c <= '9') {
            if (number < 10000)
                number = number * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    numbers.push_back(number);
    return numbers;
}

std::uint8_t modifiersOf(int parameter)
{
    if (parameter <= 1 || parameter > 16)
        return 0;
    return static_cast<std::uint8_t>(parameter - 1);
}

// The key of a complete CSI or SS3 sequence, or nothing when it is no key of ours.
std::optional<ModifiedKey> interpretSequence(
    Introducer introducer, std::string_view parameterText, char final)
{
    std::optional<std::vector<int>> parameters = parseParameters(parameterText);
    if (!parameters)
        return std::nullopt;
    const std::vector<int>& p = *parameters;

    if (introducer == Introducer::Csi
        && (final == '~' || final == '$' || final == '^' || final == '@')) {
        if (p.empty())
            return std::nullopt;
        std::uint8_t modifiers = p.size() >= 2 ? modifiersOf(p[1]) : 0;
        if (final == '$')
            modifiers |= Shift;
        else if (final == '^')
            modifiers |= Ctrl;
        else if (final == '@')
            modifiers |= Ctrl | Shift;
        for (const NumberKey& entry : NumberKeys) {
            if (entry.number == p[0])
                return ModifiedKey{
                    entry.key, static_cast<std::uint8_t>(modifiers | entry.modifiers)};
        }
        return std::nullopt;
    }

    // "CSI 1;5A" in xterm; older forms put the modifier alone: "CSI 5A", "SS3 5A". Any other
    // first number is no key, for example a cursor position report "CSI 12;40R".
    std::uint8_t modifiers = 0;
    if (p.size() > 2 || (p.size() == 2 && p[0] != 1))
        return std::nullopt;
    if (p.size() == 2)
        modifiers = modifiersOf(p[1]);
    else if (p.size() == 1)
        modifiers = modifiersOf(p[0]);
    for (const LetterKey& entry : LetterKeys) {
        if (entry.final == final
            && (entry.introducer == Introducer::Both || entry.introducer == introducer))
            return ModifiedKey{entry.key, static_cast<std::uint8_t>(modifiers | entry.modifiers)};
    }
    return std::nullopt;
}

// How the bytes after ESC [ or ESC O stand.
struct Parsed {
    enum class Status {
        NotASequence, // ESC and a byte that begins no sequence
        Incomplete, // the sequence may go on
        Broken, // a byte that cannot belong to the sequence came at `length`
        Complete,
    };
    Status status = Status::NotASequence;
    std::size_t length = 0;
    std::optional<ModifiedKey> combo = std::nullopt;
};

// A CSI or SS3 sequence at the start of `bytes`: parameter bytes 30h-3Fh, intermediate bytes
// 20h-2Fh and a final byte 40h-7Eh. rxvt ends sequences with "$", which is therefore taken as
// final, and the Linux console puts a second "[" before its final letter.
Parsed parseSequence(std::string_view bytes)
{
    Introducer introducer = at(bytes, 1) == '[' ? Introducer::Csi : Introducer::Ss3;
    std::size_t i = 2;
    if (introducer == Introducer::Csi && i < bytes.size() && bytes[i] == '[') {
        if (bytes.size() < 4)
            return {Parsed::Status::Incomplete, bytes.size()};
        std::uint8_t final = at(bytes, 3);
        if (final < 0x40 || final > 0x7E)
            return {Parsed::Status::Broken, 3};
        std::optional<ModifiedKey> combo = std::nullopt;
        if (final >= 'A' && final < 'A' + std::size(LinuxConsoleKeys))
            combo = ModifiedKey{LinuxConsoleKeys[final - 'A']};
        return {Parsed::Status::Complete, 4, combo};
    }
    std::size_t parametersStart = i;
    while (i < bytes.size() && at(bytes, i) >= 0x30 && at(bytes, i) <= 0x3F)
        ++i;
    std::size_t parametersEnd = i;
    while (i < bytes.size() && at(bytes, i) >= 0x20 && at(bytes, i) <= 0x2F && bytes[i] != '$')
        ++i;
    if (i == bytes.size())
        return {Parsed::Status::Incomplete, bytes.size()};
    std::uint8_t final = at(bytes, i);
    if ((final < 0x40 || final > 0x7E) && final != '$')
        return {Parsed::Status::Broken, i};
    std::optional<ModifiedKey> combo = std::nullopt;
    if (parametersEnd == i) {
        combo = interpretSequence(introducer,
            bytes.substr(parametersStart, parametersEnd - parametersStart),
            static_cast<char>(final));
    }
    return {Parsed::Status::Complete, i + 1, combo};
}

} // namespace

std::span<const char* const> KeyDecoder::capabilityNames()
{
    return CapabilityNames;
}

KeyDecoder::KeyDecoder(const KeyStrings& keyStrings)
{
    for (const NamedKey& named : NamedKeys) {
        auto found = keyStrings.find(named.name);
        if (found == keyStrings.end() || found->second.empty())
            continue;
        const std::string& bytes = found->second;
        if (bytes.size() >= 2 && at(bytes, 0) == Esc) {
            m_sequences.push_back({bytes, {named.key, named.modifiers}});
        } else if (named.key == Key::Backspace && bytes.size() == 1 && at(bytes, 0) < 0x20
            && at(bytes, 0) != Esc) {
            m_backspaceByte = at(bytes, 0);
        }
    }
}

void KeyDecoder::feed(std::uint8_t byte, std::uint64_t nowMs)
{
    if (isDue(nowMs))
        decodePending(true);
    m_pending.push_back(static_cast<char>(byte));
    m_lastByteMs = nowMs;
    decodePending(false);
}

std::optional<BiosKey> KeyDecoder::next(std::uint64_t nowMs)
{
    if (isDue(nowMs))
        decodePending(true);
    if (m_keys.empty())
        return std::nullopt;
    BiosKey key = m_keys.front();
    m_keys.pop_front();
    return key;
}

int KeyDecoder::msUntilDecided(std::uint64_t nowMs) const
{
    if (!m_keys.empty())
        return 0;
    if (m_pending.empty())
        return -1;
    if (isDue(nowMs))
        return 0;
    std::uint64_t elapsedMs = nowMs > m_lastByteMs ? nowMs - m_lastByteMs : 0;
    return static_cast<int>(heldDelayMs() - elapsedMs);
}

void KeyDecoder::clear()
{
    m_pending.clear();
    m_keys.clear();
}

bool KeyDecoder::isDue(std::uint64_t nowMs) const
{
    return !m_pending.empty() && nowMs >= m_lastByteMs && nowMs - m_lastByteMs >= heldDelayMs();
}

// An Esc may be the key alone, so its sequence gets a short delay; a UTF-8 lead byte announces
// the bytes that follow, which are waited for however the terminal split them.
std::uint64_t KeyDecoder::heldDelayMs() const
{
    return !m_pending.empty() && at(m_pending, 0) == Esc ? EscapeDelayMs : CharacterDelayMs;
}

void KeyDecoder::decodePending(bool timedOut)
{
    std::size_t used = 0;
    while (used < m_pending.size()) {
        Step step = decodeStep(std::string_view(m_pending).substr(used), timedOut);
        assert(step.length > 0 || !timedOut);
        if (step.length == 0)
            break;
        if (step.key)
            m_keys.push_back(*step.key);
        used += step.length;
    }
    m_pending.erase(0, used);
}

KeyDecoder::Step KeyDecoder::decodeStep(std::string_view bytes, bool timedOut) const
{
    std::uint8_t first = at(bytes, 0);
    if (first == Esc)
        return decodeEscape(bytes, timedOut);
    if (first < 0x80) {
        if (m_backspaceByte && first == *m_backspaceByte)
            return {1, pcKey({Key::Backspace})};
        return {1, asciiKey(first)};
    }
    Utf8Step character = decodeUtf8(bytes, timedOut);
    return {character.length, character.key};
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::string_view bytes, bool timedOut) const
{
    if (bytes.size() == 1)
        return {timedOut ? 1u : 0u, pcKey({Key::Escape})};

    // The terminal's own strings come first, then the built-in forms.
    auto parse = [this](std::string_view sequence) {
        bool isPrefix = false;
        for (const Sequence& known : m_sequences) {
            if (sequence.starts_with(known.bytes)) {
                return Parsed{Parsed::Status::Complete, known.bytes.size(), known.key};
            }
            if (std::string_view(known.bytes).starts_with(sequence))
                isPrefix = true;
        }
        if (isPrefix)
            return Parsed{Parsed::Status::Incomplete, sequence.size()};
        if (sequence[1] == '[' || sequence[1] == 'O')
            return parseSequence(sequence);
        return Parsed{};
    };
    auto withAlt = [](const std::optional<ModifiedKey>& combo) -> std::optional<BiosKey> {
        if (!combo)
            return std::nullopt;
        return pcKey({combo->key, static_cast<std::uint8_t>(combo->modifiers | Alt)});
    };

    // Esc before a whole sequence is that key with Alt; Esc twice is Alt-Esc.
    if (at(bytes, 1) == Esc) {
        if (bytes.size() == 2)
            return {timedOut ? 2u : 0u, altKey(Esc)};
        Parsed inner = parse(bytes.substr(1));
        if (inner.status == Parsed::Status::Complete)
            return {inner.length + 1, withAlt(inner.combo)};
        if (inner.status == Parsed::Status::Incomplete && !timedOut)
            return {};
        return {2, altKey(Esc)};
    }

    Parsed parsed = parse(bytes);
    switch (parsed.status) {
    case Parsed::Status::Complete:
        if (!parsed.combo)
            return {parsed.length, std::nullopt};
        return {parsed.length, pcKey(*parsed.combo)};
    case Parsed::Status::Incomplete:
        if (!timedOut)
            return {};
        [[fallthrough]];
    case Parsed::Status::Broken:
        // Esc and one byte, then nothing that continues a sequence: Alt and that byte, like
        // Alt-O. Anything longer is a cut-off sequence and is swallowed.
        if (parsed.length <= 2)
            return {2, altKey(at(bytes, 1))};
        return {parsed.length, std::nullopt};
    case Parsed::Status::NotASequence:
        break;
    }

    std::uint8_t second = at(bytes, 1);
    if (second < 0x80)
        return {2, altKey(second)};
    // Alt with a character beyond ASCII has no PC key: swallow both.
    Utf8Step character = decodeUtf8(bytes.substr(1), timedOut);
    if (character.length == 0)
        return {};
    return {character.length + 1, std::nullopt};
}

} // namespace tidemark
