#include "runtime/console/KeyTranslation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tidemark {
namespace {

constexpr EditorKey character(std::uint8_t code)
{
    return {KeyClass::Character, code};
}
constexpr EditorKey edit(std::uint8_t code)
{
    return {KeyClass::EditCode, code};
}
constexpr EditorKey function(std::uint8_t code)
{
    return {KeyClass::FunctionCode, code};
}
constexpr EditorKey Refused{KeyClass::Refused, 0};
constexpr std::optional<EditorKey> Dropped = std::nullopt;

std::string describe(const std::optional<EditorKey>& key)
{
    if (!key)
        return "dropped";
    static constexpr const char* Names[] = {"character", "edit", "function", "refused"};
    char text[32];
    std::snprintf(text, sizeof text, "%s %02Xh", Names[static_cast<int>(key->keyClass)], key->code);
    return text;
}

TEST(KeyTranslation, KeyboardKeys)
{
    struct Case {
        const char* name;
        BiosKey key;
        bool enhanced;
        std::optional<EditorKey> expected;
    };
    const Case cases[] = {
        // Ctrl-Break and Ctrl-C are the same key.
        {"Ctrl-Break", {0x00, 0x00}, true, edit(0x03)},
        {"Ctrl-C", {0x2E, 0x03}, true, edit(0x03)},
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
        {"Ctrl-Left", {0x73, 0x00}, true, edit(0x02)},
        {"Ctrl-Right", {0x74, 0x00}, true, edit(0x06)},
        {"Ctrl-End", {0x75, 0x00}, true, edit(0x05)},
        {"Home", {0x47, 0x00}, true, edit(0x0B)},
        {"Ctrl-Home", {0x77, 0x00}, true, edit(0x0C)},
        {"End", {0x4F, 0x00}, true, edit(0x0E)},
        {"Ins", {0x52, 0x00}, true, edit(0x12)},
        {"Del", {0x53, 0x00}, true, edit(0x7F)},
        {"Ctrl-PgDn", {0x76, 0x00}, true, edit(0x1A)},
        {"Right", {0x4D, 0x00}, true, edit(0x1C)},
        {"Left", {0x4B, 0x00}, true, edit(0x1D)},
        {"Up", {0x48, 0x00}, true, edit(0x1E)},
        {"Down", {0x50, 0x00}, true, edit(0x1F)},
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
        {"grey Left", {0x4B, 0xE0}, true, edit(0x1D)},
        {"grey Del", {0x53, 0xE0}, true, edit(0x7F)},
        {"F0h prefix", {0x48, 0xF0}, true, edit(0x1E)},
        // ... so Alt+keypad E0h and F0h (scan code 00h) cannot be typed there, ...
        {"Alt+224, enhanced", {0x00, 0xE0}, true, Dropped},
        {"Alt+240, enhanced", {0x00, 0xF0}, true, Dropped},
        // ... while without an enhanced keyboard they are plain characters.
        {"Alt+224, plain", {0x00, 0xE0}, false, character(0xE0)},
        {"grey Left, plain", {0x4B, 0xE0}, false, character(0xE0)},
        // The top of the character set.
        {"Alt+128", {0x00, 0x80}, true, function(0x80)},
        {"Alt+253", {0x00, 0xFD}, true, Dropped},
        {"Alt+254", {0x00, 0xFE}, true, edit(0x10)},
        {"Alt+255", {0x00, 0xFF}, true, edit(0xFF)},
        {"Alt+127", {0x00, 0x7F}, true, character(0x7F)},
        {"e acute", {0x00, 0x82}, true, character(0x82)},
        // Control bytes from the keyboard.
        {"Ctrl-A", {0x1E, 0x01}, true, character(0x01)},
        {"Ctrl-B", {0x30, 0x02}, true, edit(0x02)},
        {"Backspace", {0x0E, 0x08}, true, edit(0x08)},
        {"Tab", {0x0F, 0x09}, true, edit(0x09)},
        {"Ctrl-Enter", {0x1C, 0x0A}, true, edit(0x0A)},
        {"Enter", {0x1C, 0x0D}, true, edit(0x0D)},
        {"Ctrl-S", {0x1F, 0x13}, true, character(0x13)},
        {"Ctrl-T", {0x14, 0x14}, true, edit(0x14)},
        {"Esc", {0x01, 0x1B}, true, edit(0x15)},
        {"Ctrl-Underscore", {0x0C, 0x1F}, true, edit(0x1F)},
        // Everything else is a character.
        {"a", {0x1E, 'a'}, true, character('a')},
        {"space", {0x39, ' '}, true, character(' ')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            describe(KeyTranslation::translateKeyboardKey(c.key, c.enhanced)), describe(c.expected))
            << c.name;
    }
}

TEST(KeyTranslation, RedirectedInputBytes)
{
    struct Case {
        std::uint8_t byte;
        EditorKey expected;
    };
    const Case cases[] = {
        {0x00, edit(0x10)}, // arrives as the character FEh
        {0x01, character(0x01)},
        {0x03, edit(0x03)},
        {0x09, edit(0x09)},
        {0x0A, edit(0x0A)},
        {0x0D, edit(0x0D)},
        {0x1A, character(0x1A)},
        {0x1B, edit(0x15)},
        {0x1F, edit(0x1F)},
        {0x20, character(0x20)},
        {0x7F, character(0x7F)},
        {0x80, character(0x80)},
        {0xE0, character(0xE0)},
        {0xFD, character(0xFD)},
        {0xFE, Refused},
        {0xFF, character(0xFF)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(KeyTranslation::translateInputByte(c.byte)), describe(c.expected))
            << "byte " << int(c.byte);
    }
}

TEST(KeyTranslation, EveryControlByteAgreesBetweenKeyboardAndRedirectedInput)
{
    for (int byte = 0x01; byte < 0x20; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(KeyTranslation::translateKeyboardKey({0x10, b}, true),
            KeyTranslation::translateInputByte(b))
            << "byte " << byte;
    }
}

} // namespace
} // namespace tidemark
