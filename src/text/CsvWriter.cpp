/*
 * Writes values as CSV fields and rows, quoting a value only when its content calls for it. A
 * field passes through needsQuotes, then is copied as it is or wrapped in quotes with each inner
 * quote doubled. Rows are joined with commas and end in CR LF. The search for special bytes works
 * on blocks or words, since it runs over values that mostly need no more than a copy.
 */
#include "text/CsvWriter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace tidemark {

namespace {

// The bytes that make a value quoted wherever they stand.
constexpr std::array<bool, 256> NeedsQuotes = [] {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(',')] = true;
    table[static_cast<unsigned char>('"')] = true;
    table[static_cast<unsigned char>('\r')] = true;
    table[static_cast<unsigned char>('\n')] = true;
    return table;
}();

} // namespace

bool CsvWriter::needsQuotes(std::string_view value)
{
    return hasOuterBlank(value) || holdsSpecial(value);
}

namespace {

// Whether any of the eight bytes of `word` is a comma, a quote, a CR or an LF.
inline bool wordHoldsSpecial(std::uint64_t word)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    // Marks the high bit of a byte that is zero: 00h - 01h gives FFh, and ~v keeps its high bit. A
    // borrow can add a false mark only above a true zero, so the test for any mark stays exact.
    // The XOR below makes a sought byte zero.
    auto zeroByte = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    return (zeroByte(word ^ (Ones * ',')) | zeroByte(word ^ (Ones * '"'))
               | zeroByte(word ^ (Ones * '\r')) | zeroByte(word ^ (Ones * '\n')))
        != 0;
}

// The copy allows any alignment; byte order is irrelevant, as callers ask only whether some byte
// matches.
inline std::uint64_t loadWord(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

} // namespace

bool CsvWriter::holdsSpecial(std::string_view bytes)
{
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
#if defined(__SSE2__)
    if (size >= 16) {
        // Sixteen bytes at a time, four compares; the last sixteen of the value end it, over
        // bytes looked at already where the size is no multiple of sixteen.
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        auto hits = [&](std::size_t at) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            return _mm_movemask_epi8(_mm_or_si128(
                       _mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, quote)),
                       _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))))
                != 0;
        };
        for (std::size_t at = 0; at + 16 <= size; at += 16) {
            if (hits(at))
                return true;
        }
        // For 20 bytes the loop covers 0 to 15 and this block 4 to 19.
        return size % 16 != 0 && hits(size - 16);
    }
#endif
    // Eight bytes a word, the first and the last eight overlapping where fewer than sixteen.
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        if (wordHoldsSpecial(loadWord(data + at)))
            return true;
    }
    if (at == size)
        return false;
    // For 13 bytes the second word covers 5 to 12.
    if (size >= 8)
        return wordHoldsSpecial(loadWord(data + size - 8));
    // Fewer than eight bytes: a word load would read past the value.
    for (; at < size; ++at) {
        if (NeedsQuotes[static_cast<unsigned char>(data[at])])
            return true;
    }
    return false;
}

// `out` needs room for the worst case, two bytes per value byte plus two: a lone quote becomes
// four quotes.
std::size_t CsvWriter::writeField(char* out, std::string_view value)
{
    if (!needsQuotes(value)) {
        // An empty view may hold a null pointer, which memcpy must not get.
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        return value.size();
    }
    char* at = out;
    *at++ = '"';
    // Each run includes the quote that ends it, and a second one follows: a"b is copied as a" then
    // " then b.
    for (std::string_view rest = value; !rest.empty();) {
        const void* found = std::memchr(rest.data(), '"', rest.size());
        std::size_t run = found
            ? static_cast<std::size_t>(static_cast<const char*>(found) - rest.data()) + 1
            : rest.size();
        std::memcpy(at, rest.data(), run);
        at += run;
        if (found)
            *at++ = '"';
        rest.remove_prefix(run);
    }
    *at++ = '"';
    return static_cast<std::size_t>(at - out);
}

void CsvWriter::appendField(std::string& out, std::string_view value)
{
    // Grows to the upper bound, then cuts to the bytes written. `value` must not view into `out`,
    // which may move.
    std::size_t start = out.size();
    out.resize(start + maxFieldBytes(value.size()));
    out.resize(start + writeField(out.data() + start, value));
}

std::string_view CsvWriter::rowText(std::string_view fields, std::size_t values)
{
    // A single empty value would leave an empty line, which CsvScanner reads as no row.
    return values == 1 && fields.empty() ? "\"\"" : fields;
}

void CsvWriter::appendRow(std::string& out, std::span<const std::string_view> values)
{
    // Gathered apart from `out`, because rowText must see whether this row alone is empty.
    std::string fields;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            fields += ',';
        appendField(fields, values[i]);
    }
    out += rowText(fields, values.size());
    out += "\r\n";
}

void CsvWriter::appendRow(std::string& out, std::span<const std::string> values)
{
    std::vector<std::string_view> views(values.begin(), values.end());
    appendRow(out, std::span<const std::string_view>(views));
}

} // namespace tidemark
