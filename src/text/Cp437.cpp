/*
 * Converts between single bytes and Unicode through one constant table of 256 glyphs, indexed by
 * byte. The way to Unicode is a plain index; the way back is a binary search in a sorted inverse
 * of that table, built at the first lookup and only read afterwards. The UTF-8 functions wrap
 * these two directions for whole strings: toUtf8 encodes the glyph of each byte, while fromUtf8
 * decodes first and then looks up each character, letting control characters past the lookup.
 */
#include "text/Cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/Utf8Decoder.h"

namespace tidemark {

namespace {

// Glyphs of 00h-1Fh and 7Fh are the PC's; 80h-FFh follow the published code page 437 mapping.
constexpr std::array<char32_t, 256> Glyphs = {
    // 00h-0Fh
    0x0020,
    0x263A,
    0x263B,
    0x2665,
    0x2666,
    0x2663,
    0x2660,
    0x2022,
    0x25D8,
    0x25CB,
    0x25D9,
    0x2642,
    0x2640,
    0x266A,
    0x266B,
    0x263C,
    // 10h-1Fh
    0x25BA,
    0x25C4,
    0x2195,
    0x203C,
    0x00B6,
    0x00A7,
    0x25AC,
    0x21A8,
    0x2191,
    0x2193,
    0x2192,
    0x2190,
    0x221F,
    0x2194,
    0x25B2,
    0x25BC,
    // 20h-7Fh: ASCII, and 7Fh the house
    0x20,
    0x21,
    0x22,
    0x23,
    0x24,
    0x25,
    0x26,
    0x27,
    0x28,
    0x29,
    0x2A,
    0x2B,
    0x2C,
    0x2D,
    0x2E,
    0x2F,
    0x30,
    0x31,
    0x32,
    0x33,
    0x34,
    0x35,
    0x36,
    0x37,
    0x38,
    0x39,
    0x3A,
    0x3B,
    0x3C,
    0x3D,
    0x3E,
    0x3F,
    0x40,
    0x41,
    0x42,
    0x43,
    0x44,
    0x45,
    0x46,
    0x47,
    0x48,
    0x49,
    0x4A,
    0x4B,
    0x4C,
    0x4D,
    0x4E,
    0x4F,
    0x50,
    0x51,
    0x52,
    0x53,
    0x54,
    0x55,
    0x56,
    0x57,
    0x58,
    0x59,
    0x5A,
    0x5B,
    0x5C,
    0x5D,
    0x5E,
    0x5F,
    0x60,
    0x61,
    0x62,
    0x63,
    0x64,
    0x65,
    0x66,
    0x67,
    0x68,
    0x69,
    0x6A,
    0x6B,
    0x6C,
    0x6D,
    0x6E,
    0x6F,
    0x70,
    0x71,
    0x72,
    0x73,
    0x74,
    0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    0x7A,
    0x7B,
    0x7C,
    0x7D,
    0x7E,
    0x2302,
    // 80h-8Fh
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    // 90h-9Fh
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    // A0h-AFh
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // B0h-BFh
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // C0h-CFh
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // D0h-DFh
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // E0h-EFh
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    // F0h-FFh
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

using Inverse = std::array<std::pair<char32_t, std::uint8_t>, 256 + 3>;

// Turns the glyph table round into pairs of code point and byte, sorted by code point for the
// binary search in fromUnicode. The last three slots hold extra code points that lead to a byte
// whose own glyph is another one.
Inverse makeInverse()
{
    Inverse inverse{};
    for (unsigned byte = 0; byte < 256; ++byte)
        inverse[byte] = {Glyphs[byte], static_cast<std::uint8_t>(byte)};
    // 00h shares its blank with 20h; the blank maps back to 20h.
    inverse[0] = {0x0020, 0x20};
    // These variants work one way only: U+03B2 becomes E1h, but E1h reads back as U+00DF.
    inverse[256] = {0x03B2, 0xE1};
    inverse[257] = {0x03BC, 0xE6};
    inverse[258] = {0x2126, 0xEA};
    // Pairs sort by code point first, then byte. The blank stands here twice, from slots 0 and
    // 20h, as the same pair, so it does not matter which of the two a search meets.
    std::sort(inverse.begin(), inverse.end());
    return inverse;
}

const Inverse& inverseTable()
{
    // Built once, by the first caller; the language makes other threads wait for that
    // initialisation, and the table is constant afterwards.
    static const Inverse inverse = makeInverse();
    return inverse;
}

} // namespace

char32_t Cp437::toUnicode(std::uint8_t byte)
{
    return Glyphs[byte];
}

std::optional<std::uint8_t> Cp437::fromUnicode(char32_t codePoint, bool allowControlGlyphs)
{
    const Inverse& inverse = inverseTable();
    // Byte 0 is the smallest second member, so the search lands on the first pair with this code
    // point, if there is one. U+266A finds {266Ah, 0Dh}; U+20AC stops at a greater code point and
    // is refused by the comparison below.
    auto it
        = std::lower_bound(inverse.begin(), inverse.end(), std::pair{codePoint, std::uint8_t{0}});
    if (it == inverse.end() || it->first != codePoint)
        return std::nullopt;
    // The test is on the byte found, not on the code point: U+00A7 is refused as 15h, while U+2302
    // gives 7Fh with either setting.
    if (it->second < 0x20 && !allowControlGlyphs)
        return std::nullopt;
    return it->second;
}

void Cp437::appendUtf8(std::string& out, char32_t cp)
{
    // The limits are the largest values that 7, 11 and 16 payload bits can hold. U+00E9 takes two
    // bytes, C3h A9h; U+2592 takes three, E2h 96h 92h. No glyph in the table reaches the four-byte
    // branch.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Control bytes become glyphs too: 0Ah comes out as U+25D9, not as a line break. With control
// glyphs allowed, fromUtf8 restores each byte except 00h, which returns as 20h.
std::string Cp437::toUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // A plain char may be signed; the cast keeps bytes 80h-FFh at indexes 128 to 255 instead of
    // negative ones.
    for (char c : bytes)
        appendUtf8(out, Glyphs[static_cast<std::uint8_t>(c)]);
    return out;
}

std::optional<std::string> Cp437::fromUtf8(std::string_view utf8, bool allowControlGlyphs)
{
    const std::optional<std::u32string> characters = Utf8Decoder::decode(utf8);
    if (!characters)
        return std::nullopt;
    std::string out;
    // Each character yields exactly one byte, so this is the final size.
    out.reserve(characters->size());
    for (char32_t codePoint : *characters) {
        // This must come before the lookup: the table knows the glyph U+25D9 but not U+000A, so a
        // line break would otherwise make the whole text fail.
        if (codePoint < 0x20 || codePoint == 0x7F) {
            // Plain control characters are not glyphs; they stay the same byte.
            out += static_cast<char>(codePoint);
            continue;
        }
        // One character without a byte rejects the whole text; the bytes gathered so far are
        // dropped rather than returned in part.
        auto byte = fromUnicode(codePoint, allowControlGlyphs);
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

} // namespace tidemark
