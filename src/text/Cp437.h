#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidemark {

// The PC character set (code page 437) against Unicode: every byte has a glyph, control bytes
// included (01h is a smiling face, 0Dh a note), so that the screen can show each cell as one
// Unicode character and typed UTF-8 text can become single bytes again.
class Cp437 {
public:
    // The glyph of a byte; 00h shows as a blank and FFh as a no-break space.
    static char32_t toUnicode(std::uint8_t byte);
    // The byte whose glyph is `codePoint`, also for a few same-letter variants (U+03B2 beta is
    // E1h like U+00DF, U+03BC mu is E6h, U+2126 ohm is EAh). Glyphs of 00h-1Fh are refused when
    // `allowControlGlyphs` is false, so that a pasted note never becomes a carriage return.
    static std::optional<std::uint8_t> fromUnicode(char32_t codePoint, bool allowControlGlyphs);

    // UTF-8 of the bytes' glyphs.
    static std::string toUtf8(std::string_view bytes);
    // The bytes of UTF-8 text; nothing when a character has no byte or the text is not strict
    // UTF-8 (an overlong form such as C1h 81h for "A" is no character).
    static std::optional<std::string> fromUtf8(std::string_view utf8, bool allowControlGlyphs);

    // Appends the UTF-8 encoding of a code point.
    static void appendUtf8(std::string& out, char32_t codePoint);
};

} // namespace tidemark
