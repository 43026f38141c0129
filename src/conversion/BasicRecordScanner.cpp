#include "conversion/BasicRecordScanner.h"

#include <bit>
#include <cassert>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemark {

namespace {

constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t Quote = 0x22;
constexpr std::uint8_t Comma = 0x2C;
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t EndOfFileMark = 0x1A;

// The first byte from `bytes` on, before `end`, that is a control byte (below 20h) or `Extra`, or
// `end`: one unsigned minimum and two compares for sixteen bytes. A field's stops (00h, LF, CR,
// 1Ah) are all control bytes; a tab or another control byte that is found is data, and the
// caller goes on after it.
template <std::uint8_t Extra>
inline const std::uint8_t* findControlOr(const std::uint8_t* bytes, const std::uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    const __m128i extra = _mm_set1_epi8(static_cast<char>(Extra));
    for (; end - bytes >= 16; bytes += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block);
        __m128i hits = _mm_or_si128(control, _mm_cmpeq_epi8(block, extra));
        if (int mask = _mm_movemask_epi8(hits); mask != 0)
            return bytes + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (bytes < end && *bytes >= 0x20 && *bytes != Extra)
        ++bytes;
    return bytes;
}

// 00h, LF, CR and 1Ah: the control bytes that stop an unquoted field.
inline bool isFieldStop(std::uint8_t byte)
{
    constexpr std::uint32_t Stops
        = (1U << 0x00) | (1U << LineFeed) | (1U << CarriageReturn) | (1U << EndOfFileMark);
    return byte < 0x20 && ((Stops >> byte) & 1U) != 0;
}

} // namespace

ScanResult BasicRecordScanner::giveUp(std::span<const char> window, LineEnds convention,
    std::span<std::string_view> values, std::ptrdiff_t field, ScannedRecord& record) const
{
    // The fields before the one given up on are scanned again, as a record of their own, for
    // what the record tells of them; that is the rare case, so the common one keeps nothing.
    std::size_t whole = static_cast<std::size_t>(field);
    if (whole > 0)
        scan(window, convention, values.first(whole), record);
    record.fields = whole;
    return ScanResult::General;
}

ScanResult BasicRecordScanner::scan(std::span<const char> window, LineEnds convention,
    std::span<std::string_view> values, ScannedRecord& record) const
{
    // No fields would consume nothing and never end a loop.
    assert(!values.empty());
    const std::uint8_t* const start = reinterpret_cast<const std::uint8_t*>(window.data());
    const std::uint8_t* const end = start + window.size();
    const std::uint8_t* p = start;
    LineEnds style = convention;
    std::uint32_t lineEnds = 0;
    std::uint32_t lineEndFields = 0;
    // Where the last line end that ended a field ends.
    const std::uint8_t* afterLineEnd = nullptr;
    // The line end at `q`, a CR or an LF that ends a field: `q` moves past it. False when the
    // window ends before it is known, or for an LF that a DOS text drops.
    auto passLineEnd = [&](const std::uint8_t*& q) {
        if (*q == CarriageReturn) {
            if (q + 1 == end)
                return false;
            if (style == LineEnds::Undecided)
                style = LineEnds::Dos;
            q += q[1] == LineFeed ? 2 : 1;
        } else {
            if (style == LineEnds::Dos)
                return false;
            style = LineEnds::Linux;
            ++q;
        }
        ++lineEnds;
        ++lineEndFields;
        afterLineEnd = q;
        return true;
    };

    for (std::string_view& value : values) {
        if (p == end)
            return giveUp(window, convention, values, &value - values.data(), record);
        if (*p == Comma) {
            // An empty field.
            value = {reinterpret_cast<const char*>(p), 0};
            ++p;
            continue;
        }
        while (*p == Blank) {
            if (++p == end)
                return giveUp(window, convention, values, &value - values.data(), record);
        }

        if (*p == Quote) {
            // The value runs to the closing quote; CR and LF inside are data, and counted.
            const std::uint8_t* q = p + 1;
            for (;;) {
                q = findControlOr<Quote>(q, end);
                if (q == end)
                    return giveUp(window, convention, values, &value - values.data(), record);
                std::uint8_t byte = *q;
                if (byte == Quote)
                    break;
                if (byte == LineFeed) {
                    ++lineEnds;
                } else if (byte == CarriageReturn) {
                    if (q + 1 == end)
                        return giveUp(window, convention, values, &value - values.data(), record);
                    if (q[1] != LineFeed)
                        ++lineEnds;
                } else if (byte == 0x00 || byte == EndOfFileMark) {
                    return giveUp(window, convention, values, &value - values.data(), record);
                }
                ++q;
            }
            if (static_cast<std::size_t>(q - p) > MaxFieldText)
                return giveUp(window, convention, values, &value - values.data(), record);
            value = {reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(q - p - 1)};
            // Blanks after the closing quote, then its delimiter; any other byte begins the
            // next field.
            p = q + 1;
            while (p < end && *p == Blank)
                ++p;
            if (p == end)
                return giveUp(window, convention, values, &value - values.data(), record);
            if (*p == Comma) {
                ++p;
            } else if (*p == CarriageReturn || *p == LineFeed) {
                if (!passLineEnd(p))
                    return giveUp(window, convention, values, &value - values.data(), record);
            } else if (*p == 0x00 || *p == EndOfFileMark) {
                return giveUp(window, convention, values, &value - values.data(), record);
            }
            continue;
        }

        // An unquoted field runs to its comma or line end; a tab or another control byte on
        // the way is data.
        const std::uint8_t* stop = p;
        std::uint8_t delimiter = 0;
        for (;;) {
            stop = findControlOr<Comma>(stop, end);
            if (stop == end)
                return giveUp(window, convention, values, &value - values.data(), record);
            delimiter = *stop;
            if (delimiter == Comma || isFieldStop(delimiter))
                break;
            ++stop;
        }
        if (static_cast<std::size_t>(stop - p) > MaxFieldText)
            return giveUp(window, convention, values, &value - values.data(), record);
        const std::uint8_t* next = stop;
        if (delimiter == Comma) {
            ++next;
        } else if (delimiter != CarriageReturn && delimiter != LineFeed) {
            return giveUp(window, convention, values, &value - values.data(), record);
        } else if (!passLineEnd(next)) {
            return giveUp(window, convention, values, &value - values.data(), record);
        }
        // The value: a leading tab and the blanks and tabs after it go, unless a quote follows
        // them, which only the second pass of the read statement takes apart; trailing blanks
        // go.
        const std::uint8_t* first = p;
        if (*first == Tab) {
            while (first < stop && (*first == Blank || *first == Tab))
                ++first;
            if (first < stop && *first == Quote)
                return giveUp(window, convention, values, &value - values.data(), record);
        }
        while (stop > first && stop[-1] == Blank)
            --stop;
        value = {reinterpret_cast<const char*>(first), static_cast<std::size_t>(stop - first)};
        p = next;
    }

    record.fields = values.size();
    record.consumed = static_cast<std::size_t>(p - start);
    record.lineEnds = lineEnds;
    record.lineEndFields = lineEndFields;
    // Every field takes at least one byte, so only a last field that a line end ends ends there.
    record.endsAtLineEnd = afterLineEnd == p;
    record.convention = style;
    return ScanResult::Record;
}

} // namespace tidemark
