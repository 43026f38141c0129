#include "conversion/BasicRecordScanner.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define TIDEMARK_X86_KERNELS 1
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
constexpr std::size_t MaxFieldText = BasicRecordScanner::MaxFieldText;

// ---- The rules, field by field ----------------------------------------------------------------

// The first byte from `bytes` on, before `end`, that is a control byte (below 20h) or `Extra`, or
// `end`. With `Vector`, sixteen bytes at a time: one unsigned minimum and two compares. A field's
// stops (00h, LF, CR, 1Ah) are all control bytes; a tab or another control byte that is found is
// data, and the caller goes on after it.
template <std::uint8_t Extra, bool Vector>
inline const std::uint8_t* findControlOr(const std::uint8_t* bytes, const std::uint8_t* end)
{
#if defined(TIDEMARK_X86_KERNELS)
    if constexpr (Vector) {
        const __m128i highestControl = _mm_set1_epi8(0x1F);
        const __m128i extra = _mm_set1_epi8(static_cast<char>(Extra));
        for (; end - bytes >= 16; bytes += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block);
            __m128i hits = _mm_or_si128(control, _mm_cmpeq_epi8(block, extra));
            if (int mask = _mm_movemask_epi8(hits); mask != 0)
                return bytes + std::countr_zero(static_cast<unsigned>(mask));
        }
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

template <bool Vector>
ScanResult scanByRules(std::span<const char> window, LineEnds convention,
    std::span<std::string_view> values, ScannedRecord& record);

// Gives up on `field` of `values`. The fields before it are scanned again, as a record of their
// own, for what the record tells of them; that is the rare case, so the common one keeps nothing.
template <bool Vector>
[[gnu::cold, gnu::noinline]] ScanResult giveUp(std::span<const char> window, LineEnds convention,
    std::span<std::string_view> values, std::ptrdiff_t field, ScannedRecord& record)
{
    std::size_t whole = static_cast<std::size_t>(field);
    if (whole > 0)
        scanByRules<Vector>(window, convention, values.first(whole), record);
    record.fields = whole;
    return ScanResult::General;
}

// The scanner that follows the rules a field at a time, in the order the read statement applies
// them: the scalar kernel, and what the bitmap kernels fall back on.
template <bool Vector>
ScanResult scanByRules(std::span<const char> window, LineEnds convention,
    std::span<std::string_view> values, ScannedRecord& record)
{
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
    auto giveUpOn = [&](const std::string_view& value) {
        return giveUp<Vector>(window, convention, values, &value - values.data(), record);
    };

    for (std::string_view& value : values) {
        if (p == end)
            return giveUpOn(value);
        if (*p == Comma) {
            // An empty field.
            value = {reinterpret_cast<const char*>(p), 0};
            ++p;
            continue;
        }
        while (*p == Blank) {
            if (++p == end)
                return giveUpOn(value);
        }

        if (*p == Quote) {
            // The value runs to the closing quote; CR and LF inside are data, and counted.
            const std::uint8_t* q = p + 1;
            for (;;) {
                q = findControlOr<Quote, Vector>(q, end);
                if (q == end)
                    return giveUpOn(value);
                std::uint8_t byte = *q;
                if (byte == Quote)
                    break;
                if (byte == LineFeed) {
                    ++lineEnds;
                } else if (byte == CarriageReturn) {
                    if (q + 1 == end)
                        return giveUpOn(value);
                    if (q[1] != LineFeed)
                        ++lineEnds;
                } else if (byte == 0x00 || byte == EndOfFileMark) {
                    return giveUpOn(value);
                }
                ++q;
            }
            if (static_cast<std::size_t>(q - p) > MaxFieldText)
                return giveUpOn(value);
            value = {reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(q - p - 1)};
            // Blanks after the closing quote, then its delimiter; any other byte begins the
            // next field.
            p = q + 1;
            while (p < end && *p == Blank)
                ++p;
            if (p == end)
                return giveUpOn(value);
            if (*p == Comma) {
                ++p;
            } else if (*p == CarriageReturn || *p == LineFeed) {
                if (!passLineEnd(p))
                    return giveUpOn(value);
            } else if (*p == 0x00 || *p == EndOfFileMark) {
                return giveUpOn(value);
            }
            continue;
        }

        // An unquoted field runs to its comma or line end; a tab or another control byte on
        // the way is data.
        const std::uint8_t* stop = p;
        std::uint8_t delimiter = 0;
        for (;;) {
            stop = findControlOr<Comma, Vector>(stop, end);
            if (stop == end)
                return giveUpOn(value);
            delimiter = *stop;
            if (delimiter == Comma || isFieldStop(delimiter))
                break;
            ++stop;
        }
        if (static_cast<std::size_t>(stop - p) > MaxFieldText)
            return giveUpOn(value);
        const std::uint8_t* next = stop;
        if (delimiter == Comma) {
            ++next;
        } else if (delimiter != CarriageReturn && delimiter != LineFeed) {
            return giveUpOn(value);
        } else if (!passLineEnd(next)) {
            return giveUpOn(value);
        }
        // The value: a leading tab and the blanks and tabs after it go, unless a quote follows
        // them, which only the second pass of the read statement takes apart; trailing blanks
        // go.
        const std::uint8_t* first = p;
        if (*first == Tab) {
            while (first < stop && (*first == Blank || *first == Tab))
                ++first;
            if (first < stop && *first == Quote)
                return giveUpOn(value);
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

// Records one after another by the rules: up to records.size() of them, until one is given up
// on; when the first is, records[0] tells of its whole fields.
template <bool Vector>
std::size_t scanRecordsByRules(std::span<const char> window, LineEnds convention,
    std::size_t fieldsPerRecord, std::span<std::string_view> values,
    std::span<ScannedRecord> records)
{
    std::size_t offset = 0;
    for (std::size_t done = 0; done < records.size(); ++done) {
        ScannedRecord& record = records[done];
        if (scanByRules<Vector>(window.subspan(offset), convention,
                values.subspan(done * fieldsPerRecord, fieldsPerRecord), record)
            != ScanResult::Record)
            return done;
        offset += record.consumed;
        convention = record.convention;
    }
    return records.size();
}

#if defined(TIDEMARK_X86_KERNELS)

// ---- The bitmap kernels -----------------------------------------------------------------------
//
// The window is classified 64 bytes at a time into bitmaps, bit i for byte i: commas, quotes, CR,
// LF, and the bytes that only the rules take (00h, 1Ah). A prefix XOR of the quote bits marks the
// bytes inside quotes, and the separators (comma, CR, LF) outside them are walked with a count of
// trailing zeros, one step a field and none a byte.
//
// The walk takes the common shape of a record: every field unquoted without a quote inside, or
// quoted with nothing after its closing quote but blanks; no 00h or 1Ah; no leading tab; the line
// end convention decided, and no LF that a DOS text drops. Any other record goes to the rules, so
// the kernels give exactly what the rules give.

struct BlockBits {
    std::uint64_t delimiter = 0; // comma, CR and LF
    std::uint64_t quote = 0;
    std::uint64_t carriageReturn = 0;
    std::uint64_t lineFeed = 0;
    std::uint64_t special = 0; // 00h and 1Ah
    std::uint64_t blankOrTab = 0;
};

inline std::uint64_t lowBits(std::size_t count)
{
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The line ends among the bits under `limit` (every LF, and every CR that no LF follows);
// `carriageReturnBefore` says that the byte before the block is a CR that belongs to the range.
template <class Blocks>
[[gnu::always_inline]] inline std::uint32_t lineEndsIn(
    const BlockBits& bits, std::uint64_t limit, std::uint64_t carriageReturnBefore)
{
    std::uint64_t lineFeeds = bits.lineFeed & limit;
    std::uint64_t returns = bits.carriageReturn & limit;
    if ((lineFeeds | returns) == 0)
        return 0;
    std::uint64_t pairs = returns & (lineFeeds >> 1);
    std::size_t crossing = carriageReturnBefore & lineFeeds & 1;
    return static_cast<std::uint32_t>(Blocks::countBits(lineFeeds) + Blocks::countBits(returns)
        - Blocks::countBits(pairs) - crossing);
}

// SSE2, which every x86-64 has: four 16-byte compares a class; the prefix XOR by shifts.
struct Sse2Blocks {
    static BlockBits load(const std::uint8_t* bytes)
    {
        BlockBits bits;
        for (int part = 0; part < 4; ++part) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            auto is = [block](char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); };
            auto bitsOf = [part](__m128i matches) {
                return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(matches))}
                << (16 * part);
            };
            __m128i returns = is('\r');
            __m128i lineFeeds = is('\n');
            bits.delimiter |= bitsOf(_mm_or_si128(is(','), _mm_or_si128(returns, lineFeeds)));
            bits.quote |= bitsOf(is('"'));
            bits.carriageReturn |= bitsOf(returns);
            bits.lineFeed |= bitsOf(lineFeeds);
            bits.special |= bitsOf(_mm_or_si128(is('\0'), is('\x1A')));
            bits.blankOrTab |= bitsOf(_mm_or_si128(is(' '), is('\t')));
        }
        return bits;
    }
    static std::size_t countBits(std::uint64_t bits)
    {
        return static_cast<std::size_t>(__builtin_popcountll(bits));
    }
    static std::size_t lowestBit(std::uint64_t bits)
    {
        return static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    static std::uint64_t prefixXor(std::uint64_t bits)
    {
        bits ^= bits << 1;
        bits ^= bits << 2;
        bits ^= bits << 4;
        bits ^= bits << 8;
        bits ^= bits << 16;
        bits ^= bits << 32;
        return bits;
    }
};

// AVX2: two 32-byte compares a class; the prefix XOR as one carry-less multiply by all ones.
#define TIDEMARK_AVX2_TARGET __attribute__((target("avx2,pclmul,popcnt,bmi,bmi2")))
struct Avx2Blocks {
    TIDEMARK_AVX2_TARGET static __m256i is(__m256i block, char byte)
    {
        return _mm256_cmpeq_epi8(block, _mm256_set1_epi8(byte));
    }
    TIDEMARK_AVX2_TARGET static std::uint64_t bitsOf(__m256i low, __m256i high)
    {
        auto lowMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
        auto highMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
        return std::uint64_t{lowMask} | (std::uint64_t{highMask} << 32);
    }
    TIDEMARK_AVX2_TARGET static BlockBits load(const std::uint8_t* bytes)
    {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        __m256i lowReturns = is(low, '\r');
        __m256i highReturns = is(high, '\r');
        __m256i lowLineFeeds = is(low, '\n');
        __m256i highLineFeeds = is(high, '\n');
        BlockBits bits;
        bits.delimiter
            = bitsOf(_mm256_or_si256(is(low, ','), _mm256_or_si256(lowReturns, lowLineFeeds)),
                _mm256_or_si256(is(high, ','), _mm256_or_si256(highReturns, highLineFeeds)));
        bits.quote = bitsOf(is(low, '"'), is(high, '"'));
        bits.carriageReturn = bitsOf(lowReturns, highReturns);
        bits.lineFeed = bitsOf(lowLineFeeds, highLineFeeds);
        bits.special = bitsOf(_mm256_or_si256(is(low, '\0'), is(low, '\x1A')),
            _mm256_or_si256(is(high, '\0'), is(high, '\x1A')));
        bits.blankOrTab = bitsOf(_mm256_or_si256(is(low, ' '), is(low, '\t')),
            _mm256_or_si256(is(high, ' '), is(high, '\t')));
        return bits;
    }
    TIDEMARK_AVX2_TARGET static std::size_t countBits(std::uint64_t bits)
    {
        return static_cast<std::size_t>(_mm_popcnt_u64(bits));
    }
    TIDEMARK_AVX2_TARGET static std::size_t lowestBit(std::uint64_t bits)
    {
        return static_cast<std::size_t>(_tzcnt_u64(bits));
    }
    TIDEMARK_AVX2_TARGET static std::uint64_t prefixXor(std::uint64_t bits)
    {
        __m128i product = _mm_clmulepi64_si128(
            _mm_set_epi64x(0, static_cast<long long>(bits)), _mm_set1_epi8(-1), 0);
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
    }
};

template <class Blocks>
[[gnu::always_inline]] inline std::size_t walkRecords(std::span<const char> window,
    LineEnds convention, std::size_t fieldsPerRecord, std::span<std::string_view> values,
    std::span<ScannedRecord> records)
{
    // The first line end decides the convention, which the rules do.
    if (convention == LineEnds::Undecided)
        return scanRecordsByRules<true>(window, convention, fieldsPerRecord, values, records);
    const std::uint8_t* const base = reinterpret_cast<const std::uint8_t*>(window.data());
    const std::size_t size = window.size();
    std::size_t done = 0;
    std::size_t field = 0;
    std::size_t fieldsLeft = fieldsPerRecord;
    std::size_t recordStart = 0;
    std::size_t fieldStart = 0;
    std::size_t firstSpecial = SIZE_MAX;
    // All ones when the block begins inside quotes.
    std::uint64_t insideQuotes = 0;
    // Quote bits before the block, and before the field's start.
    std::size_t quotesBefore = 0;
    std::size_t quotesAtFieldStart = 0;
    // Line ends before the block, and before the record's start.
    std::uint32_t lineEndsBefore = 0;
    std::uint32_t lineEndsAtRecordStart = 0;
    std::uint32_t lineEndFields = 0;
    std::size_t afterLineEnd = SIZE_MAX;
    std::uint64_t carriageReturnBefore = 0;
    // Bits 0 and 1 of the next block where a field may begin after a separator of this one.
    std::uint64_t carriedEdges = 0;
    // What the walk does not take goes to the rules, from the first record not yet taken.
    auto rulesFrom = [&]() -> std::size_t {
        if (done > 0)
            return done;
        return scanRecordsByRules<true>(window, convention, fieldsPerRecord, values, records);
    };

    for (std::size_t blockStart = 0; blockStart < size; blockStart += 64) {
        std::size_t left = size - blockStart;
        BlockBits bits;
        if (left >= 64) {
            bits = Blocks::load(base + blockStart);
        } else {
            std::uint8_t tail[64] = {};
            std::memcpy(tail, base + blockStart, left);
            bits = Blocks::load(tail);
            std::uint64_t inWindow = lowBits(left);
            bits.delimiter &= inWindow;
            bits.quote &= inWindow;
            bits.carriageReturn &= inWindow;
            bits.lineFeed &= inWindow;
            bits.special &= inWindow;
            bits.blankOrTab &= inWindow;
        }
        if (bits.special != 0 && firstSpecial == SIZE_MAX)
            firstSpecial = blockStart + Blocks::lowestBit(bits.special);
        std::uint64_t quoted = Blocks::prefixXor(bits.quote) ^ insideQuotes;
        insideQuotes = static_cast<std::uint64_t>(static_cast<std::int64_t>(quoted) >> 63);
        // The LF of a CR LF belongs to the CR's line end, also when the CR ends the block before.
        std::uint64_t pairedLineFeeds
            = bits.lineFeed & ((bits.carriageReturn << 1) | carriageReturnBefore);
        std::uint64_t separators = bits.delimiter & ~quoted & ~pairedLineFeeds;
        std::uint64_t lineEndSeparators = separators & (bits.carriageReturn | bits.lineFeed);
        // A CR LF ends a field two bytes on; a CR that ends the block is looked after.
        std::uint64_t returnsWithLineFeed = bits.carriageReturn & (pairedLineFeeds >> 1);
        if (bits.carriageReturn >> 63 != 0 && blockStart + 64 < size
            && base[blockStart + 64] == LineFeed)
            returnsWithLineFeed |= std::uint64_t{1} << 63;
        // Where the fields of the block begin, and the bytes right before a separator.
        std::uint64_t starts = ((separators & ~returnsWithLineFeed) << 1)
            | ((separators & returnsWithLineFeed) << 2)
            | (fieldStart >= blockStart && fieldStart - blockStart < 64
                    ? std::uint64_t{1} << (fieldStart - blockStart)
                    : 0);
        std::uint64_t beforeSeparators = separators >> 1;
        // A plain block: every quote opens a field or closes one right before its separator,
        // and none does both; no 00h or 1Ah, no LF that a DOS text drops, no CR whose next byte
        // is unknown, and no blank or tab where a field may begin (after a separator and its
        // LF) or end (before a separator). Its fields are the runs between separators, the
        // quotes of a quoted one taken off.
        std::uint64_t edges = (separators << 1) | (separators << 2) | beforeSeparators
            | (fieldStart == blockStart ? 3 : 0) | carriedEdges;
        const bool plain = (bits.quote & ~(starts | beforeSeparators)) == 0
            && (bits.quote & starts & beforeSeparators) == 0 && bits.quote >> 63 == 0
            && bits.special == 0 && (bits.blankOrTab & edges) == 0
            && (convention == LineEnds::Linux || (bits.lineFeed & ~pairedLineFeeds) == 0)
            && (bits.carriageReturn >> 63 == 0 || blockStart + 64 < size)
            && (left >= 64 || ((bits.carriageReturn >> (left - 1)) & 1) == 0);
        carriedEdges = (separators >> 62) | (separators >> 63);

        while (separators != 0) {
            std::size_t offset = Blocks::lowestBit(separators);
            std::size_t separator = blockStart + offset;
            std::size_t next = separator + 1;
            // A field that begins in an earlier block was not looked at as this one was.
            if (plain && fieldStart >= blockStart) {
                std::size_t quote = (bits.quote >> (fieldStart - blockStart)) & 1;
                values[field] = {reinterpret_cast<const char*>(base + fieldStart + quote),
                    separator - fieldStart - 2 * quote};
                next += (returnsWithLineFeed >> offset) & 1;
            } else {
                if (firstSpecial < separator)
                    return rulesFrom();
                std::size_t quotes = quotesBefore - quotesAtFieldStart;
                if (bits.quote != 0)
                    quotes += Blocks::countBits(bits.quote & lowBits(offset));
                std::size_t first = fieldStart;
                std::size_t last = separator;
                while (first < last && base[first] == Blank)
                    ++first;
                if (first < last && base[first] == Quote) {
                    // Quoted: the opening quote, the closing one, then blanks at most.
                    while (base[last - 1] == Blank)
                        --last;
                    if (quotes != 2 || base[last - 1] != Quote || last - 1 - first > MaxFieldText)
                        return rulesFrom();
                    values[field]
                        = {reinterpret_cast<const char*>(base + first + 1), last - first - 2};
                } else {
                    if (quotes != 0 || (first < last && base[first] == Tab)
                        || last - first > MaxFieldText)
                        return rulesFrom();
                    while (last > first && base[last - 1] == Blank)
                        --last;
                    values[field] = {reinterpret_cast<const char*>(base + first), last - first};
                }
                std::uint8_t delimiter = base[separator];
                if (delimiter == CarriageReturn) {
                    if (next == size)
                        return rulesFrom();
                    if (base[next] == LineFeed)
                        ++next;
                } else if (delimiter == LineFeed && convention == LineEnds::Dos) {
                    return rulesFrom();
                }
                quotesAtFieldStart = quotesBefore;
                if (bits.quote != 0)
                    quotesAtFieldStart
                        += Blocks::countBits(bits.quote & lowBits(next - blockStart));
            }
            if ((lineEndSeparators >> offset) & 1) {
                ++lineEndFields;
                afterLineEnd = next;
            }
            fieldStart = next;
            ++field;
            if (--fieldsLeft == 0) {
                std::uint32_t lineEnds = lineEndsBefore
                    + lineEndsIn<Blocks>(bits, lowBits(next - blockStart), carriageReturnBefore);
                ScannedRecord& record = records[done];
                record.fields = fieldsPerRecord;
                record.consumed = next - recordStart;
                record.lineEnds = lineEnds - lineEndsAtRecordStart;
                record.lineEndFields = lineEndFields;
                record.endsAtLineEnd = afterLineEnd == next;
                record.convention = convention;
                if (++done == records.size())
                    return done;
                fieldsLeft = fieldsPerRecord;
                recordStart = next;
                lineEndsAtRecordStart = lineEnds;
                lineEndFields = 0;
            }
            separators &= separators - 1;
        }
        lineEndsBefore += lineEndsIn<Blocks>(bits, ~std::uint64_t{0}, carriageReturnBefore);
        carriageReturnBefore = bits.carriageReturn >> 63;
        if (plain && fieldStart >= blockStart && bits.quote != 0)
            quotesAtFieldStart
                = quotesBefore + Blocks::countBits(bits.quote & lowBits(fieldStart - blockStart));
        quotesBefore += Blocks::countBits(bits.quote);
    }
    return rulesFrom();
}

std::size_t walkSse2(std::span<const char> window, LineEnds convention, std::size_t fieldsPerRecord,
    std::span<std::string_view> values, std::span<ScannedRecord> records)
{
    return walkRecords<Sse2Blocks>(window, convention, fieldsPerRecord, values, records);
}

TIDEMARK_AVX2_TARGET std::size_t walkAvx2(std::span<const char> window, LineEnds convention,
    std::size_t fieldsPerRecord, std::span<std::string_view> values,
    std::span<ScannedRecord> records)
{
    return walkRecords<Avx2Blocks>(window, convention, fieldsPerRecord, values, records);
}

#endif

} // namespace

BasicRecordScanner::BasicRecordScanner(ScanKernel kernel)
    : m_kernel(runsHere(kernel) ? kernel : ScanKernel::Scalar)
{
}

bool BasicRecordScanner::runsHere(ScanKernel kernel)
{
    switch (kernel) {
    case ScanKernel::Scalar:
        return true;
#if defined(TIDEMARK_X86_KERNELS)
    case ScanKernel::Sse2:
        return true;
    case ScanKernel::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul")
            && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi")
            && __builtin_cpu_supports("bmi2");
#else
    case ScanKernel::Sse2:
    case ScanKernel::Avx2:
        break;
#endif
    }
    return false;
}

ScanKernel BasicRecordScanner::fastestHere()
{
    if (runsHere(ScanKernel::Avx2))
        return ScanKernel::Avx2;
    if (runsHere(ScanKernel::Sse2))
        return ScanKernel::Sse2;
    return ScanKernel::Scalar;
}

ScanResult BasicRecordScanner::scan(std::span<const char> window, LineEnds convention,
    std::span<std::string_view> values, ScannedRecord& record) const
{
    return scanRecords(window, convention, values.size(), values, {&record, 1}) == 1
        ? ScanResult::Record
        : ScanResult::General;
}

std::size_t BasicRecordScanner::scanRecords(std::span<const char> window, LineEnds convention,
    std::size_t fieldsPerRecord, std::span<std::string_view> values,
    std::span<ScannedRecord> records) const
{
    // No fields would consume nothing and never end a loop.
    assert(fieldsPerRecord > 0 && values.size() == fieldsPerRecord * records.size());
    switch (m_kernel) {
#if defined(TIDEMARK_X86_KERNELS)
    case ScanKernel::Avx2:
        return walkAvx2(window, convention, fieldsPerRecord, values, records);
    case ScanKernel::Sse2:
        return walkSse2(window, convention, fieldsPerRecord, values, records);
#endif
    default:
        return scanRecordsByRules<false>(window, convention, fieldsPerRecord, values, records);
    }
}

} // namespace tidemark
