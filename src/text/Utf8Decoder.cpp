#include "text/Utf8Decoder.h"

namespace tidemark {

namespace {

constexpr char32_t MaxCodePoint = 0x10FFFF;
constexpr char32_t FirstSurrogate = 0xD800;
constexpr char32_t LastSurrogate = 0xDFFF;

bool isContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// Hands each character of `text`, or Replacement for bytes that form none, to `emit`; gives
// false when there were such bytes.
template <typename Emit> bool decodeAll(std::string_view text, Emit emit)
{
    bool valid = true;
    while (!text.empty()) {
        const Utf8Decoder::Character character = Utf8Decoder::firstCharacter(text);
        emit(character.codePoint.value_or(Utf8Decoder::Replacement));
        valid = valid && character.codePoint.has_value();
        text.remove_prefix(character.length);
    }
    return valid;
}

} // namespace

Utf8Decoder::Step Utf8Decoder::feed(std::uint8_t byte)
{
    if (m_missing == 0) {
        m_taken = 1;
        if (byte < 0x80) {
            m_codePoint = byte;
            return Step::Character;
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            m_missing = 1;
            m_codePoint = byte & 0x1Fu;
            m_minimum = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            m_missing = 2;
            m_codePoint = byte & 0x0Fu;
            m_minimum = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            m_missing = 3;
            m_codePoint = byte & 0x07u;
            m_minimum = 0x10000;
        } else {
            // A continuation byte without a lead, or a lead of no shortest form (C0h, C1h) or
            // of a code point beyond U+10FFFF (F5h-FFh).
            return Step::Invalid;
        }
        return Step::More;
    }
    if (!isContinuation(byte)) {
        m_missing = 0;
        return Step::Interrupted;
    }
    ++m_taken;
    m_codePoint = (m_codePoint << 6) | (byte & 0x3Fu);
    if (--m_missing > 0)
        return Step::More;
    // The lead byte told the length; the whole form decides whether it is the shortest, and so
    // an overlong form is refused whole rather than byte by byte.
    const bool surrogate = m_codePoint >= FirstSurrogate && m_codePoint <= LastSurrogate;
    if (m_codePoint < m_minimum || surrogate || m_codePoint > MaxCodePoint)
        return Step::Invalid;
    return Step::Character;
}

void Utf8Decoder::reset()
{
    m_missing = 0;
    m_taken = 0;
}

Utf8Decoder::Character Utf8Decoder::firstCharacter(std::string_view bytes)
{
    Utf8Decoder decoder;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        switch (decoder.feed(static_cast<std::uint8_t>(bytes[i]))) {
        case Step::More:
            break;
        case Step::Character:
            return {.length = i + 1, .codePoint = decoder.codePoint()};
        case Step::Invalid:
            return {.length = i + 1};
        case Step::Interrupted:
            // The byte was not taken: it begins the next character.
            return {.length = i};
        }
    }
    return {.length = bytes.size(), .cutShort = decoder.inCharacter()};
}

std::optional<std::u32string> Utf8Decoder::decode(std::string_view text)
{
    std::u32string characters;
    characters.reserve(text.size());
    if (!decodeAll(text, [&](char32_t codePoint) { characters.push_back(codePoint); }))
        return std::nullopt;
    return characters;
}

std::u32string Utf8Decoder::decodeReplacing(std::string_view text)
{
    std::u32string characters;
    characters.reserve(text.size());
    decodeAll(text, [&](char32_t codePoint) { characters.push_back(codePoint); });
    return characters;
}

} // namespace tidemark
