#include "text/CsvWriter.h"

#include <array>
#include <bit>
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

bool CsvWriter::holdsSpecial(std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: four compares.
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; at + 16 <= bytes.size(); at += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, quote)),
                _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (_mm_movemask_epi8(hits) != 0)
            return true;
    }
#endif
    for (; at < bytes.size(); ++at) {
        if (NeedsQuotes[static_cast<unsigned char>(data[at])])
            return true;
    }
    return false;
}

std::size_t CsvWriter::writeField(char* out, std::string_view value)
{
    if (!needsQuotes(value)) {
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        return value.size();
    }
    char* at = out;
    *at++ = '"';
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
    std::size_t start = out.size();
    out.resize(start + maxFieldBytes(value.size()));
    out.resize(start + writeField(out.data() + start, value));
}

std::string_view CsvWriter::rowText(std::string_view fields, std::size_t values)
{
    return values == 1 && fields.empty() ? "\"\"" : fields;
}

void CsvWriter::appendRow(std::string& out, std::span<const std::string_view> values)
{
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
