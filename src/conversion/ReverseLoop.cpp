#include "conversion/ReverseLoop.h"

#include "conversion/FixedField.h"
#include "conversion/StepLocation.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"
#include "text/CsvWriter.h"
#include "text/Transcoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tidemark {

namespace {

constexpr std::uint8_t EndOfFileMark = 0x1A;
// The largest row buffer that is sized once for the largest values of every slot.
constexpr std::size_t PlainRowLimit = std::size_t{1} << 22;
// The largest record whose rows are built from bitmaps of the whole record, and the bytes that
// may be read past a record there (the read buffer and the gathered record have as many).
constexpr std::size_t WholeRecordLimit = 4096;
static_assert(WholeRecordLimit <= RecordLayout::ImageLimit, "such records have an image");
constexpr std::size_t RecordReadSlack = 64;
// The bytes that may be written past a value in the row buffer.
constexpr std::size_t RowSlack = 64;

// The 64 bits of `words` from bit 64 * `word` + `shift` on (`shift` below 64), with no branch.
inline std::uint64_t bitsAt(const std::uint64_t* words, std::size_t word, unsigned shift)
{
    return (words[word] >> shift) | ((words[word + 1] << 1) << (63 - shift));
}

// The value of a slot: its bytes less the pads on the side away from its alignment. Slots are
// mostly padding, so the pads are passed sixteen at a time where the slot has them.
// The high bit of each byte of `word` that is not `pad`.
inline std::uint64_t otherThanPad(std::uint64_t word, char pad)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Lows = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ (Ones * static_cast<unsigned char>(pad));
    return (((x & Lows) + Lows) | x) & ~Lows;
}

inline std::uint64_t loadWord(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::string_view trimPads(std::string_view bytes, SlotAlign align, char pad)
{
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    if (align == SlotAlign::Left) {
        // The value ends after its last byte that is not a pad; the first bytes are looked at
        // last, in a block or word that overlaps the ones looked at already.
        std::size_t end = size;
#if defined(__SSE2__)
        if (size >= 16) {
            const __m128i pads = _mm_set1_epi8(pad);
            auto others = [&](std::size_t at) {
                __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
                return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pads)))
                    & 0xFFFFu;
            };
            for (; end >= 16; end -= 16) {
                if (unsigned found = others(end - 16); found != 0)
                    return bytes.substr(
                        0, end - 16 + static_cast<std::size_t>(32 - std::countl_zero(found)));
            }
            unsigned found = end == 0 ? 0 : others(0) & ((1u << end) - 1);
            return bytes.substr(0, static_cast<std::size_t>(32 - std::countl_zero(found)));
        }
#endif
        for (; end >= 8; end -= 8) {
            if (std::uint64_t found = otherThanPad(loadWord(data + end - 8), pad); found != 0)
                return bytes.substr(
                    0, end - 8 + static_cast<std::size_t>(64 - std::countl_zero(found)) / 8);
        }
        if (end > 0 && size >= 8) {
            // The first bytes, as the low bytes of the first word.
            std::uint64_t found
                = otherThanPad(loadWord(data), pad) & ((std::uint64_t{1} << (8 * end)) - 1);
            return bytes.substr(0, static_cast<std::size_t>(64 - std::countl_zero(found)) / 8);
        }
        while (end > 0 && data[end - 1] == pad)
            --end;
        return bytes.substr(0, end);
    }
    // Right-aligned: the value begins at its first byte that is not a pad.
    std::size_t start = 0;
#if defined(__SSE2__)
    if (size >= 16) {
        const __m128i pads = _mm_set1_epi8(pad);
        auto others = [&](std::size_t at) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pads))) & 0xFFFFu;
        };
        for (; start + 16 <= size; start += 16) {
            if (unsigned found = others(start); found != 0)
                return bytes.substr(start + static_cast<std::size_t>(std::countr_zero(found)));
        }
        const std::size_t last = size - 16;
        unsigned found = start == size ? 0 : others(last) & ~((1u << (start - last)) - 1) & 0xFFFFu;
        return found == 0 ? bytes.substr(size)
                          : bytes.substr(last + static_cast<std::size_t>(std::countr_zero(found)));
    }
#endif
    for (; start + 8 <= size; start += 8) {
        if (std::uint64_t found = otherThanPad(loadWord(data + start), pad); found != 0)
            return bytes.substr(start + static_cast<std::size_t>(std::countr_zero(found)) / 8);
    }
    if (start < size && size >= 8) {
        const std::size_t last = size - 8;
        std::uint64_t found = otherThanPad(loadWord(data + last), pad)
            & ~((std::uint64_t{1} << (8 * (start - last))) - 1);
        return found == 0
            ? bytes.substr(size)
            : bytes.substr(last + static_cast<std::size_t>(std::countr_zero(found)) / 8);
    }
    while (start < size && data[start] == pad)
        ++start;
    return bytes.substr(start);
}

#if defined(__SSE2__)
// One chunk of a record against its image: the bits of the bytes equal to the image's, and of the
// commas, quotes, CRs and LFs.
struct ChunkBits {
    std::uint64_t same = 0;
    std::uint64_t quoting = 0;
};

struct Sse2Chunks {
    static constexpr std::size_t Bytes = 16;
    static ChunkBits of(const char* bytes, const std::uint8_t* image)
    {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        __m128i pads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image));
        auto is = [block](char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); };
        __m128i found
            = _mm_or_si128(_mm_or_si128(is(','), is('"')), _mm_or_si128(is('\r'), is('\n')));
        return {static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pads))),
            static_cast<std::uint16_t>(_mm_movemask_epi8(found))};
    }
};

// The record at `bytes` against its image, 64 bytes a word, in chunks of `Chunks`: the bits of
// the bytes that differ, and of the bytes that quote a value.
template <class Chunks>
[[gnu::always_inline]] inline void classifyWords(const char* bytes, const std::uint8_t* image,
    std::size_t words, std::uint64_t* differ, std::uint64_t* special)
{
    for (std::size_t word = 0; word < words; ++word) {
        std::uint64_t same = 0;
        std::uint64_t quoting = 0;
        for (std::size_t part = 0; part < 64 / Chunks::Bytes; ++part) {
            const std::size_t at = 64 * word + Chunks::Bytes * part;
            const ChunkBits bits = Chunks::of(bytes + at, image + at);
            same |= bits.same << (Chunks::Bytes * part);
            quoting |= bits.quoting << (Chunks::Bytes * part);
        }
        differ[word] = ~same;
        special[word] = quoting;
    }
}

void classifySse2(const char* bytes, const std::uint8_t* image, std::size_t words,
    std::uint64_t* differ, std::uint64_t* special)
{
    classifyWords<Sse2Chunks>(bytes, image, words, differ, special);
}

#if defined(__x86_64__)
// The same 32 bytes at a time, where the processor has AVX2.
struct Avx2Chunks {
    static constexpr std::size_t Bytes = 32;
    __attribute__((target("avx2"))) static ChunkBits of(
        const char* bytes, const std::uint8_t* image)
    {
        __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        __m256i pads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image));
        __m256i found
            = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(',')),
                                  _mm256_cmpeq_epi8(block, _mm256_set1_epi8('"'))),
                _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')),
                    _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'))));
        return {static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, pads))),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(found))};
    }
};

__attribute__((target("avx2"))) void classifyAvx2(const char* bytes, const std::uint8_t* image,
    std::size_t words, std::uint64_t* differ, std::uint64_t* special)
{
    classifyWords<Avx2Chunks>(bytes, image, words, differ, special);
}
#endif
#endif

} // namespace

ReverseLoop::ReverseLoop(Runtime& runtime, RecordLayout layout, Transcoder* transcoder, bool header,
    int inputNumber, int outputNumber)
    : m_runtime(runtime)
    , m_layout(std::move(layout))
    , m_transcoder(transcoder)
    , m_header(header)
    , m_inputNumber(inputNumber)
    , m_outputNumber(outputNumber)
    , m_lineEnd(lineEndText(m_layout.lineEnd()))
{
    const bool fieldLines = m_layout.lines() == LineShape::Field;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < m_layout.slotCount(); ++i) {
        m_offsets.push_back(offset);
        offset += m_layout.width(i) + (fieldLines ? m_lineEnd.size() : 0);
    }
    // Without a character set a value is never longer than its slot, so a row of the largest
    // values fits into the row buffer as sized once (where that stays small). The buffers are
    // made when the loop runs, so that a loop that never runs costs nothing.
    std::size_t largest = 4;
    for (std::size_t i = 0; i < m_layout.slotCount(); ++i) {
        const Slot& slot = m_layout.slot(i);
        largest += CsvWriter::maxFieldBytes(slot.width) + 1;
    }
    if (!m_transcoder && largest <= PlainRowLimit) {
        m_largestRow = largest;
        m_plainRows = true;
    }
#if defined(__SSE2__)
    // Records of a few blocks with slots of up to 64 bytes are classified whole, 64 bytes at a
    // time, against the layout's image.
    bool narrow = m_layout.recordBytes() <= WholeRecordLimit;
    for (std::size_t i = 0; narrow && i < m_layout.slotCount(); ++i)
        narrow = m_layout.width(i) <= 64;
    if (m_plainRows && narrow) {
        const std::size_t words = (m_layout.recordBytes() + 63) / 64;
        m_image.assign(words * 64, 0);
        std::copy_n(m_layout.image().begin(), m_layout.recordBytes(), m_image.begin());
        // One word more, so that a slot's bits may always be taken from two words.
        m_differ.assign(words + 1, 0);
        m_special.assign(words + 1, 0);
        for (std::size_t i = 0; i < m_layout.slotCount(); ++i) {
            const Slot& slot = m_layout.slot(i);
            const std::size_t at = m_offsets[i];
            m_slotBits.push_back({at, at / 64, static_cast<unsigned>(at % 64), slot.width,
                slot.width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << slot.width) - 1, i > 0,
                slot.align == SlotAlign::Left});
        }
        m_classify = classifySse2;
#if defined(__x86_64__)
        if (__builtin_cpu_supports("avx2"))
            m_classify = classifyAvx2;
#endif
        m_wholeRecord = true;
    }
#endif
}

void ReverseLoop::run()
{
    m_gathered.resize(m_layout.recordBytes() + RecordReadSlack);
    m_row.resize(std::max(m_row.size(), m_largestRow + RowSlack));
    if (m_header) {
        m_rowSize = 0;
        for (std::size_t i = 0; i < m_layout.slotCount(); ++i) {
            const std::string& name = m_layout.slot(i).name;
            appendValue(name.empty() ? "field" + std::to_string(i + 1) : name, i == 0);
        }
        writeRow();
    }
    for (;;) {
        // A stop asked for by a signal ends the program here, between two whole rows.
        m_runtime.checkStopRequest();
        m_runtime.setLocation(stepLocation(DriverCall::AtEnd));
        Channel& input = m_runtime.channels().openedChannel(m_inputNumber);
        bool inWindow = false;
        std::string_view record = nextRecord(input, inWindow);
        if (record.empty())
            break;
        checkLineEnds(record);
        buildRow(record);
        writeRow();
        if (inWindow)
            input.consume(record.size());
        m_position.field = 0;
        ++m_recordsWritten;
    }
}

std::string_view ReverseLoop::nextRecord(Channel& input, bool& inWindow)
{
    const std::size_t size = m_layout.recordBytes();
    std::span<const std::uint8_t> window = input.readWindow();
    if (window.size() >= size) {
        ++m_position.record;
        inWindow = true;
        return {reinterpret_cast<const char*>(window.data()), size};
    }
    m_runtime.setLocation(stepLocation(DriverCall::BeginRead));
    std::size_t got = gather(input);
    if (got == 0)
        return {};
    // One end mark after the last record.
    if (got == 1 && got < size && static_cast<std::uint8_t>(m_gathered[0]) == EndOfFileMark)
        return {};
    ++m_position.record;
    if (got < size) {
        // The data ends inside the first slot whose bytes, or the line end after them, are not
        // all there.
        std::size_t field = 1;
        while (field < m_layout.slotCount() && slotEnd(field - 1) <= got)
            ++field;
        badRecordLength(field);
    }
    return {m_gathered.data(), size};
}

std::size_t ReverseLoop::gather(Channel& input)
{
    const std::size_t size = m_layout.recordBytes();
    std::size_t got = 0;
    while (got < size) {
        std::span<const std::uint8_t> window = input.readWindow();
        if (!window.empty()) {
            std::size_t count = std::min(window.size(), size - got);
            std::memcpy(m_gathered.data() + got, window.data(), count);
            input.consume(count);
            got += count;
            continue;
        }
        int byte = input.readByte();
        if (byte == Channel::EndOfData)
            break;
        m_gathered[got++] = static_cast<char>(byte);
    }
    return got;
}

std::size_t ReverseLoop::slotEnd(std::size_t slot) const
{
    bool lineEndAfter = m_layout.lines() == LineShape::Field || slot + 1 == m_layout.slotCount();
    return m_offsets[slot] + m_layout.width(slot) + (lineEndAfter ? m_lineEnd.size() : 0);
}

void ReverseLoop::badRecordLength(std::size_t field)
{
    m_position.field = field;
    raiseError(ErrBadRecordLength);
}

void ReverseLoop::checkLineEnds(std::string_view record)
{
    const std::size_t length = m_lineEnd.size();
    if (length == 0)
        return;
    // One or two bytes at each place: compared as they stand, not by a library call.
    auto endsAt = [&](std::size_t at) {
        return record[at] == m_lineEnd[0] && (length == 1 || record[at + 1] == m_lineEnd[1]);
    };
    if (m_layout.lines() == LineShape::Record) {
        if (!endsAt(record.size() - length))
            badRecordLength(m_layout.slotCount());
        return;
    }
    for (std::size_t i = 0; i < m_layout.slotCount(); ++i) {
        if (!endsAt(m_offsets[i] + m_layout.width(i)))
            badRecordLength(i + 1);
    }
}

void ReverseLoop::buildRow(std::string_view record)
{
    if (m_wholeRecord) {
        buildRowFromBits(record);
        return;
    }
    if (m_plainRows) {
        buildPlainRow(record);
        return;
    }
    m_rowSize = 0;
    for (std::size_t i = 0; i < m_layout.slotCount(); ++i) {
        const Slot& slot = m_layout.slot(i);
        std::string_view value
            = trimPads(record.substr(m_offsets[i], slot.width), slot.align, slot.pad);
        if (m_transcoder) {
            m_position.field = i + 1;
            if (!m_transcoder->decode(value, m_decoded)) {
                m_position.detail = m_transcoder->describeFault();
                raiseError(ErrIllegalFunctionCall);
            }
            value = m_decoded;
        }
        appendValue(value, i == 0);
    }
}

void ReverseLoop::buildPlainRow(std::string_view record)
{
    char* out = m_row.data();
    const std::size_t slots = m_layout.slotCount();
    for (std::size_t i = 0; i < slots; ++i) {
        const Slot& slot = m_layout.slot(i);
        std::string_view bytes = record.substr(m_offsets[i], slot.width);
        std::string_view value = trimPads(bytes, slot.align, slot.pad);
        if (i != 0)
            *out++ = ',';
        if (value.empty())
            continue;
        bool quoted = CsvWriter::hasOuterBlank(value) || CsvWriter::holdsSpecial(value);
        if (quoted) {
            out += CsvWriter::writeField(out, value);
        } else {
            FixedField::copyExactly(
                reinterpret_cast<std::uint8_t*>(out), value.data(), value.size());
            out += value.size();
        }
    }
    m_rowSize = static_cast<std::size_t>(out - m_row.data());
}

void ReverseLoop::buildRowFromBits(std::string_view record)
{
    const char* const bytes = record.data();
    std::uint64_t* const differ = m_differ.data();
    std::uint64_t* const special = m_special.data();
    m_classify(bytes, m_image.data(), m_differ.size() - 1, differ, special);
    char* const start = m_row.data();
    char* out = start;
    for (const SlotBits& slot : m_slotBits) {
        *out = ',';
        out += slot.comma;
        const std::uint64_t others = bitsAt(differ, slot.word, slot.shift) & slot.mask;
        if (others == 0)
            continue;
        // The value: up to its last byte that is not a pad (left), or from its first (right).
        std::size_t first = 0;
        std::size_t end = slot.width;
        std::uint64_t inValue = 0;
        if (slot.left) {
            const int above = std::countl_zero(others);
            end = static_cast<std::size_t>(64 - above);
            inValue = ~std::uint64_t{0} >> above;
        } else {
            first = static_cast<std::size_t>(std::countr_zero(others));
            inValue = slot.mask & (~std::uint64_t{0} << first);
        }
        const std::string_view value(bytes + slot.offset + first, end - first);
        if ((bitsAt(special, slot.word, slot.shift) & inValue) != 0
            || CsvWriter::hasOuterBlank(value)) {
            out += CsvWriter::writeField(out, value);
        } else {
            // The row and the record have room for a whole 64 bytes past any value.
            std::memcpy(out, value.data(), 64);
            out += value.size();
        }
    }
    m_rowSize = static_cast<std::size_t>(out - start);
}

void ReverseLoop::appendValue(std::string_view value, bool first)
{
    std::size_t room = CsvWriter::maxFieldBytes(value.size()) + 1;
    if (m_row.size() < m_rowSize + room + 2)
        m_row.resize(std::max(m_row.size() * 2, m_rowSize + room + 2));
    if (!first)
        m_row[m_rowSize++] = ',';
    m_rowSize += CsvWriter::writeField(m_row.data() + m_rowSize, value);
}

void ReverseLoop::writeRow()
{
    m_runtime.setLocation(stepLocation(DriverCall::PrintSlot1));
    Channel& output = m_runtime.channels().openedChannel(m_outputNumber);
    std::string_view row = CsvWriter::rowText({m_row.data(), m_rowSize}, m_layout.slotCount());
    if (output.takesWholeLines()) {
        output.writeLine(row);
        return;
    }
    for (char byte : row)
        output.writeByte(static_cast<std::uint8_t>(byte));
    output.writeByte('\r');
    output.writeByte('\n');
}

} // namespace tidemark
