#include "cli/QuoteName.h"

#include "text/Utf8Decoder.h"

#include <cstdint>

namespace tidemark {

namespace {

constexpr bool isControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// Hands each byte of a name to `visit`, and whether it belongs to a printable character (`plain`)
// or needs an escape: a control character, or bytes that form no character.
template <typename Visit> void forEachByte(std::string_view name, Visit visit)
{
    while (!name.empty()) {
        const Utf8Decoder::Character character = Utf8Decoder::firstCharacter(name);
        const bool plain = character.codePoint && !isControl(*character.codePoint);
        for (char byte : name.substr(0, character.length))
            visit(byte, plain);
        name.remove_prefix(character.length);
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

std::string quoteValue(std::string_view value)
{
    std::string quoted = quoteName(value);
    if (quoted != value)
        return quoted;
    return "'" + quoted + "'";
}

} // namespace tidemark
