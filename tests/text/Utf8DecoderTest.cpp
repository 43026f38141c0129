/*
 * Pins down how bytes become code points and how malformed input is divided into refusals. Tables
 * run whole strings through a replacing and a strict decoder, single bytes through a stateful one,
 * and the front of a string through the call that measures one character. The three views have to
 * agree on where a refusal ends, since that fixes the number of replacements and how far a reader
 * advances. The last test keeps one decoder across an interruption and a reset, so there the order
 * of calls matters.
 */
#include "text/Utf8Decoder.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tidemark {
namespace {

constexpr char32_t Bad = Utf8Decoder::Replacement;

// Whole strings: what each decodes to with replacements, and whether the strict form takes it.
TEST(Utf8Decoder, DecodesTheShortestFormsAndRefusesEveryOther)
{
    struct Case {
        const char* name;
        std::string_view bytes;
        // One Replacement stands for one refusal, not one byte. E0 80 AF is refused whole and
        // gives one, but C1 is refused at once, which leaves 81 as a stray continuation and gives
        // two. F5 80 80 80 gives four for the same reason.
        std::u32string characters; // with Replacement where the bytes form no character
    };
    // Literals are split where a hex escape is followed by "a", because the escape would otherwise
    // take the letter as another hex digit. The row with NUL passes its length, as a view made
    // from a bare literal would stop at the NUL.
    const Case cases[] = {
        {"empty", "", U""},
        {"ASCII, control bytes and NUL", std::string_view("a\r\0\x7f", 4), {U'a', 0x0D, 0, 0x7F}},
        {"each length at its least", "\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80",
            {0x80, 0x800, 0x10000}},
        {"each length at its most", "\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf",
            {0x7FF, 0xFFFF, 0x10FFFF}},
        {"last before and first after the surrogates", "\xed\x9f\xbf\xee\x80\x80",
            {0xD7FF, 0xE000}},
        // Overlong forms: "A" in two bytes, "/" in three, U+FFFF in four.
        {"overlong A", "\xc1\x81", {Bad, Bad}},
        {"overlong C0h lead", "\xc0\xaf", {Bad, Bad}},
        {"overlong slash in three bytes", "\xe0\x80\xaf", {Bad}},
        {"overlong U+FFFF in four bytes", "\xf0\x8f\xbf\xbf", {Bad}},
        // Surrogate halves and code points beyond U+10FFFF.
        {"high surrogate", "\xed\xa0\x80", {Bad}},
        {"low surrogate", "\xed\xbf\xbf", {Bad}},
        {"U+110000", "\xf4\x90\x80\x80", {Bad}},
        {"F5h lead", "\xf5\x80\x80\x80", {Bad, Bad, Bad, Bad}},
        {"FFh", "x\xff", {U'x', Bad}},
        // Broken sequences: the byte that breaks one begins anew.
        {"continuation without a lead",
            "\x80"
            "a",
            {Bad, U'a'}},
        {"lead cut by ASCII",
            "\xc3"
            "a",
            {Bad, U'a'}},
        {"lead cut by a lead", "\xe2\x82\xc3\xa9", {Bad, 0xE9}},
        {"cut off at the end", "ab\xf0\x9f\x98", {U'a', U'b', Bad}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8Decoder::decodeReplacing(row.bytes), row.characters);
        // The strict result is derived from the expected text: a row that expects a replacement
        // must be refused as a whole. A row with a properly encoded U+FFFD would be misjudged
        // here, so that character has a test of its own.
        const bool valid = row.characters.find(Bad) == std::u32string::npos;
        const std::optional<std::u32string> strict = Utf8Decoder::decode(row.bytes);
        EXPECT_EQ(strict.has_value(), valid);
        // EXPECT_EQ does not end the test on failure, so the optional is checked before it is
        // read.
        if (strict) {
            EXPECT_EQ(*strict, row.characters);
        }
    }
}

// EF BF BD carries the bits F, 3F and 3D, which make U+FFFD. The strict form must accept it, so a
// caller can't take this character in a result as proof of bad input.
TEST(Utf8Decoder, TheReplacementCharacterItselfIsText)
{
    EXPECT_EQ(Utf8Decoder::decode("\xef\xbf\xbd"), std::u32string(1, Bad));
}

// One byte at a time, as a terminal sends them: the steps say what each byte did.
TEST(Utf8Decoder, TellsAfterEachByteWhetherACharacterIsComplete)
{
    using Step = Utf8Decoder::Step;
    struct Case {
        const char* name;
        std::string_view bytes;
        std::vector<Step> steps;
        // Rows without a Character step hold 0 here, and it is never compared.
        char32_t last; // the code point of the last Character step
        // Counts the bytes of the character or refusal just ended. A byte that interrupts is left
        // out: E2 82 "a" gives 2, not 3.
        std::size_t length; // length() after the last byte
    };
    // An overlong or surrogate form is reported only at its last byte: E0 80 AF steps More, More,
    // Invalid. C1 can begin no valid form and is Invalid at once.
    const Case cases[] = {
        {"ASCII", "a", {Step::Character}, U'a', 1},
        {"euro sign", "\xe2\x82\xac", {Step::More, Step::More, Step::Character}, 0x20AC, 3},
        {"emoji", "\xf0\x9f\x98\x80", {Step::More, Step::More, Step::More, Step::Character},
            0x1F600, 4},
        {"bad lead", "\xc1", {Step::Invalid}, 0, 1},
        {"overlong whole", "\xe0\x80\xaf", {Step::More, Step::More, Step::Invalid}, 0, 3},
        {"surrogate whole", "\xed\xb0\x80", {Step::More, Step::More, Step::Invalid}, 0, 3},
        {"broken by ASCII",
            "\xe2\x82"
            "a",
            {Step::More, Step::More, Step::Interrupted}, 0, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Utf8Decoder decoder;
        std::vector<Step> steps;
        for (char byte : row.bytes) {
            // The cast keeps bytes from 80h up in the range 80h to FFh where char is signed.
            steps.push_back(decoder.feed(static_cast<std::uint8_t>(byte)));
            if (steps.back() == Step::Character) {
                EXPECT_EQ(decoder.codePoint(), row.last);
            }
        }
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(decoder.length(), row.length);
        // Character, Invalid and Interrupted each leave the decoder between characters, and every
        // row ends in one of them.
        EXPECT_FALSE(decoder.inCharacter());
    }
}

// The front of a string: how many bytes the first character or refusal takes, so that a reader
// that takes them off one at a time meets every byte exactly once.
TEST(Utf8Decoder, TheFirstCharacterTakesItsOwnBytesAndNoMore)
{
    struct Case {
        const char* name;
        std::string_view bytes;
        std::size_t length;
        std::optional<char32_t> codePoint;
        // Tells a sequence that may still be completed from one already broken. E2 82 at the end
        // sets it; E2 82 "a" has the same length of 2 but does not. Empty input has length 0 and
        // isn't cut short, so a reader advancing by length must stop there itself.
        bool cutShort;
    };
    const Case cases[] = {
        {"no bytes", "", 0, std::nullopt, false},
        {"ASCII before more", "ab", 1, U'a', false},
        {"two bytes before more", "\xc3\xa9x", 2, U'\u00e9', false},
        {"four bytes", "\xf0\x9f\x98\x80", 4, U'\U0001F600', false},
        {"a lone continuation byte",
            "\x80"
            "a",
            1, std::nullopt, false},
        {"an overlong form, refused whole",
            "\xe0\x80\xaf"
            "a",
            3, std::nullopt, false},
        {"a surrogate, refused whole", "\xed\xa0\x80", 3, std::nullopt, false},
        {"broken by ASCII, which is not taken",
            "\xe2\x82"
            "a",
            2, std::nullopt, false},
        {"cut short by the end", "\xe2\x82", 2, std::nullopt, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Utf8Decoder::Character character = Utf8Decoder::firstCharacter(row.bytes);
        EXPECT_EQ(character.length, row.length);
        EXPECT_EQ(character.codePoint, row.codePoint);
        EXPECT_EQ(character.cutShort, row.cutShort);
    }
}

TEST(Utf8Decoder, AnInterruptedByteBeginsTheNextCharacterAndResetForgetsOne)
{
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.feed(0xC3), Utf8Decoder::Step::More);
    EXPECT_TRUE(decoder.inCharacter());
    // E2 ends the pending C3 but is not taken in, so the caller has to feed it a second time.
    // Without that, 94 and 80 would arrive with no lead.
    EXPECT_EQ(decoder.feed(0xE2), Utf8Decoder::Step::Interrupted);
    EXPECT_FALSE(decoder.inCharacter());
    EXPECT_EQ(decoder.feed(0xE2), Utf8Decoder::Step::More);
    EXPECT_EQ(decoder.feed(0x94), Utf8Decoder::Step::More);
    EXPECT_EQ(decoder.feed(0x80), Utf8Decoder::Step::Character);
    // E2 94 80 carries 2, 14h and 0: 2000h + 500h + 0 = 2500h.
    EXPECT_EQ(decoder.codePoint(), char32_t{0x2500});

    EXPECT_EQ(decoder.feed(0xC3), Utf8Decoder::Step::More);
    decoder.reset();
    EXPECT_FALSE(decoder.inCharacter());
    // After C3, A9 would complete U+00E9. Invalid shows that reset dropped the lead.
    EXPECT_EQ(decoder.feed(0xA9), Utf8Decoder::Step::Invalid);
}

} // namespace
} // namespace tidemark
