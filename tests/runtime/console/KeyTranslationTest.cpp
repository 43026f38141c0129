/*
 * Checks the two mappings onto editor keys: one from a PC key, given as scan code and character
 * code, and one from a byte of redirected input. A keyboard key can become a character, an edit
 * code, a function key, a refused key or nothing, and whether an enhanced keyboard is present
 * changes how E0h and F0h are read. The byte mapping has no scan code to go by and treats several
 * values differently, such as 00h, FDh and FEh. The last test ties the two together for the
 * control bytes, where they must agree.
 */
#include "runtime/console/KeyTranslation.h"

#include "support/EditorKeyText.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemark {
namespace {

constexpr EditorKey character(std::uint8_t code)
{
    return EditorKey::character(code);
}
constexpr EditorKey edit(EditCode code)
{
    return EditorKey::edit(code);
}
constexpr EditorKey function(std::uint8_t code)
{
    return EditorKey::function(code);
}
// Refused is still a key that the caller receives, while Dropped means that there is no key at
// all.
constexpr EditorKey Refused = EditorKey::refused();
constexpr std::optional<EditorKey> Dropped = std::nullopt;

// Both sides of a comparison pass through this, so a failure shows readable text and an absent key
// is told apart from a refused one.
std::string describe(const std::optional<EditorKey>& key)
{
    if (!key)
        return "dropped";
    return describeKey(*key);
}

TEST(KeyTranslation, KeyboardKeys)
{
    struct Case {
        const char* name;
        BiosKey key;
        // Whether E0h and F0h as a character code mark a separate cursor key (true) or are plain
        // characters (false).
        bool enhanced;
        // An empty value means that the key vanishes.
        std::optional<EditorKey> expected;
    };
    // A zero character code sends the lookup to the scan code. Function codes run on across the
    // gap in scan codes: F10 is 44h and gives 29h, F11 is 85h and gives 2Ah, and Alt-F12, seven
    // scan codes later at 8Ch, gives 31h. With an enhanced keyboard 4B:E0 is treated like 4B:00
    // and moves left, but 00:E0 has no scan code to look up and is dropped. Where the character
    // code is an ordinary one it decides alone, as with Ctrl-Underscore, whose 1Fh moves the
    // cursor down.
    const Case cases[] = {
        // Ctrl-Break and Ctrl-C are the same key.
        {"Ctrl-Break", {0x00, 0x00}, true, edit(EditCode::Break)},
        {"Ctrl-C", {0x2E, 0x03}, true, edit(EditCode::Break)},
        // Function keys and their forms.
        {"F1", {0x3B, 0x00}, true, function(0x20)},
        {"F10", {0x44, 0x00}, true, function(0x29)},
        {"F11", {0x85, 0x00}, true, function(0x2A)},
        {"F12", {0x86, 0x00}, true, function(0x2B)},
        {"Shift-F11", {0x87, 0x00}, true, function(0x2C)},
        {"Alt-F12", {0x8C, 0x00}, true, function(0x31)},
        {"Shift-F1", {0x54, 0x00}, true, Refused},
        {"Alt-F10", {0x71, 0x00}, true, Refused},
        // Alt-letters give the letter's code, in keyboard order, not alphabetical.
        {"Alt-A", {0x1E, 0x00}, true, function('A')},
        {"Alt-Q", {0x10, 0x00}, true, function('Q')},
        {"Alt-M", {0x32, 0x00}, true, function('M')},
        {"Alt-Z", {0x2C, 0x00}, true, function('Z')},
        // The cursor block.
        {"Ctrl-Left", {0x73, 0x00}, true, edit(EditCode::WordLeft)},
        {"Ctrl-Right", {0x74, 0x00}, true, edit(EditCode::WordRight)},
        {"Ctrl-End", {0x75, 0x00}, true, edit(EditCode::EraseToEnd)},
        {"Home", {0x47, 0x00}, true, edit(EditCode::ToStart)},
        {"Ctrl-Home", {0x77, 0x00}, true, edit(EditCode::CtrlHome)},
        {"End", {0x4F, 0x00}, true, edit(EditCode::ToEnd)},
        {"Ins", {0x52, 0x00}, true, edit(EditCode::SwitchInsert)},
        {"Del", {0x53, 0x00}, true, edit(EditCode::DeleteAtCursor)},
        {"Ctrl-PgDn", {0x76, 0x00}, true, edit(EditCode::CtrlPageDown)},
        {"Right", {0x4D, 0x00}, true, edit(EditCode::CursorRight)},
        {"Left", {0x4B, 0x00}, true, edit(EditCode::CursorLeft)},
        {"Up", {0x48, 0x00}, true, edit(EditCode::CursorUp)},
        {"Down", {0x50, 0x00}, true, edit(EditCode::CursorDown)},
        // Known keys without a use.
        {"Ctrl-2", {0x03, 0x00}, true, Refused},
        {"Shift-Tab", {0x0F, 0x00}, true, Refused},
        {"PgUp", {0x49, 0x00}, true, Refused},
        {"PgDn", {0x51, 0x00}, true, Refused},
        {"Ctrl-PrtSc", {0x72, 0x00}, true, Refused},
        {"Alt-1", {0x78, 0x00}, true, Refused},
        {"Alt-equals", {0x83, 0x00}, true, Refused},
        {"Ctrl-PgUp", {0x84, 0x00}, true, Refused},
        // Extended keys without an entry vanish.
        {"Alt-Enter", {0x1C, 0x00}, true, Dropped},
        {"Ctrl-Up", {0x8D, 0x00}, true, Dropped},
        {"Alt-Esc", {0x01, 0x00}, true, Dropped},
        // The enhanced keyboard's separate cursor keys act like the keypad's.
        {"grey Left", {0x4B, 0xE0}, true, edit(EditCode::CursorLeft)},
        {"grey Del", {0x53, 0xE0}, true, edit(EditCode::DeleteAtCursor)},
        {"F0h prefix", {0x48, 0xF0}, true, edit(EditCode::CursorUp)},
        // ... so Alt+keypad E0h and F0h (scan code 00h) cannot be typed there, ...
        {"Alt+224, enhanced", {0x00, 0xE0}, true, Dropped},
        {"Alt+240, enhanced", {0x00, 0xF0}, true, Dropped},
        // ... while without an enhanced keyboard they are plain characters.
        {"Alt+224, plain", {0x00, 0xE0}, false, character(0xE0)},
        {"grey Left, plain", {0x4B, 0xE0}, false, character(0xE0)},
        // The top of the character set.
        {"Alt+128", {0x00, 0x80}, true, character(0x80)},
        {"Alt+253", {0x00, 0xFD}, true, Dropped},
        {"Alt+254", {0x00, 0xFE}, true, character(0xFE)},
        {"Alt+255", {0x00, 0xFF}, true, character(0xFF)},
        {"Alt+127", {0x00, 0x7F}, true, character(0x7F)},
        {"e acute", {0x00, 0x82}, true, character(0x82)},
        // Control bytes from the keyboard.
        {"Ctrl-A", {0x1E, 0x01}, true, character(0x01)},
        {"Ctrl-B", {0x30, 0x02}, true, edit(EditCode::WordLeft)},
        {"Backspace", {0x0E, 0x08}, true, edit(EditCode::DeleteLeft)},
        {"Tab", {0x0F, 0x09}, true, edit(EditCode::Tab)},
        {"Ctrl-Enter", {0x1C, 0x0A}, true, edit(EditCode::LineFeed)},
        {"Enter", {0x1C, 0x0D}, true, edit(EditCode::Accept)},
        {"Ctrl-S", {0x1F, 0x13}, true, character(0x13)},
        {"Ctrl-T", {0x14, 0x14}, true, edit(EditCode::SwitchKeyLabels)},
        {"Esc", {0x01, 0x1B}, true, edit(EditCode::EraseLine)},
        {"Ctrl-Underscore", {0x0C, 0x1F}, true, edit(EditCode::CursorDown)},
        // Everything else is a character.
        {"a", {0x1E, 'a'}, true, character('a')},
        {"space", {0x39, ' '}, true, character(' ')},
    };
    // The rows are independent, and a mismatch is reported by name without ending the loop.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(translateKeyboardKey(c.key, c.enhanced)), describe(c.expected))
            << c.name;
    }
}

// The byte mapping has no dropped result in this table, which is why expected is a plain EditorKey
// here.
TEST(KeyTranslation, RedirectedInputBytes)
{
    struct Case {
        std::uint8_t byte;
        EditorKey expected;
    };
    // 00h and FEh are the odd pair: a zero byte arrives as character FEh, while a real FEh is
    // refused. E0h is a plain character, as there is no enhanced keyboard to consider, and FDh
    // passes although the keyboard mapping drops it.
    const Case cases[] = {
        {0x00, character(0xFE)}, // arrives as the character FEh
        {0x01, character(0x01)},
        {0x03, edit(EditCode::Break)},
        {0x09, edit(EditCode::Tab)},
        {0x0A, edit(EditCode::LineFeed)},
        {0x0D, edit(EditCode::Accept)},
        {0x1A, character(0x1A)},
        {0x1B, edit(EditCode::EraseLine)},
        {0x1F, edit(EditCode::CursorDown)},
        {0x20, character(0x20)},
        {0x7F, character(0x7F)},
        {0x80, character(0x80)},
        {0xE0, character(0xE0)},
        {0xFD, character(0xFD)},
        {0xFE, Refused},
        {0xFF, character(0xFF)},
    };
    for (const Case& c : cases) {
        // The cast makes the message show a number; a std::uint8_t would be printed as a
        // character.
        EXPECT_EQ(describe(translateInputByte(c.byte)), describe(c.expected))
            << "byte " << int(c.byte);
    }
}

// Guards against the two mappings drifting apart when one of them gains or loses an edit code.
TEST(KeyTranslation, EveryControlByteAgreesBetweenKeyboardAndRedirectedInput)
{
    // Starts at 01h because zero differs by design: from the keyboard it points to the scan code,
    // from redirected input it becomes character FEh. It ends at 1Fh, the last control byte before
    // the space.
    for (int byte = 0x01; byte < 0x20; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        // One fixed scan code serves for the whole range, since a control character decides by
        // itself: 03h with scan code 10h must still be Break, though Ctrl-C arrives from the
        // keyboard with 2Eh.
        EXPECT_EQ(translateKeyboardKey({0x10, b}, true), translateInputByte(b)) << "byte " << byte;
    }
}

} // namespace
} // namespace tidemark
