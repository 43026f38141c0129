#include "runtime/console/KeyTranslation.h"

#include <array>

namespace tidemark {

namespace {

struct ExtendedKey {
    std::uint8_t scanCode = 0;
    EditorKey key;
};

constexpr ExtendedKey function(std::uint8_t scanCode, std::uint8_t code)
{
    return {scanCode, EditorKey::function(code)};
}
constexpr ExtendedKey edit(std::uint8_t scanCode, EditCode code)
{
    return {scanCode, EditorKey::edit(code)};
}
constexpr ExtendedKey refused(std::uint8_t scanCode)
{
    return {scanCode, EditorKey::refused()};
}

// Extended keys (character code 00h, or an enhanced keyboard's E0h/F0h) by scan code. A scan code
// that is not here drops the key.
constexpr std::array<ExtendedKey, 75> ExtendedKeys = {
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
    // Word left and right, erase to end, home, end, insert, delete: the keypad's cursor block.
    edit(0x73, EditCode::WordLeft), // Ctrl-Left
    edit(0x75, EditCode::EraseToEnd), // Ctrl-End
    edit(0x74, EditCode::WordRight), // Ctrl-Right
    edit(0x47, EditCode::ToStart), // Home
    edit(0x77, EditCode::CtrlHome), // Ctrl-Home
    edit(0x4F, EditCode::ToEnd), // End
    edit(0x52, EditCode::SwitchInsert), // Ins
    edit(0x76, EditCode::CtrlPageDown), // Ctrl-PgDn
    edit(0x4D, EditCode::CursorRight), // Right
    edit(0x4B, EditCode::CursorLeft), // Left
    edit(0x48, EditCode::CursorUp), // Up
    edit(0x50, EditCode::CursorDown), // Down
    edit(0x53, EditCode::DeleteAtCursor), // Del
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

// The control bytes 00h-1Fh, typed with Ctrl or read from redirected input, by their byte.
constexpr std::array<EditorKey, 32> ControlBytes = {
    EditorKey::character(0xFE), // 00h (only from redirected input)
    EditorKey::character(0x01), // Ctrl-A
    EditorKey::edit(EditCode::WordLeft), // Ctrl-B
    EditorKey::edit(EditCode::Break), // Ctrl-C
    EditorKey::character(0x04), // Ctrl-D
    EditorKey::edit(EditCode::EraseToEnd), // Ctrl-E
    EditorKey::edit(EditCode::WordRight), // Ctrl-F
    EditorKey::edit(EditCode::CtrlG), // Ctrl-G
    EditorKey::edit(EditCode::DeleteLeft), // Backspace, Ctrl-H
    EditorKey::edit(EditCode::Tab), // Tab, Ctrl-I
    EditorKey::edit(EditCode::LineFeed), // Ctrl-J, Ctrl-Enter
    EditorKey::edit(EditCode::ToStart), // Ctrl-K
    EditorKey::edit(EditCode::CtrlHome), // Ctrl-L
    EditorKey::edit(EditCode::Accept), // Enter, Ctrl-M
    EditorKey::edit(EditCode::ToEnd), // Ctrl-N
    EditorKey::character(0x0F), // Ctrl-O
    EditorKey::character(0x10), // Ctrl-P
    EditorKey::character(0x11), // Ctrl-Q
    EditorKey::edit(EditCode::SwitchInsert), // Ctrl-R
    EditorKey::character(0x13), // Ctrl-S
    EditorKey::edit(EditCode::SwitchKeyLabels), // Ctrl-T
    EditorKey::edit(EditCode::EraseLine), // Ctrl-U
    EditorKey::character(0x16), // Ctrl-V
    EditorKey::character(0x17), // Ctrl-W
    EditorKey::character(0x18), // Ctrl-X
    EditorKey::character(0x19), // Ctrl-Y
    EditorKey::character(0x1A), // Ctrl-Z
    EditorKey::edit(EditCode::EraseLine), // Esc
    EditorKey::edit(EditCode::CursorRight), // Ctrl-Backslash
    EditorKey::edit(EditCode::CursorLeft), // Ctrl-]
    EditorKey::edit(EditCode::CursorUp), // Ctrl-^
    EditorKey::edit(EditCode::CursorDown), // Ctrl-Underscore
};

std::optional<EditorKey> lookUpExtended(std::uint8_t scanCode)
{
    for (const ExtendedKey& entry : ExtendedKeys) {
        if (entry.scanCode == scanCode)
            return entry.key;
    }
    return std::nullopt;
}

} // namespace

std::optional<EditorKey> translateKeyboardKey(BiosKey key, bool enhancedKeyboard)
{
    if (key.charCode == 0x00 && key.scanCode == 0x00)
        return EditorKey::edit(EditCode::Break); // Ctrl-Break

    bool isPrefix = enhancedKeyboard && (key.charCode == 0xE0 || key.charCode == 0xF0);
    if (key.charCode == 0x00 || isPrefix) {
        if (key.scanCode >= FirstModifiedFunctionKey && key.scanCode <= LastModifiedFunctionKey)
            return EditorKey::refused();
        return lookUpExtended(key.scanCode);
    }

    // The character FDh drops the key without a trace.
    if (key.charCode == 0xFD)
        return std::nullopt;
    if (key.charCode < 0x20)
        return ControlBytes[key.charCode];
    return EditorKey::character(key.charCode);
}

EditorKey translateInputByte(std::uint8_t byte)
{
    if (byte < 0x20)
        return ControlBytes[byte];
    if (byte == 0xFE)
        return EditorKey::refused();
    return EditorKey::character(byte);
}

} // namespace tidemark
