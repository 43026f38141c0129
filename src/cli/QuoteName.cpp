#include "cli/QuoteName.h"

#include <cstdint>

namespace tidemark {

namespace {

// The length of the UTF-8 sequence at the start of `text` when it is one well-formed character
// (no overlong form, no surrogate, nothing above U+10FFFF), else 0. Its code point goes to
// `codePoint`.
std::size_t characterLength(std::string_view text, char32_t& codePoint)
{
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

constexpr bool isControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// Splits a name into the runs a quoted name is made of: `plain` bytes of printable characters,
// and the bytes that need an escape.
template <typename Visit> void forEachByte(std::string_view name, Visit visit)
{
    std::size_t i = 0;
    while (i < name.size()) {
        char32_t codePoint = 0;
        const std::size_t length = characterLength(name.substr(i), codePoint);
        const bool plain = length != 0 && !isControl(codePoint);
        const std::size_t count = length == 0 ? 1 : length;
        for (std::size_t k = 0; k < count; ++k)
            visit(name[i + k], plain);
        i += count;
    }
}

// The escape of a byte inside $'...': the C letter where there is one, else three octal digits.
void appendEscape(std::string& out, char byte)
{
    out += '\\';
    switch (byte) {
    case '\a':
        out += 'a';
        return;
    case '\b':
        out += 'b';
        return;
    case '\f':
        out += 'f';
        return;
    case '\n':
        out += 'n';
        return;
    case '\r':
        out += 'r';
        return;
    case '\t':
        out += 't';
        return;
    case '\v':
        out += 'v';
        return;
    default:
        break;
    }
    const auto value = static_cast<std::uint8_t>(byte);
    out += static_cast<char>('0' + (value >> 6));
    out += static_cast<char>('0' + ((value >> 3) & 7));
    out += static_cast<char>('0' + (value & 7));
}

} // namespace

std::string quoteName(std::string_view name)
{
    bool needsQuotes = false;
    forEachByte(name, [&](char, bool plain) { needsQuotes = needsQuotes || !plain; });
    if (!needsQuotes)
        return std::string(name);

    // Single quotes throughout; each run of escapes closes them and opens $'...' in their
    // place, and the next plain byte opens them again: 'x'$'\n''y'.
    std::string out = "'";
    bool inEscapes = false;
    forEachByte(name, [&](char byte, bool plain) {
        if (plain) {
            if (inEscapes) {
                out += "''";
                inEscapes = false;
            }
            if (byte == '\'')
                out += "'\\''";
            else
                out += byte;
            return;
        }
        if (!inEscapes) {
            out += "'$'";
            inEscapes = true;
        }
        appendEscape(out, byte);
    });
    out += '\'';
    return out;
}

} // namespace tidemark
