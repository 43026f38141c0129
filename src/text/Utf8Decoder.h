#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidemark {

// The program's one reader of UTF-8, for typed keys, host file names and the code page table
// alike. It is strict: a character counts only in its shortest form, never as half of a UTF-16
// surrogate pair and never beyond U+10FFFF, so that no two byte strings stand for the same text.
// It takes bytes one at a time, as a terminal delivers them, or a whole string.
class Utf8Decoder {
public:
    // What one byte did.
    enum class Step : std::uint8_t {
        More, // taken: the character needs more bytes
        Character, // taken: it completed the character codePoint()
        Invalid, // taken: the bytes since the last character form no character
        Interrupted, // not taken: it cannot continue the character begun before it, whose bytes
                     // form no character; the byte begins anew and must be fed again
    };

    // What a whole-string decoding puts where the bytes form no character.
    static constexpr char32_t Replacement = 0xFFFD;

    // The character at the front of some bytes, and the bytes it takes.
    struct Character {
        std::size_t length = 0; // 0 only for no bytes at all
        std::optional<char32_t> codePoint = std::nullopt; // none: the bytes form no character
        bool cutShort = false; // the bytes end inside a character that more bytes might complete
    };

    Step feed(std::uint8_t byte);
    // The character that the last Character step completed.
    char32_t codePoint() const { return m_codePoint; }
    // The bytes taken for the character in progress, or for the one just completed or refused.
    std::size_t length() const { return m_taken; }
    // Whether a character has begun and waits for more bytes.
    bool inCharacter() const { return m_missing > 0; }
    // Forgets a character in progress.
    void reset();

    // The first character of `bytes`. A string is read character by character by taking the
    // length off its front each time: every byte belongs to exactly one character or refusal.
    static Character firstCharacter(std::string_view bytes);
    // The characters of `text`, or nothing when any of its bytes form none.
    static std::optional<std::u32string> decode(std::string_view text);
    // The characters of `text`, with Replacement for each run of bytes that forms none.
    static std::u32string decodeReplacing(std::string_view text);

private:
    char32_t m_codePoint = 0;
    char32_t m_minimum = 0; // the least code point that needs as many bytes
    std::uint8_t m_taken = 0;
    std::uint8_t m_missing = 0; // continuation bytes still to come
};

} // namespace tidemark
