/*
 * Checks the CP437 conversions in both directions, for single bytes and glyphs as well as for
 * whole UTF-8 strings. The flag that ends the calls to fromUnicode() and fromUtf8() decides
 * whether the glyphs of control bytes are accepted. A character or sequence that cannot be
 * converted is expected as an empty optional, for the whole string and not just for the part that
 * failed.
 */
#include "text/Cp437.h"

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace tidemark {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBackFromIt)
{
    std::set<char32_t> glyphs;
    // The counter is wider than a byte: a uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (unsigned value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const char32_t glyph = Cp437::toUnicode(byte);
        SCOPED_TRACE("byte " + std::to_string(value));
        glyphs.insert(glyph);
        // 00h shows as the blank of 20h, which the blank gives back.
        const std::uint8_t back = byte == 0x00 ? 0x20 : byte;
        EXPECT_EQ(Cp437::fromUnicode(glyph, true), std::optional<std::uint8_t>(back));
        const std::string one(1, static_cast<char>(byte));
        // Control bytes are left out of this round trip: toUtf8() writes 0Dh as U+266A, which
        // fromUtf8() refuses when the flag is false, and 00h would come back as a blank.
        if (byte >= 0x20 && byte != 0x7F) {
            EXPECT_EQ(Cp437::fromUtf8(Cp437::toUtf8(one), false), one);
        }
    }
    EXPECT_EQ(glyphs.size(), 255u); // 00h and 20h share the blank
}

TEST(Cp437, KnowsTheGlyphsThatTextAndNamesUse)
{
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x01, 0x263A}, // smiling face
        {0x0D, 0x266A}, // note
        {0x7F, 0x2302}, // house
        {0x81, 0x00FC}, // u diaeresis
        {0x82, 0x00E9}, // e acute
        {0xC4, 0x2500}, // box line
        {0xE1, 0x00DF}, // sharp s
        {0xFD, 0x00B2}, // superscript two
        {0xFF, 0x00A0}, // no-break space
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("byte " + std::to_string(row.byte));
        EXPECT_EQ(Cp437::toUnicode(row.byte), row.glyph);
    }
}

TEST(Cp437, TakesSameLetterVariantsAndRefusesControlGlyphsWhenAsked)
{
    // These mappings go one way: U+03B2 is taken as E1h, but E1h reads back as U+00DF.
    EXPECT_EQ(Cp437::fromUnicode(0x03B2, false), std::optional<std::uint8_t>(0xE1)); // beta
    EXPECT_EQ(Cp437::fromUnicode(0x03BC, false), std::optional<std::uint8_t>(0xE6)); // mu
    EXPECT_EQ(Cp437::fromUnicode(0x2126, false), std::optional<std::uint8_t>(0xEA)); // ohm
    EXPECT_EQ(Cp437::fromUnicode(0x266A, false), std::nullopt);
    EXPECT_EQ(Cp437::fromUnicode(0x266A, true), std::optional<std::uint8_t>(0x0D));
    EXPECT_EQ(Cp437::fromUnicode(0x20AC, true), std::nullopt); // euro sign
}

TEST(Cp437, ConvertsOnlyStrictUtf8WhoseCharactersItHas)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::string> bytes;
    };
    // The overlong forms would decode to ordinary characters, C1 81 to 41h and E0 80 AF to 2Fh, so
    // only a strict decoder refuses them. ED A0 80 would be U+D800.
    const Case cases[] = {
        {"ASCII", "DATA.CSV", "DATA.CSV"},
        {"letters beyond ASCII", "caf\xc3\xa9 m\xc3\xbcnchen", "caf\x82 m\x81nchen"},
        {"plain control bytes stay", "a\tb\r\n", "a\tb\r\n"},
        {"a control glyph", "\xe2\x99\xaa", std::nullopt},
        {"no such character", "\xe2\x82\xac", std::nullopt},
        {"overlong A", "A\xc1\x81", std::nullopt},
        {"overlong slash", "\xe0\x80\xaf", std::nullopt},
        {"surrogate", "\xed\xa0\x80", std::nullopt},
        {"cut off", "caf\xc3", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Cp437::fromUtf8(row.utf8, false), row.bytes);
    }
    EXPECT_EQ(Cp437::fromUtf8("\xe2\x99\xaa", true), std::optional<std::string>("\x0d"));
}

TEST(Cp437, WritesUtf8OfEachLength)
{
    std::string out;
    // One code point for each UTF-8 length from one to four bytes. The last has no CP437 byte, so
    // appendUtf8() must not depend on the code page.
    for (char32_t codePoint : {char32_t{0x41}, char32_t{0xE9}, char32_t{0x2500}, char32_t{0x1F600}})
        Cp437::appendUtf8(out, codePoint);
    EXPECT_EQ(out, "A\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80");
    // The explicit length is needed because the literal begins with a NUL, which would otherwise
    // end the string at once.
    EXPECT_EQ(Cp437::toUtf8(std::string("\x00\x01 \xff", 4)), " \xe2\x98\xba \xc2\xa0");
}

} // namespace
} // namespace tidemark
