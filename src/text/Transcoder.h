#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tidemark {

// Converts values between UTF-8, the text of the delimited side, and a character set that the C
// library's iconv knows (CP437, CP850, ISO-8859-1, UTF-8, ...), the bytes of the fixed-width
// side. iconv is a library of the C run-time, not a host service, so it sits here with the other
// text code; its handles stay inside the implementation.
//
// Encoding keeps at most a slot's width of the target's bytes and never cuts a character in two;
// what does not fit is still converted, to be counted and checked, so that a value of any length
// passes through in pieces with flat memory. A character that the target lacks, or bytes that are
// not UTF-8, stop the value with a fault that names them; decoding faults on bytes that are not
// valid in the character set.
class Transcoder {
public:
    // Why a value could not be converted.
    struct Fault {
        enum class Kind : std::uint8_t {
            None,
            NoForm, // codePoint has no form in the character set
            NotUtf8, // `bytes` are not UTF-8
            NotValid, // `bytes` are not valid in the character set
        };
        Kind kind = Kind::None;
        char32_t codePoint = 0;
        std::string bytes;
    };

    // Nothing when iconv does not know `name`.
    static std::unique_ptr<Transcoder> open(std::string_view name);
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    // The character set's name, as it was given.
    const std::string& name() const { return m_name; }
    // Whether every ASCII character is itself, one byte, in the character set: an ASCII value is
    // then its own conversion.
    bool keepsAscii() const { return m_asciiSame; }
    // Whether every byte of the values is ASCII.
    static bool allAscii(std::span<const std::string_view> values);
    // The byte of an ASCII character in the character set, or nothing when it is not one byte.
    std::optional<char> asciiByte(char ascii);

    // Encoding one value in pieces: beginValue, feed for each piece, endValue. feed and endValue
    // give false at the first fault (see fault()); nothing more is taken of that value.
    void beginValue(std::size_t width);
    bool feed(std::string_view utf8);
    bool endValue();
    // The target's bytes that fit into the width, at whole characters.
    std::string_view kept() const { return m_kept; }
    // The target's bytes of the whole value (more than kept() when it did not fit).
    std::size_t encodedBytes() const { return m_encodedBytes; }
    // A whole value at once: beginValue, feed, endValue.
    bool encode(std::string_view utf8, std::size_t width);

    // The UTF-8 of `bytes` of the character set into `out` (replaced); false at a fault.
    bool decode(std::string_view bytes, std::string& out);

    const Fault& fault() const { return m_fault; }
    // The fault in words for a diagnostic: "U+20AC has no form in CP437".
    std::string describeFault() const;

private:
    struct Handles;
    explicit Transcoder(std::string name, std::unique_ptr<Handles> handles);
    bool convert(const char*& in, std::size_t& size);
    bool noteFault(const char* at, std::size_t size, bool atEnd);

    std::string m_name;
    std::unique_ptr<Handles> m_handles;
    // Whether ASCII is itself in the character set, both ways: ASCII values need no conversion.
    bool m_asciiSame = false;
    std::size_t m_width = 0;
    std::string m_kept;
    std::size_t m_encodedBytes = 0;
    // The bytes of a character that a piece ended inside, waiting for the next piece.
    std::string m_carry;
    bool m_full = false;
    Fault m_fault;
};

} // namespace tidemark
