#include "text/CsvScanner.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemark {

namespace {

constexpr char Quote = '"';
constexpr char Comma = ',';
constexpr char Cr = '\r';
constexpr char Lf = '\n';

// The bytes that end an unquoted value.
constexpr std::array<bool, 256> EndsUnquoted = [] {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(Comma)] = true;
    table[static_cast<unsigned char>(Cr)] = true;
    table[static_cast<unsigned char>(Lf)] = true;
    return table;
}();

bool endsUnquoted(char byte)
{
    return EndsUnquoted[static_cast<unsigned char>(byte)];
}

// The first byte from `from` on that ends an unquoted value, or the window's size: three
// compares for sixteen bytes where the window has them, a table after that.
std::size_t unquotedEnd(std::string_view window, std::size_t from)
{
    const char* data = window.data();
    std::size_t size = window.size();
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(Comma);
    const __m128i cr = _mm_set1_epi8(Cr);
    const __m128i lf = _mm_set1_epi8(Lf);
    for (; at + 16 <= size; at += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, comma),
            _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (int mask = _mm_movemask_epi8(hits); mask != 0)
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    while (at < size && !endsUnquoted(data[at]))
        ++at;
    return at;
}

// The line ends among `bytes`: every LF, and every CR that no LF follows. `crBefore`: the byte
// before the first was a CR whose line end is counted already.
std::uint64_t countLineEnds(std::string_view bytes, bool crBefore)
{
    std::uint64_t count = 0;
    bool cr = crBefore;
    for (char byte : bytes) {
        // A CR counts at once; an LF right after it is its pair and does not.
        if (byte == Cr)
            ++count;
        else if (byte == Lf && !cr)
            ++count;
        cr = byte == Cr;
    }
    return count;
}

// The bitmaps of one block of 64 bytes from `data`, a bit per byte (bit i for data[i]): the
// commas, and the bytes that stop a quote-free row (CR, LF and the quote). Where fewer than 64
// bytes are left, the rest reads as bytes that are none of these.
struct BlockBits {
    std::uint64_t commas;
    std::uint64_t stops;
};

BlockBits blockBits(const char* data, std::size_t available)
{
    alignas(16) char padded[64];
    if (available < 64) {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, data, available);
        data = padded;
    }
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(Comma);
    const __m128i cr = _mm_set1_epi8(Cr);
    const __m128i lf = _mm_set1_epi8(Lf);
    const __m128i quote = _mm_set1_epi8(Quote);
    std::uint64_t commas = 0;
    std::uint64_t stops = 0;
    for (int part = 0; part < 4; ++part) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
        __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(block, quote),
            _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        auto shift = static_cast<unsigned>(16 * part);
        commas |= static_cast<std::uint64_t>(
                      static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma))))
            << shift;
        stops |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(stop)))
            << shift;
    }
    return {commas, stops};
#else
    std::uint64_t commas = 0;
    std::uint64_t stops = 0;
    for (unsigned i = 0; i < 64; ++i) {
        char byte = data[i];
        commas |= static_cast<std::uint64_t>(byte == Comma) << i;
        stops |= static_cast<std::uint64_t>(byte == Cr || byte == Lf || byte == Quote) << i;
    }
    return {commas, stops};
#endif
}

// The fast path's common case: the row from `at` holds no quote and stands whole in the window
// with exactly values.size() fields (at least one). Walks the commas of the bitmaps up to the
// first CR, LF or quote, a block at a time, fills `values` and sets `lineEnd` to the offset of
// the row's line end. Gives false for any other row, which the byte-wise code then reads.
bool scanQuoteFreeRow(std::string_view window, std::size_t at, std::span<std::string_view> values,
    std::size_t& lineEnd)
{
    const char* data = window.data();
    const std::size_t size = window.size();
    const std::size_t lastField = values.size() - 1;
    std::size_t field = 0;
    std::size_t start = at;
    for (std::size_t base = at; base < size; base += 64) {
        BlockBits bits = blockBits(data + base, size - base);
        std::uint64_t commas = bits.commas;
        if (bits.stops != 0) {
            // Only the commas before the first stop belong to the row.
            commas &= (bits.stops & (0 - bits.stops)) - 1;
        }
        while (commas != 0) {
            std::size_t pos = base + static_cast<std::size_t>(std::countr_zero(commas));
            commas &= commas - 1;
            // A row longer than asked for is the general path's to report.
            if (field == lastField)
                return false;
            values[field++] = std::string_view(data + start, pos - start);
            start = pos + 1;
        }
        if (bits.stops != 0) {
            std::size_t pos = base + static_cast<std::size_t>(std::countr_zero(bits.stops));
            // A quote, or a row shorter than asked for: the general path's.
            if (data[pos] == Quote || field != lastField)
                return false;
            values[field] = std::string_view(data + start, pos - start);
            lineEnd = pos;
            return true;
        }
    }
    return false;
}

} // namespace

CsvScanner::Step CsvScanner::endRow(std::size_t consumed, std::string_view value, bool crEnds)
{
    ++m_lineEnds;
    m_state = crEnds ? State::AfterCr : State::RowStart;
    return {consumed, value, Boundary::Row};
}

CsvScanner::Step CsvScanner::step(std::string_view window)
{
    std::size_t at = 0;
    const std::size_t size = window.size();
    bool quotedCr = m_quotedCr;
    m_quotedCr = false;
    while (at < size) {
        char byte = window[at];
        switch (m_state) {
        case State::AfterCr:
            m_state = State::RowStart;
            if (byte == Lf)
                ++at;
            break;
        case State::RowStart:
            if (byte == Cr || byte == Lf) {
                // An empty line: no row.
                ++m_lineEnds;
                m_state = byte == Cr ? State::AfterCr : State::RowStart;
                ++at;
                break;
            }
            m_rowLine = m_lineEnds + 1;
            m_state = State::FieldStart;
            break;
        case State::FieldStart:
            m_fieldLine = m_lineEnds + 1;
            if (byte == Quote) {
                m_state = State::Quoted;
                ++at;
            } else if (byte == Comma) {
                return {at + 1, {}, Boundary::Field};
            } else if (byte == Cr || byte == Lf) {
                return endRow(at + 1, {}, byte == Cr);
            } else {
                m_state = State::Unquoted;
            }
            break;
        case State::Unquoted: {
            std::size_t end = unquotedEnd(window, at);
            std::string_view value = window.substr(at, end - at);
            if (end == size)
                return {end, value, Boundary::None};
            char delimiter = window[end];
            if (delimiter == Comma) {
                m_state = State::FieldStart;
                return {end + 1, value, Boundary::Field};
            }
            return endRow(end + 1, value, delimiter == Cr);
        }
        case State::Quoted: {
            const void* found = std::memchr(window.data() + at, Quote, size - at);
            std::size_t end = found
                ? static_cast<std::size_t>(static_cast<const char*>(found) - window.data())
                : size;
            std::string_view value = window.substr(at, end - at);
            m_lineEnds += countLineEnds(value, at == 0 && quotedCr);
            if (!found) {
                m_quotedCr = !value.empty() && value.back() == Cr;
                return {end, value, Boundary::None};
            }
            m_state = State::QuoteInQuoted;
            if (!value.empty())
                return {end + 1, value, Boundary::None};
            at = end + 1;
            break;
        }
        case State::QuoteInQuoted:
            if (byte == Quote) {
                // A doubled quote: one quote of the value, then on inside the quotes.
                m_state = State::Quoted;
                return {at + 1, window.substr(at, 1), Boundary::None};
            }
            if (byte == Comma) {
                m_state = State::FieldStart;
                return {at + 1, {}, Boundary::Field};
            }
            if (byte == Cr || byte == Lf)
                return endRow(at + 1, {}, byte == Cr);
            // Bytes after the closing quote are kept as they come, up to the next delimiter.
            m_state = State::Unquoted;
            break;
        }
    }
    return {at, {}, Boundary::None};
}

CsvScanner::Step CsvScanner::finish()
{
    m_quotedCr = false;
    switch (m_state) {
    case State::RowStart:
    case State::AfterCr:
        m_state = State::RowStart;
        return {};
    case State::FieldStart:
        m_fieldLine = m_lineEnds + 1;
        break;
    case State::Unquoted:
    case State::Quoted:
    case State::QuoteInQuoted:
        break;
    }
    m_state = State::RowStart;
    return {0, {}, Boundary::Row};
}

void CsvScanner::passRecord(std::uint64_t lineEnds)
{
    m_rowLine = m_lineEnds + 1;
    m_fieldLine = m_rowLine;
    m_lineEnds += lineEnds;
    m_state = State::RowStart;
}

CsvScanner::FastResult CsvScanner::scanRecord(
    std::string_view window, std::span<std::string_view> values, std::size_t& consumed)
{
    const std::size_t size = window.size();
    std::size_t at = 0;
    std::uint64_t lineEnds = m_lineEnds;
    if (m_quotedCr || (m_state != State::RowStart && m_state != State::AfterCr))
        return FastResult::General;
    if (m_state == State::AfterCr && at < size && window[at] == Lf)
        ++at;
    // Empty lines before the row.
    while (at < size && (window[at] == Cr || window[at] == Lf)) {
        if (window[at] == Cr && at + 1 < size && window[at + 1] == Lf)
            ++at;
        else if (window[at] == Cr && at + 1 == size)
            return FastResult::General;
        ++lineEnds;
        ++at;
    }
    if (at == size)
        return FastResult::General;
    const std::uint64_t rowLine = lineEnds + 1;
    std::uint64_t fieldLine = rowLine;
    const std::size_t fields = values.size();
    if (fields == 0)
        return FastResult::General;
    if (std::size_t end = 0; scanQuoteFreeRow(window, at, values, end)) {
        // Its line end is the only one of the row; a CR last in the window may have its LF in
        // the next one.
        std::size_t next = end + 1;
        if (window[end] == Cr) {
            if (next == size)
                return FastResult::General;
            if (window[next] == Lf)
                ++next;
        }
        m_state = State::RowStart;
        m_lineEnds = lineEnds + 1;
        m_rowLine = rowLine;
        m_fieldLine = rowLine;
        consumed = next;
        return FastResult::Record;
    }
    for (std::size_t field = 0; field < fields; ++field) {
        fieldLine = lineEnds + 1;
        std::size_t end = 0;
        if (at < size && window[at] == Quote) {
            const void* found = std::memchr(window.data() + at + 1, Quote, size - at - 1);
            if (!found)
                return FastResult::General;
            end = static_cast<std::size_t>(static_cast<const char*>(found) - window.data());
            std::string_view value = window.substr(at + 1, end - at - 1);
            // Line ends inside quotes are data, and counted.
            if (std::memchr(value.data(), Cr, value.size())
                || std::memchr(value.data(), Lf, value.size()))
                lineEnds += countLineEnds(value, false);
            values[field] = value;
            ++end;
            // A doubled quote, or bytes after the closing one: the general path's.
            if (end == size || !endsUnquoted(window[end]))
                return FastResult::General;
        } else {
            end = unquotedEnd(window, at);
            if (end == size)
                return FastResult::General;
            values[field] = window.substr(at, end - at);
        }
        char delimiter = window[end];
        bool last = field + 1 == fields;
        if (delimiter == Comma) {
            // A row longer than asked for is the general path's to report.
            if (last)
                return FastResult::General;
            at = end + 1;
            continue;
        }
        // A row shorter than asked for is the general path's too.
        if (!last)
            return FastResult::General;
        ++lineEnds;
        at = end + 1;
        // A CR last in the window may have its LF in the next one: the general path's.
        if (delimiter == Cr && at == size)
            return FastResult::General;
        if (delimiter == Cr && window[at] == Lf)
            ++at;
    }
    m_state = State::RowStart;
    m_lineEnds = lineEnds;
    m_rowLine = rowLine;
    m_fieldLine = fieldLine;
    consumed = at;
    return FastResult::Record;
}

} // namespace tidemark
