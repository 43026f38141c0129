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
// LF, blanks and the other control bytes. A prefix XOR of the quote bits marks the bytes inside
// quotes, and the separators (comma, CR, LF) outside them are walked with a count of trailing
// zeros, one step a field and none a byte.
//
// A block is decided plain or not once. The fields of a plain block are runs between separators
// in the common shape: unquoted without a quote inside, or quoted from its first byte to the byte
// before its separator; no blank at either end, and no control byte but CR and LF in the block.
// Their values come from two bitmaps, where values begin and where they end, with no look at the
// bytes. Every other field goes through the careful step, which looks at its bytes and takes the
// shapes it knows; whatever it does not know sends the record to the rules, so the kernels give
// exactly what the rules give.

// A lambda of the walk goes inline, so that the kernel's instructions reach its body.
#define TIDEMARK_INLINE_LAMBDA __attribute__((always_inline))

struct BlockBits {
    std::uint64_t delimiter = 0; // comma, CR and LF
    std::uint64_t quote = 0;
    std::uint64_t carriageReturn = 0;
    std::uint64_t lineFeed = 0;
    std::uint64_t blank = 0;
    std::uint64_t control = 0; // bytes below 20h, CR and LF included
};

inline std::uint64_t lowBits(std::size_t count)
{
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// 00h and 1Ah: the bytes that only the rules take.
inline std::uint64_t specialBits(const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < count; ++i)
        bits |= std::uint64_t{bytes[i] == 0x00 || bytes[i] == EndOfFileMark} << i;
    return bits;
}

// What the careful step knows of the block that holds a field's separator.
struct CarefulBlock {
    const std::uint8_t* base;
    std::size_t size;
    LineEnds convention;
    std::size_t blockStart;
    std::uint64_t quote;
    std::uint64_t previousQuote; // the block before's quote bits
    std::size_t firstSpecial;
};

// The quotes of the field from `fieldStart` to its separator.
template <class Blocks>
[[gnu::always_inline]] inline std::size_t quotesBetween(
    const CarefulBlock& block, std::size_t fieldStart, std::size_t separator)
{
    std::size_t offset = separator - block.blockStart;
    if (fieldStart >= block.blockStart)
        return Blocks::countBits(
            block.quote & lowBits(offset) & ~lowBits(fieldStart - block.blockStart));
    std::size_t quotes = Blocks::countBits(block.quote & lowBits(offset));
    std::size_t previousStart = block.blockStart - 64;
    if (fieldStart >= previousStart)
        return quotes
            + Blocks::countBits(block.previousQuote & ~lowBits(fieldStart - previousStart));
    quotes += Blocks::countBits(block.previousQuote);
    for (std::size_t i = fieldStart; i < previousStart; ++i)
        quotes += block.base[i] == Quote;
    return quotes;
}

// The field from `fieldStart` (the byte after the last separator and its LF) to `separator`,
// looked at byte by byte: gives where the next field begins, or 0 when the rules must read it.
template <class Blocks>
[[gnu::always_inline]] inline std::size_t carefulFieldBody(const CarefulBlock& block,
    std::size_t fieldStart, std::size_t separator, std::string_view& value)
{
    const std::uint8_t* const base = block.base;
    if (block.firstSpecial < separator)
        return 0;
    std::size_t quotes = quotesBetween<Blocks>(block, fieldStart, separator);
    std::size_t first = fieldStart;
    std::size_t last = separator;
    while (first < last && base[first] == Blank)
        ++first;
    if (first < last && base[first] == Quote) {
        // Quoted: the opening quote, the closing one, then blanks at most.
        while (base[last - 1] == Blank)
            --last;
        if (quotes != 2 || base[last - 1] != Quote || last - 1 - first > MaxFieldText)
            return 0;
        value = {reinterpret_cast<const char*>(base + first + 1), last - first - 2};
    } else {
        if (quotes != 0 || (first < last && base[first] == Tab) || last - first > MaxFieldText)
            return 0;
        while (last > first && base[last - 1] == Blank)
            --last;
        value = {reinterpret_cast<const char*>(base + first), last - first};
    }
    std::size_t next = separator + 1;
    std::uint8_t delimiter = base[separator];
    if (delimiter == CarriageReturn) {
        if (next == block.size)
            return 0;
        if (base[next] == LineFeed)
            ++next;
    } else if (delimiter == LineFeed && block.convention == LineEnds::Dos) {
        return 0;
    }
    return next;
}

// SSE2, which every x86-64 has: four 16-byte compares a class; the prefix XOR by shifts.
struct Sse2Blocks {
    BlockBits load(const std::uint8_t* bytes) const
    {
        BlockBits bits;
        const __m128i highestControl = _mm_set1_epi8(0x1F);
        for (int part = 0; part < 4; ++part) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            auto is = [block](char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); };
            auto bitsOf = [part](__m128i matches) {
                return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(matches))}
                << (16 * part);
            };
            bits.delimiter |= bitsOf(is(','));
            bits.quote |= bitsOf(is('"'));
            bits.carriageReturn |= bitsOf(is('\r'));
            bits.lineFeed |= bitsOf(is('\n'));
            bits.blank |= bitsOf(is(' '));
            bits.control |= bitsOf(_mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block));
        }
        bits.delimiter |= bits.carriageReturn | bits.lineFeed;
        return bits;
    }
    static std::size_t countBits(std::uint64_t bits)
    {
        return static_cast<std::size_t>(__builtin_popcountll(bits));
    }
    // The lowest set bit's place, 64 for none.
    static std::size_t lowestBit(std::uint64_t bits)
    {
        return static_cast<std::size_t>(std::countr_zero(bits));
    }
    static std::size_t highestBit(std::uint64_t bits)
    {
        return static_cast<std::size_t>(63 - __builtin_clzll(bits));
    }
    // The bits of `bits` under `count` (all of them from 64 on).
    static std::uint64_t below(std::uint64_t bits, std::size_t count)
    {
        return bits & lowBits(count);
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
#define TIDEMARK_AVX2_TARGET __attribute__((target("avx2,pclmul,popcnt,bmi,bmi2,lzcnt")))
struct Avx2Blocks {
    TIDEMARK_AVX2_TARGET static std::uint64_t bitsOf(__m256i low, __m256i high)
    {
        auto lowMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
        auto highMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
        return std::uint64_t{lowMask} | (std::uint64_t{highMask} << 32);
    }
    // The bytes compared with, made once for a walk.
    __m256i comma;
    __m256i quote;
    __m256i carriageReturn;
    __m256i lineFeed;
    __m256i blank;
    __m256i highestControl;
    TIDEMARK_AVX2_TARGET Avx2Blocks()
        : comma(_mm256_set1_epi8(','))
        , quote(_mm256_set1_epi8('"'))
        , carriageReturn(_mm256_set1_epi8('\r'))
        , lineFeed(_mm256_set1_epi8('\n'))
        , blank(_mm256_set1_epi8(' '))
        , highestControl(_mm256_set1_epi8(0x1F))
    {
        // Kept in registers for the walk, not made again for each block.
        __asm__(""
                : "+x"(comma), "+x"(quote), "+x"(carriageReturn), "+x"(lineFeed), "+x"(blank),
                "+x"(highestControl));
    }
    TIDEMARK_AVX2_TARGET static std::uint64_t matches(__m256i low, __m256i high, __m256i byte)
    {
        return bitsOf(_mm256_cmpeq_epi8(low, byte), _mm256_cmpeq_epi8(high, byte));
    }
    TIDEMARK_AVX2_TARGET BlockBits load(const std::uint8_t* bytes) const
    {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        BlockBits bits;
        bits.carriageReturn = matches(low, high, carriageReturn);
        bits.lineFeed = matches(low, high, lineFeed);
        bits.delimiter = matches(low, high, comma) | bits.carriageReturn | bits.lineFeed;
        bits.quote = matches(low, high, quote);
        bits.blank = matches(low, high, blank);
        bits.control = bitsOf(_mm256_cmpeq_epi8(_mm256_min_epu8(low, highestControl), low),
            _mm256_cmpeq_epi8(_mm256_min_epu8(high, highestControl), high));
        return bits;
    }
    TIDEMARK_AVX2_TARGET static std::size_t countBits(std::uint64_t bits)
    {
        return static_cast<std::size_t>(_mm_popcnt_u64(bits));
    }
    TIDEMARK_AVX2_TARGET static std::size_t lowestBit(std::uint64_t bits)
    {
        // 64 for none. Without the compiler's clearing of the result first, which tzcnt does not
        // need.
        std::uint64_t count;
        __asm__("tzcnt %1, %0" : "=r"(count) : "r"(bits) : "cc");
        return static_cast<std::size_t>(count);
    }
    TIDEMARK_AVX2_TARGET static std::size_t highestBit(std::uint64_t bits)
    {
        return static_cast<std::size_t>(63 - _lzcnt_u64(bits));
    }
    TIDEMARK_AVX2_TARGET static std::uint64_t below(std::uint64_t bits, std::size_t count)
    {
        return _bzhi_u64(bits, static_cast<unsigned>(count));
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
    const Blocks blocks;
    // A DOS text drops an LF that no CR comes before, which the rules do.
    const std::uint64_t loneLineFeedsRefused = convention == LineEnds::Dos ? ~std::uint64_t{0} : 0;

    std::string_view* value = values.data();
    std::string_view* recordEnd = value + fieldsPerRecord;
    ScannedRecord* record = records.data();
    ScannedRecord* const lastRecord = record + records.size() - 1;
    std::size_t recordStart = 0;
    // Where the field being walked begins (its first byte, before any quote).
    std::size_t fieldStart = 0;
    // Where its value begins when it began in an earlier block and was in plain blocks all
    // along; null when it was not.
    const std::uint8_t* spanFirst = nullptr;
    // Line ends (every LF, and every CR that no LF follows) and fields that a line end ends,
    // before the block and before the record's start.
    std::uint32_t lineEndsBefore = 0;
    std::uint32_t lineEndsAtRecordStart = 0;
    std::uint32_t lineEndFieldsBefore = 0;
    std::uint32_t lineEndFieldsAtRecordStart = 0;
    // What a block hands the next: inside quotes (all ones), a CR in its last byte, a field
    // beginning at the next block's first byte, its quote bits.
    std::uint64_t insideQuotes = 0;
    std::uint64_t carriageReturnBefore = 0;
    std::uint64_t startCarried = 1;
    std::uint64_t previousQuote = 0;
    std::size_t firstSpecial = SIZE_MAX;

    // What the walk does not take goes to the rules, from the first record not yet taken.
    auto rulesFrom = [&]() -> std::size_t {
        std::size_t done = static_cast<std::size_t>(record - records.data());
        if (done > 0)
            return done;
        return scanRecordsByRules<true>(window, convention, fieldsPerRecord, values, records);
    };

    for (std::size_t blockStart = 0; blockStart < size; blockStart += 64) {
        const std::uint8_t* const block = base + blockStart;
        const std::size_t left = size - blockStart;
        BlockBits bits;
        // CRs whose LF follows right after, and the CR that ends the window, whose next byte is
        // unknown.
        std::uint64_t returnAtEnd = 0;
        std::uint64_t lastReturnPaired = 0;
        if (left > 64) {
            bits = blocks.load(block);
            if ((bits.carriageReturn >> 63) != 0 && block[64] == LineFeed)
                lastReturnPaired = std::uint64_t{1} << 63;
        } else {
            // Copied a byte at a time: a call here would cost the walk its vector registers.
            std::uint8_t tail[64] = {};
            for (std::size_t i = 0; i < left; ++i) {
                tail[i] = block[i];
                __asm__("" : : "r"(i));
            }
            bits = blocks.load(tail);
            std::uint64_t inWindow = lowBits(left);
            bits.delimiter &= inWindow;
            bits.quote &= inWindow;
            bits.carriageReturn &= inWindow;
            bits.lineFeed &= inWindow;
            bits.blank &= inWindow;
            bits.control &= inWindow;
            returnAtEnd = bits.carriageReturn & (std::uint64_t{1} << (left - 1));
        }
        const std::uint64_t lineEndBytes = bits.carriageReturn | bits.lineFeed;
        // Control bytes but CR and LF send the block to the careful step, which leaves a field
        // with 00h or 1Ah to the rules.
        const std::uint64_t otherControls = bits.control & ~lineEndBytes;
        const std::uint64_t quoted = Blocks::prefixXor(bits.quote) ^ insideQuotes;
        insideQuotes = static_cast<std::uint64_t>(static_cast<std::int64_t>(quoted) >> 63);
        // The LF of a CR LF belongs to the CR's line end, also when the CR ends the block before.
        const std::uint64_t pairedLineFeeds
            = bits.lineFeed & ((bits.carriageReturn << 1) | carriageReturnBefore);
        const std::uint64_t separators = bits.delimiter & ~quoted & ~pairedLineFeeds;
        const std::uint64_t returnsWithLineFeed
            = (bits.carriageReturn & (pairedLineFeeds >> 1)) | lastReturnPaired;
        // Where each separator's line end ends, and so where the fields of the block begin.
        const std::uint64_t terminatorEnds
            = (separators & ~returnsWithLineFeed) | (pairedLineFeeds & ~quoted);
        const std::uint64_t starts = (terminatorEnds << 1) | startCarried;
        const std::uint64_t beforeSeparators = separators >> 1;
        const std::uint64_t edges = starts | beforeSeparators;
        // A plain block: every quote opens a field or closes one right before its separator
        // (none does both: a quote that opens a field puts the next byte inside quotes); no
        // blank where a field begins or ends; no control byte but CR and LF; no LF that a DOS
        // text drops, no CR whose next byte is unknown.
        const bool plain
            = ((bits.quote & ~edges) | (bits.blank & edges) | otherControls
                  | (bits.lineFeed & ~pairedLineFeeds & loneLineFeedsRefused) | returnAtEnd)
            == 0;
        // Where values begin (after an opening quote) and end (at a closing quote or the
        // separator).
        const std::uint64_t quotedStarts = starts & bits.quote;
        std::uint64_t valueStarts = (starts ^ quotedStarts) | (quotedStarts << 1);
        const std::uint64_t closedEnds = separators & (bits.quote << 1);
        std::uint64_t valueEnds = (separators ^ closedEnds) | (closedEnds >> 1);
        const std::uint64_t lineEndMarks = bits.carriageReturn | (bits.lineFeed & ~pairedLineFeeds);
        const std::uint64_t lineEndSeparators = separators & lineEndBytes;

        // The record ends with the separator at `offset`, the next field beginning at `next`.
        auto endRecord = [&](std::size_t offset, std::size_t next) TIDEMARK_INLINE_LAMBDA {
            std::size_t after = next - blockStart;
            std::uint32_t lineEnds = lineEndsBefore
                + static_cast<std::uint32_t>(Blocks::countBits(Blocks::below(lineEndMarks, after)));
            std::uint32_t lineEndFields = lineEndFieldsBefore
                + static_cast<std::uint32_t>(
                    Blocks::countBits(Blocks::below(lineEndSeparators, after)));
            record->fields = fieldsPerRecord;
            record->consumed = next - recordStart;
            record->lineEnds = lineEnds - lineEndsAtRecordStart;
            record->lineEndFields = lineEndFields - lineEndFieldsAtRecordStart;
            record->endsAtLineEnd = ((lineEndSeparators >> offset) & 1) != 0;
            record->convention = convention;
            recordStart = next;
            lineEndsAtRecordStart = lineEnds;
            lineEndFieldsAtRecordStart = lineEndFields;
            recordEnd += fieldsPerRecord;
        };
        // Where the field after the separator at `offset` begins.
        auto nextAfter = [&](std::size_t offset) TIDEMARK_INLINE_LAMBDA {
            return blockStart + offset + 1 + ((returnsWithLineFeed >> offset) & 1);
        };
        auto careful = [&](std::size_t separator) TIDEMARK_INLINE_LAMBDA {
            CarefulBlock context{
                base, size, convention, blockStart, bits.quote, previousQuote, firstSpecial};
            return carefulFieldBody<Blocks>(context, fieldStart, separator, *value);
        };

        std::uint64_t walked = separators;
        // The field at the lowest separator by the careful step; false when the rules must
        // take the record.
        auto carefulStep = [&]() TIDEMARK_INLINE_LAMBDA {
            std::size_t offset = Blocks::lowestBit(walked);
            std::size_t next = careful(blockStart + offset);
            if (next == 0)
                return false;
            fieldStart = next;
            walked &= walked - 1;
            if (++value == recordEnd)
                endRecord(offset, next);
            return true;
        };
        if (plain) {
            // Where the next value begins: the value begun in plain blocks before, or the first
            // of this block.
            const std::uint8_t* first = nullptr;
            if (fieldStart < blockStart && walked != 0) {
                std::size_t offset = Blocks::lowestBit(walked);
                if (spanFirst != nullptr && offset > 0
                    && static_cast<std::size_t>(block + offset - spanFirst) < MaxFieldText - 1) {
                    first = spanFirst;
                } else {
                    if (!carefulStep())
                        return rulesFrom();
                    if (value == recordEnd - fieldsPerRecord && record++ == lastRecord)
                        return records.size();
                    valueEnds &= valueEnds - 1;
                }
            }
            if (first == nullptr) {
                first = block + Blocks::lowestBit(valueStarts);
                valueStarts &= valueStarts - 1;
            }
            while (valueEnds != 0) {
                // The fields of the block up to the record's end, with one test a field.
                std::string_view* stop = value + Blocks::countBits(valueEnds);
                if (stop > recordEnd)
                    stop = recordEnd;
                std::size_t end = 0;
                do {
                    end = Blocks::lowestBit(valueEnds);
                    *value = {reinterpret_cast<const char*>(first),
                        static_cast<std::size_t>(block + end - first)};
                    first = block + Blocks::lowestBit(valueStarts);
                    valueStarts &= valueStarts - 1;
                    valueEnds &= valueEnds - 1;
                } while (++value != stop);
                if (value == recordEnd) {
                    std::size_t offset = end + ((bits.quote >> end) & 1);
                    endRecord(offset, nextAfter(offset));
                    if (record++ == lastRecord)
                        return records.size();
                }
            }
            if (walked != 0)
                fieldStart = nextAfter(Blocks::highestBit(walked));
            // The field walked on began in this block (or begins in the next): its value
            // begins at `first`.
            if (fieldStart >= blockStart)
                spanFirst = first;
        } else {
            if (otherControls != 0 && firstSpecial == SIZE_MAX) {
                if (std::uint64_t special = specialBits(block, left < 64 ? left : 64); special != 0)
                    firstSpecial = blockStart + Blocks::lowestBit(special);
            }
            while (walked != 0) {
                if (!carefulStep())
                    return rulesFrom();
                if (value == recordEnd - fieldsPerRecord && record++ == lastRecord)
                    return records.size();
            }
            spanFirst = nullptr;
        }
        lineEndsBefore += static_cast<std::uint32_t>(Blocks::countBits(lineEndMarks));
        lineEndFieldsBefore += static_cast<std::uint32_t>(Blocks::countBits(lineEndSeparators));
        carriageReturnBefore = bits.carriageReturn >> 63;
        startCarried = terminatorEnds >> 63;
        previousQuote = bits.quote;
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
