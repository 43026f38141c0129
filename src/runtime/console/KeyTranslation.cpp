#include "runtime/console/KeyTranslation.h"

#include <array>

namespace tidemark {

namespace {

struct ExtendedKey {
    std::uint8_t scanCode = 0;
    KeyClass keyClass = KeyClass::Refused;
    std::uint8_t code = 0;
};

constexpr ExtendedKey function(std::uint8_t scanCode, std::uint8_t code)
{
    return {scanCode, KeyClass::FunctionCode, code};
}
constexpr ExtendedKey edit(std::uint8_t scanCode, std::uint8_t code)
{
    return {scanCode, KeyClass::EditCode, code};
}
constexpr ExtendedKey refused(std::uint8_t scanCode)
{
    return {scanCode, KeyClass::Refused, 0};
}

// Extended keys (character code 00h, or an enhanced keyboard's E0h/F0h) by scan code. A scan code
// that is not here drops the key. The characters 80h, FEh and FFh, which the editor takes through
// a function or edit code, are looked up here too, under pseudo scan codes.
constexpr std::array<ExtendedKey, 78> ExtendedKeys = {
    // F1-F10, F11, F12.
    function(0x3B, 0x20),
    function(0x3C, 0x21),
    function(0x3D, 0x22),
    function(0x3E, 0x23),
    function(0x3F, 0x24),
    function(0x40, 0x25),
    function(0x41, 0x26),
    function(0x42, 0x27),
    function(0x43, 0x28),
    function(0x44, 0x29),
    function(0x85, 0x2A),
    function(0x86, 0x2B),
    // Shift-F11, Shift-F12, Ctrl-F11, Ctrl-F12, Alt-F11, Alt-F12.
    function(0x87, 0x2C),
    function(0x88, 0x2D),
    function(0x89, 0x2E),
    function(0x8A, 0x2F),
    function(0x8B, 0x30),
    function(0x8C, 0x31),
    // Alt-A to Alt-Z: the letter's code.
    function(0x1E, 'A'),
    function(0x30, 'B'),
    function(0x2E, 'C'),
    function(0x20, 'D'),
    function(0x12, 'E'),
    function(0x21, 'F'),
    function(0x22, 'G'),
    function(0x23, 'H'),
    function(0x17, 'I'),
    function(0x24, 'J'),
    function(0x25, 'K'),
    function(0x26, 'L'),
    function(0x32, 'M'),
    function(0x31, 'N'),
    function(0x18, 'O'),
    function(0x19, 'P'),
    function(0x10, 'Q'),
    function(0x13, 'R'),
    function(0x1F, 'S'),
    function(0x14, 'T'),
    function(0x16, 'U'),
    function(0x2F, 'V'),
    function(0x11, 'W'),
    function(0x2D, 'X'),
    function(0x15, 'Y'),
    function(0x2C, 'Z'),
    // The character 80h (pseudo scan code FDh), which the editor enters as a character.
    function(0xFD, 0x80),
    // Word left and right, erase to end, home, end, insert, delete: the keypad's cursor block.
    edit(0x73, 0x02), // Ctrl-Left: word left
    edit(0x75, 0x05), // Ctrl-End: erase to end of line
    edit(0x74, 0x06), // Ctrl-Right: word right
    edit(0x47, 0x0B), // Home
    edit(0x77, 0x0C), // Ctrl-Home
    edit(0x4F, 0x0E), // End
    edit(0x52, 0x12), // Ins: switch insert mode
    edit(0x76, 0x1A), // Ctrl-PgDn
    edit(0x4D, 0x1C), // Right
    edit(0x4B, 0x1D), // Left
    edit(0x48, 0x1E), // Up
    edit(0x50, 0x1F), // Down
    edit(0x53, 0x7F), // Del
    // The characters FEh and FFh (pseudo scan codes FEh and FFh).
    edit(0xFE, 0x10),
    edit(0xFF, 0xFF),
    // Known keys without a use: Ctrl-2, Shift-Tab, PgUp, PgDn, Ctrl-PrtSc.
    refused(0x03),
    refused(0x0F),
    refused(0x49),
    refused(0x51),
    refused(0x72),
    // Alt-1 to Alt-0, Alt-minus, Alt-equals, Ctrl-PgUp.
    refused(0x78),
    refused(0x79),
    refused(0x7A),
    refused(0x7B),
    refused(0x7C),
    refused(0x7D),
    refused(0x7E),
    refused(0x7F),
    refused(0x80),
    refused(0x81),
    refused(0x82),
    refused(0x83),
    refused(0x84),
};

// Shift, Ctrl and Alt forms of F1-F10: refused without a look-up.
constexpr std::uint8_t FirstModifiedFunctionKey = 0x54;
constexpr std::uint8_t LastModifiedFunctionKey = 0x71;

// The control bytes 00h-1Fh, typed with Ctrl or read from redirected input. An entry with bit 7
// set is an edit code in bits 0-6; any other entry is the byte itself, entered as a character.
constexpr std::uint8_t Edit = 0x80;
constexpr std::array<std::uint8_t, 32> ControlBytes = {
    Edit | 0x10, // 00h: the character FEh (only from redirected input)
    0x01, // Ctrl-A
    Edit | 0x02, // Ctrl-B: word left
    Edit | 0x03, // Ctrl-C: break
    0x04, // Ctrl-D
    Edit | 0x05, // Ctrl-E: erase to end of line
    Edit | 0x06, // Ctrl-F: word right
    Edit | 0x07, // Ctrl-G
    Edit | 0x08, // Backspace, Ctrl-H: delete left
    Edit | 0x09, // Tab, Ctrl-I
    Edit | 0x0A, // Ctrl-J, Ctrl-Enter: line feed
    Edit | 0x0B, // Ctrl-K: to start of line
    Edit | 0x0C, // Ctrl-L
    Edit | 0x0D, // Enter, Ctrl-M: accept
    Edit | 0x0E, // Ctrl-N: to end of line
    0x0F, // Ctrl-O
    0x10, // Ctrl-P
    0x11, // Ctrl-Q
    Edit | 0x12, // Ctrl-R: switch insert mode
    0x13, // Ctrl-S
    Edit | 0x14, // Ctrl-T: switch the key label line
    Edit | 0x15, // Ctrl-U: erase the line
    0x16, // Ctrl-V
    0x17, // Ctrl-W
    0x18, // Ctrl-X
    0x19, // Ctrl-Y
    0x1A, // Ctrl-Z
    Edit | 0x15, // Esc: erase the line
    Edit | 0x1C, // Ctrl-Backslash: cursor right
    Edit | 0x1D, // Ctrl-]: cursor left
    Edit | 0x1E, // Ctrl-^
    Edit | 0x1F, // Ctrl-Underscore
};

std::optional<EditorKey> lookUpExtended(std::uint8_t scanCode)
{
    for (const ExtendedKey& entry : ExtendedKeys) {
        if (entry.scanCode == scanCode)
            return EditorKey{entry.keyClass, entry.code};
    }
    return std::nullopt;
}

EditorKey translateControlByte(std::uint8_t byte)
{
    std::uint8_t entry = ControlBytes[byte];
    if (entry & Edit)
        return {KeyClass::EditCode, static_cast<std::uint8_t>(entry & ~Edit)};
    return {KeyClass::Character, entry};
}

} // namespace

std::optional<EditorKey> KeyTranslation::translateKeyboardKey(BiosKey key, bool enhancedKeyboard)
{
    if (key.charCode == 0x00 && key.scanCode == 0x00)
        return EditorKey{KeyClass::EditCode, 0x03}; // Ctrl-Break

    bool isPrefix = enhancedKeyboard && (key.charCode == 0xE0 || key.charCode == 0xF0);
    if (key.charCode == 0x00 || isPrefix) {
        if (key.scanCode >= FirstModifiedFunctionKey && key.scanCode <= LastModifiedFunctionKey)
            return EditorKey{KeyClass::Refused, 0};
        return lookUpExtended(key.scanCode);
    }

    switch (key.charCode) {
    case 0x80:
        return lookUpExtended(0xFD);
    case 0xFD:
        return std::nullopt;
    case 0xFE:
    case 0xFF:
        return lookUpExtended(key.charCode);
    default:
        break;
    }
    if (key.charCode < 0x20)
        return translateControlByte(key.charCode);
    return EditorKey{KeyClass::Character, key.charCode};
}

EditorKey KeyTranslation::translateInputByte(std::uint8_t byte)
{
    if (byte < 0x20)
        return translateControlByte(byte);
    if (byte == 0xFE)
        return {KeyClass::Refused, 0};
    return {KeyClass::Character, byte};
}

} // namespace tidemark
