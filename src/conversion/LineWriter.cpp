#include "conversion/LineWriter.h"

#include "conversion/FixedField.h"
#include "conversion/RecordLayout.h"
#include "runtime/Runtime.h"
#include "runtime/errors/RuntimeError.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemark {

namespace {

constexpr std::size_t MaxStringLength = 32767;

// 16 bytes from `from` to `to`, as one load and one store.
inline void moveChunk(std::uint8_t* to, const void* from)
{
#if defined(__SSE2__)
    __m128i chunk = _mm_loadu_si128(static_cast<const __m128i*>(from));
    // Kept a move of its own: a loop of them must not become a library call.
    __asm__("" : "+x"(chunk));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), chunk);
#else
    unsigned char chunk[16];
    std::memcpy(chunk, from, sizeof chunk);
    std::memcpy(to, chunk, sizeof chunk);
#endif
}

// The bound of the values that move 16 bytes at a time when `readable` bytes from the read
// range's start may be read: a value of n bytes at offset d moves so when d < bound and
// d + n < bound, which leaves its last chunk's 16 bytes within the range.
constexpr std::size_t chunkBound(std::size_t readable)
{
    return readable >= 16 ? readable - 15 : 0;
}

// Bytes past the end of a run of slots that storeSlots writes.
constexpr std::size_t ChunkSlack = 16;
static_assert(ChunkSlack <= LineWriter::RecordSlack);

// The bytes of a record from the start of slot `first` to the end of slot `last` - 1, its
// line end included.
std::size_t endOf(const RecordLayout& layout, std::size_t slot)
{
    return slot + 1 < layout.slotCount() ? layout.places()[slot + 1].offset : layout.recordBytes();
}

// Slots `first` to `last` - 1 of the record of `values`, over their image at `out`. The image
// moves first, 16 bytes a chunk. Then each value moves in 16-byte chunks to its place in the slot
// (the start, or the end less its length when right-aligned), and one more chunk from the image
// at the value's end puts back the bytes after it that the last chunk of the value brought
// along. The stores run in slot order, so a chunk that reaches into the next slot is overwritten
// by that slot's own stores; nothing is written ChunkSlack bytes or more past the last slot's
// line end. A value outside the read range moves byte-exactly.
template <bool AlignsRight>
void storeOverImage(std::uint8_t* out, const RecordLayout& layout, std::size_t first,
    std::size_t last, std::span<const std::string_view> values, std::span<std::uint64_t> cuts,
    const char* readFrom, std::size_t bound)
{
    const SlotPlace* places = layout.places().data();
    const std::size_t base = places[first].offset;
    const std::size_t bytes = endOf(layout, last - 1) - base;
    const std::uint8_t* image = layout.image().data() + base;
    std::memcpy(out, image, bytes);
    for (std::size_t i = first; i < last; ++i) {
        const SlotPlace place = places[i];
        const char* from = values[i].data();
        const std::size_t length = values[i].size();
        const std::size_t width = place.width;
        const std::size_t moved = length < width ? length : width;
        cuts[i] += length > width ? 1 : 0;
        std::size_t start = place.offset - base;
        if constexpr (AlignsRight)
            start += (width - moved) & place.rightMask;
        std::uint8_t* to = out + start;
        const std::size_t offset
            = reinterpret_cast<std::uintptr_t>(from) - reinterpret_cast<std::uintptr_t>(readFrom);
        // One compare: a value that starts before the read range and ends within it wraps
        // below the bound too, and its chunks read its own bytes and the range's only.
        if (offset + moved < bound) [[likely]] {
            moveChunk(to, from);
            for (std::size_t at = 16; at < moved; at += 16)
                moveChunk(to + at, from + at);
            moveChunk(to + moved, image + start + moved);
        } else {
            FixedField::copyExactly(to, from, moved);
        }
    }
}

// One slot of the record of `values` at `out`, and its line end where it ends a line, moving
// bytes of the value and the slot only. Gives the bytes written.
std::size_t storeExactly(std::uint8_t* out, const RecordLayout& layout, std::size_t slot,
    std::span<const std::string_view> values, std::span<std::uint64_t> cuts)
{
    const Slot& shape = layout.slot(slot);
    cuts[slot] += FixedField::storeInto(out, shape.width, shape.align, shape.pad, values[slot]);
    std::size_t bytes = shape.width;
    if (layout.lines() == LineShape::Field || slot + 1 == layout.slotCount()) {
        for (char byte : lineEndText(layout.lineEnd()))
            out[bytes++] = static_cast<std::uint8_t>(byte);
    }
    return bytes;
}

// Slots `first` to `last` - 1 of the record of `values` at `out`, with ChunkSlack bytes of room
// after them; values in the `bound` bytes less 15 from `readFrom` on move 16 bytes at a time.
// Gives the bytes of the slots.
std::size_t storeSlots(std::uint8_t* out, const RecordLayout& layout, std::size_t first,
    std::size_t last, std::span<const std::string_view> values, std::span<std::uint64_t> cuts,
    const char* readFrom, std::size_t bound)
{
    if (layout.image().empty()) {
        std::uint8_t* at = out;
        for (std::size_t slot = first; slot < last; ++slot)
            at += storeExactly(at, layout, slot, values, cuts);
        return static_cast<std::size_t>(at - out);
    }
    if (layout.alignsRight())
        storeOverImage<true>(out, layout, first, last, values, cuts, readFrom, bound);
    else
        storeOverImage<false>(out, layout, first, last, values, cuts, readFrom, bound);
    return endOf(layout, last - 1) - layout.places()[first].offset;
}

} // namespace

std::size_t LineWriter::putRecord(std::uint8_t* out, const RecordLayout& layout,
    std::span<const std::string_view> values, std::span<std::uint64_t> cuts,
    std::span<const char> source)
{
    return storeSlots(out, layout, 0, layout.slotCount(), values, cuts, source.data(),
        source.empty() ? 0 : chunkBound(source.size() + ValueSlack));
}

std::size_t LineWriter::putSlots(Channel& channel, const RecordLayout& layout,
    std::span<const std::string_view> values, std::size_t first, std::span<std::uint64_t> cuts,
    std::span<const char> source)
{
    const std::size_t count = layout.slotCount();
    std::span<std::uint8_t> room = channel.lineRoom();
    if (first >= count || room.empty())
        return first;
    const std::size_t base = layout.places()[first].offset;
    // The slots that fit with the room for the chunked stores, then those that fit exactly.
    std::size_t last = count;
    if (layout.recordBytes() - base + ChunkSlack > room.size()) {
        last = first;
        while (last < count && endOf(layout, last) - base + ChunkSlack <= room.size())
            ++last;
    }
    std::size_t bytes = 0;
    if (last > first)
        bytes = storeSlots(room.data(), layout, first, last, values, cuts, source.data(),
            chunkBound(source.size()));
    for (; last < count && endOf(layout, last) - base <= room.size(); ++last)
        bytes += storeExactly(room.data() + bytes, layout, last, values, cuts);
    if (last != first)
        channel.commit(bytes);
    return last;
}

void LineWriter::beginWrite(int number)
{
    Channel* channel = &m_runtime.channels().openedChannel(number);
    if (channel->mode() == ChannelMode::Input)
        raiseError(ErrBadFileMode);
    m_runtime.statement().printChannel = channel;
}

void LineWriter::printLine(std::string_view text)
{
    // Every line of the conversion's output passes here: a disk file takes it whole.
    StatementState& statement = m_runtime.statement();
    if (Channel* channel = statement.printChannel; channel && channel->takesWholeLines()) {
        statement.printChannel = nullptr;
        channel->writeLine(text);
        return;
    }
    makeRoom(text.size());
    OutputTarget& target = m_runtime.outputTarget();
    if (!text.empty())
        target.targetPutString(text);
    target.targetLineEnd();
    endPrint();
}

void LineWriter::printLine(std::string_view text, LineEnd end)
{
    if (end == LineEnd::CrLf) {
        printLine(text);
        return;
    }
    printItem(text);
    if (end == LineEnd::Lf)
        m_runtime.outputTarget().targetPutString(lineEndText(end));
    endPrint();
}

void LineWriter::printItem(std::string_view text)
{
    makeRoom(text.size());
    if (!text.empty())
        m_runtime.outputTarget().targetPutString(text);
}

void LineWriter::putShapedSlot(
    Channel& channel, const RecordLayout& layout, std::size_t slot, std::string_view bytes)
{
    channel.writeBytes(bytes);
    if (layout.lines() == LineShape::Field || slot + 1 == layout.slotCount())
        channel.writeBytes(lineEndText(layout.lineEnd()));
}

void LineWriter::makeRoom(std::size_t length)
{
    OutputTarget& target = m_runtime.outputTarget();
    unsigned width = target.targetWidth();
    if (target.isChannel() && width == 255)
        return;
    unsigned column = target.targetColumn();
    bool fits = length < 256 && column <= width && width - column >= length;
    if (!fits && column > 0)
        target.targetLineEnd();
}

void LineWriter::endPrint()
{
    Channel* channel = m_runtime.statement().printChannel;
    m_runtime.statement().printChannel = nullptr;
    if (channel && channel->isDevice())
        channel->flushBuffer();
}

std::string concatStrings(std::string_view a, std::string_view b)
{
    if (a.size() + b.size() > MaxStringLength)
        raiseError(ErrIllegalFunctionCall);
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a);
    out.append(b);
    return out;
}

} // namespace tidemark
